#include "desk/MemberSearch.h"

#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "desk/DeskSql.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace desk {

namespace {

// The search of one folded column by prefix, another's prefix as a filter or not;
// written once per engine, since the folded expression is the engine's own.
std::string searchSql(db::engine::Session& s, const char* column, const char* other, bool filtered) {
    const QByteArray f = db::desk::FoldedSql(s, QByteArray("\"") + column + '"');
    QByteArray text = "SELECT \"ID\", \"Ime\", \"Prezime\", \"Broj_Karte\", \"Adresa\" FROM \"Clan\" WHERE " + f + " >= ? AND " +
                      f + " < ?";
    if (filtered) {
        const QByteArray g = db::desk::FoldedSql(s, QByteArray("\"") + other + '"');
        text += " AND " + g + " >= ? AND " + g + " < ?";
    }
    text += " ORDER BY " + f + ", \"ID\" LIMIT 50";
    return text.toStdString();
}

}  // namespace

MemberSearch::MemberSearch(db::Connection* connection, QObject* parent) : QAbstractListModel(parent), connection_(connection) {}

void MemberSearch::query(int column, const QString& first, const QString& second, std::vector<Row>& rows) {
    if (static_cast<int>(rows.size()) >= kLimit) return;
    db::engine::Session& s = connection_->Handle();
    const char* names[] = {"Prezime", "Ime"};
    const std::string text = searchSql(s, names[column], names[1 - column], !second.isEmpty());
    sql::Query q(s, text.c_str());
    q.Str(first).Str(db::desk::PrefixEnd(first));
    if (!second.isEmpty()) q.Str(second).Str(db::desk::PrefixEnd(second));
    while (q.Next()) {
        const qint64 id = q.IntAt(0);
        if (static_cast<int>(rows.size()) >= kLimit ||
            std::any_of(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; }))
            continue;
        rows.push_back({id, q.StrAt(1), q.StrAt(2), q.StrAt(3), q.StrAt(4)});
    }
}

void MemberSearch::Search(const QString& text) {
    const QString trimmed = text.trimmed();
    beginResetModel();
    text_ = trimmed;
    rows_.clear();
    endResetModel();
    if (trimmed.isEmpty()) return;
    std::vector<Row> rows;
    {
        db::engine::Session& s = connection_->Handle();
        sql::Query card(s, "SELECT \"ID\", \"Ime\", \"Prezime\", \"Broj_Karte\", \"Adresa\" FROM \"Clan\" WHERE \"Broj_Karte\" = ?");
        card.Str(trimmed);
        while (card.Next()) rows.push_back({card.IntAt(0), card.StrAt(1), card.StrAt(2), card.StrAt(3), card.StrAt(4)});
    }
    const QStringList words = db::desk::Fold(trimmed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 2) {
        query(0, words[0], words[1], rows);
        query(1, words[0], words[1], rows);
    } else {
        query(0, words[0], QString(), rows);
        query(1, words[0], QString(), rows);
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

qint64 MemberSearch::IdAt(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].id : 0; }

int MemberSearch::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant MemberSearch::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return QVariant();
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        QStringList parts{(r.surname + QLatin1Char(' ') + r.name).trimmed()};
        if (!r.card.isEmpty()) parts.append(r.card);
        if (!r.address.isEmpty()) parts.append(r.address);
        return parts.join(QStringLiteral(" · "));
    }
    case IdRole: return r.id;
    case CardRole: return r.card;
    default: return QVariant();
    }
}

}  // namespace desk
