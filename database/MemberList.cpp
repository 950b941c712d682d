#include "database/MemberList.h"

#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/SqlText.h"

#include <algorithm>

namespace db {

namespace {

const char* const kColumns[] = {"ID", "Ime", "Prezime", "Broj_Karte", "Adresa"};

QString textAt(const engine::Statement& st, int c) {
    const ValueRef v = st.Column(c);
    switch (v.type) {
    case ValueType::Int: return QString::number(v.i);
    case ValueType::Real: return QString::number(v.d);
    default: return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size()));
    }
}

std::string bytesAt(const engine::Statement& st, int c) {
    const ValueRef v = st.Column(c);
    if (v.type == ValueType::Text || v.type == ValueType::Blob) return std::string(v.s);
    return v.type == ValueType::Null ? std::string() : textAt(st, c).toStdString();
}

qint64 idAt(const engine::Statement& st) {
    const ValueRef v = st.Column(0);
    if (v.type == ValueType::Int) return v.i;
    if (v.type == ValueType::Real) return static_cast<qint64>(v.d);
    return textAt(st, 0).toLongLong();
}

// Binds the texts in order from the first parameter; the bytes must outlive the run.
void bindTexts(engine::Statement& st, const QStringList& params, std::string* bytes) {
    for (int i = 0; i < params.size(); ++i) {
        bytes[i] = params[i].toStdString();
        ValueRef v;
        v.type = ValueType::Text;
        v.s = bytes[i];
        st.Bind(i + 1, v);
    }
}

// The statement's current row, unless a statement before found that member (each
// finds a member once, so only the rows before `before` are looked through).
void take(const engine::Statement& st, size_t before, std::vector<MemberList::Found>& found) {
    const qint64 id = idAt(st);
    if (std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(before), [id](const MemberList::Found& f) { return f.id == id; }))
        return;
    found.push_back({id, bytesAt(st, 1), bytesAt(st, 2), bytesAt(st, 3), bytesAt(st, 4)});
}

}  // namespace

void MemberList::Open(Connection* connection, const QString& table, const QString& keyField, const QStringList& listFields) {
    KeyedList::Open(connection, table, keyField, listFields);
    searchOn_ = connection;
}

// The statements over the members' columns in the session's dialect.
const MemberList::Texts& MemberList::texts(engine::Session& s) {
    Texts& t = texts_[desk::OnFile(s) ? 0 : 1];
    if (!t.card.empty()) return t;
    const engine::Dialect& dialect = s.SqlDialect();
    QByteArray quoted[5];
    for (int i = 0; i < 5; ++i) quoted[i] = dialect.Quote(QLatin1String(kColumns[i]));
    QByteArray select = "SELECT " + quoted[0];
    for (int i = 1; i < 5; ++i) select += ", " + quoted[i];
    select += " FROM " + dialect.Quote(QStringLiteral("Clan")) + " WHERE ";
    // One folded column by prefix on its index, the other's prefix as a filter or not.
    const QByteArray folded[2] = {desk::FoldedSql(s, quoted[2]), desk::FoldedSql(s, quoted[1])};
    for (int two = 0; two < 2; ++two)
        for (int column = 0; column < 2; ++column) {
            const QByteArray& f = folded[column];
            SqlText sql(dialect);
            sql << select << f << " >= " << sql.Param() << " AND " << f << " < " << sql.Param();
            if (two) {
                const QByteArray& g = folded[1 - column];
                sql << " AND " << g << " >= " << sql.Param() << " AND " << g << " < " << sql.Param();
            }
            sql << " ORDER BY " << f << ", " << quoted[0] << " LIMIT " << QByteArray::number(kLimit);
            t.byWords[two][column] = sql.Text();
        }
    SqlText sql(dialect);
    sql << select << quoted[3] << " = " << sql.Param();
    t.card = sql.Text();
    return t;
}

std::vector<MemberList::Found> MemberList::Search(const QString& text) {
    if (!searchOn_) throw Error(QString::fromLatin1(kClosedDatasetMessage));
    std::vector<Found> found;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return found;
    engine::Session& s = searchOn_->Handle();
    const Texts& t = texts(s);
    // A card has digits. Names have none, and are not looked up as cards.
    const bool card = std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
    const QStringList words = desk::Fold(trimmed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool two = words.size() >= 2;
    QStringList params{words[0], desk::PrefixEnd(words[0])};
    if (two) params << words[1] << desk::PrefixEnd(words[1]);
    std::string bytes[4];
    // Surnames, then names while there is room.
    for (int column = 0; column < 2 && found.size() < static_cast<size_t>(kLimit); ++column) {
        engine::Kept names(s, t.byWords[two][column]);
        bindTexts(*names, params, bytes);
        bool row = names->Step();
        // The card's owner comes first. Asked while the surnames' statement is under way,
        // so that the file reads both in one read transaction (one lock, not two).
        if (column == 0 && card) {
            std::string cardBytes;
            engine::Kept owner(s, t.card);
            bindTexts(*owner, {trimmed}, &cardBytes);
            while (owner->Step()) take(*owner, 0, found);
        }
        const size_t before = found.size();
        while (row) {
            take(*names, before, found);
            if (found.size() >= static_cast<size_t>(kLimit)) break;
            row = names->Step();
        }
    }
    return found;
}

}  // namespace db
