/*
 * Builds and runs the query for items that are late and not returned, and writes its rows as text
 * or CSV. Inspect first finds out what the database holds; its result goes to the constructor and
 * decides whether reminders are counted. Page and All both go through read, which binds its values
 * in the order in which PageSql placed the parameters and takes the columns by position. A change
 * to the SELECT or its parameters must therefore be made in both functions.
 */
#include "desk/Overdue.h"

#include "database/DeskSchema.h"
#include "database/engine/Error.h"
#include "desk/ReportSql.h"

#include <QCoreApplication>

#include <limits>
#include <utility>

namespace desk {

using namespace sql;

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct OverdueTexts {
    Q_DECLARE_TR_FUNCTIONS(OverdueTexts)
};

// In SQL a NULL joined with || makes the whole result NULL, so without this a member with no phone
// could not be found by name either.
std::string text(const char* column) { return std::string("coalesce(") + column + ", '')"; }

// Runs per row of the outer query and relies on its alias s. Loan and title are compared together,
// because one loan can hold several titles.
const char kReminders[] =
    "(SELECT count(*) FROM \"Opomena\" o WHERE o.\"ID_Reversa\" = s.\"ID_Reversa\" AND o.\"ID_Naslova\" = s.\"ID_Naslova\")";

}  // namespace

QString OverdueRow::MemberName() const {
    // Trimming removes the space left over when the name or the surname is empty.
    const QString full = (name + QLatin1Char(' ') + surname).trimmed();
    return full;
}

QString OverdueHeader(OverdueColumn column) {
    switch (column) {
    case OverdueColumn::Member: return OverdueTexts::tr("Član");
    case OverdueColumn::Card: return OverdueTexts::tr("Karta");
    case OverdueColumn::Phone: return OverdueTexts::tr("Telefon");
    case OverdueColumn::Email: return OverdueTexts::tr("E-pošta");
    case OverdueColumn::Address: return OverdueTexts::tr("Adresa");
    case OverdueColumn::Title: return OverdueTexts::tr("Naslov");
    case OverdueColumn::Code: return OverdueTexts::tr("Šifra");
    case OverdueColumn::Due: return OverdueTexts::tr("Rok");
    case OverdueColumn::DaysLate: return OverdueTexts::tr("Dana kašnjenja");
    case OverdueColumn::Reminders: return OverdueTexts::tr("Opomena poslato");
    case OverdueColumn::Count: break;
    }
    return QString();
}

QString OverdueText(const OverdueRow& row, OverdueColumn column) {
    switch (column) {
    case OverdueColumn::Member: return row.MemberName();
    case OverdueColumn::Card: return row.card;
    case OverdueColumn::Phone: return row.phone;
    case OverdueColumn::Email: return row.email;
    case OverdueColumn::Address: return row.address;
    case OverdueColumn::Title: return row.title;
    case OverdueColumn::Code: return row.code;
    case OverdueColumn::Due: return row.due.toString(Qt::ISODate);
    case OverdueColumn::DaysLate: return QString::number(row.daysLate);
    case OverdueColumn::Reminders: return QString::number(row.reminders);
    case OverdueColumn::Count: break;
    }
    return QString();
}


// A missing "Stavke_Reversa" leaves items without columns, so it ends in the same message as a
// table that lacks the two dates. A missing "Opomena" is no error: the flag stays false and the
// query gives 0 for reminders sent.
OverdueSchema OverdueList::Inspect(db::engine::Session& session) {
    db::engine::TableInfo items;
    try {
        items = session.ReadTable(QStringLiteral("Stavke_Reversa"));
    } catch (const db::Error& e) {
        if (e.kind() != db::ErrorKind::NoSuchTable) throw;
    }
    if (!HasColumn(items, "Datum_Dospeca") || !HasColumn(items, "Datum_Vracanja"))
        throw db::Error(OverdueTexts::tr("Ova baza nema rokove vraćanja: pult je još nije dopunio svojim podacima (%1), pa nema ni "
                                         "zakasnelih knjiga. Otvorite je jednom u prozoru „Pult“ ili pokrenite „projekat-db upgrade“.")
                            .arg(session.Location()));
    OverdueSchema schema;
    try {
        session.ReadTable(QStringLiteral("Opomena"));
        schema.reminders = true;
    } catch (const db::Error& e) {
        if (e.kind() != db::ErrorKind::NoSuchTable) throw;
    }
    return schema;
}

OverdueList::OverdueList(db::engine::Session& session, QDate today, OverdueSchema schema)
    : session_(session), today_(today), schema_(schema) {}

// Writes "?" for each parameter and lets Placeholders turn them into the dialect's form at the
// end. The parameters are the cutoff date, the search pattern if there is a text, the limit and
// the offset. The LEFT JOINs keep an item whose loan names no member or whose title is gone; an
// item without a due date drops out, as NULL is not less than the cutoff.
std::string OverdueList::PageSql(const OverdueFilter& filter) const {
    // Folded as the desk folds names for its search.
    auto fold = [this](const std::string& expr) { return db::desk::FoldedSql(session_, QByteArray::fromStdString(expr)).toStdString(); };
    const std::string reminders = schema_.reminders ? kReminders : "0";
    std::string sql =
        "SELECT c.\"ID\", c.\"Prezime\", c.\"Ime\", c.\"Broj_Karte\", c.\"Telefon\", c.\"Email\", c.\"Adresa\", n.\"Naziv\", "
        "n.\"Sifra_Naslova\", s.\"Datum_Dospeca\", s.\"ID_Reversa\", s.\"ID_Naslova\", " +
        reminders +
        " FROM \"Stavke_Reversa\" s JOIN \"Revers\" r ON r.\"ID\" = s.\"ID_Reversa\""
        " LEFT JOIN \"Clan\" c ON c.\"ID\" = r.\"ID_Clana\" LEFT JOIN \"Naslov\" n ON n.\"ID\" = s.\"ID_Naslova\""
        " WHERE s.\"Datum_Vracanja\" IS NULL AND s.\"Datum_Dospeca\" < ?";
    if (!filter.text.isEmpty()) {
        // The columns are joined into one text with spaces between them, so "Ana Petrović" matches
        // across name and surname. The text is folded here and the pattern in read, and both must
        // be folded the same way for LIKE to match.
        const std::string all = text("c.\"Ime\"") + " || ' ' || " + text("c.\"Prezime\"") + " || ' ' || " + text("c.\"Broj_Karte\"") +
                                " || ' ' || " + text("c.\"Telefon\"") + " || ' ' || " + text("c.\"Email\"") + " || ' ' || " +
                                text("c.\"Adresa\"") + " || ' ' || " + text("n.\"Naziv\"") + " || ' ' || " + text("n.\"Sifra_Naslova\"");
        sql += " AND " + fold(all) + " LIKE ? ESCAPE '\\'";
    }
    std::vector<std::string> keys;
    // Names, addresses and titles sort by their folded form, while cards, phones and codes sort as
    // stored.
    switch (filter.sort) {
    case OverdueColumn::Member:
        keys = {fold(text("c.\"Prezime\"")), fold(text("c.\"Ime\""))};
        break;
    case OverdueColumn::Card: keys = {text("c.\"Broj_Karte\"")}; break;
    case OverdueColumn::Phone: keys = {text("c.\"Telefon\"")}; break;
    case OverdueColumn::Email: keys = {fold(text("c.\"Email\""))}; break;
    case OverdueColumn::Address: keys = {fold(text("c.\"Adresa\""))}; break;
    case OverdueColumn::Title: keys = {fold(text("n.\"Naziv\""))}; break;
    case OverdueColumn::Code: keys = {text("n.\"Sifra_Naslova\"")}; break;
    case OverdueColumn::Reminders: keys = {reminders}; break;
    case OverdueColumn::Due:
    case OverdueColumn::DaysLate:
    case OverdueColumn::Count: keys = {"s.\"Datum_Dospeca\""}; break;
    }
    // Days late grow as the due date goes back.
    const bool descending = filter.sort == OverdueColumn::DaysLate ? !filter.descending : filter.descending;
    sql += " ORDER BY ";
    for (const std::string& k : keys) sql += k + (descending ? " DESC, " : ", ");
    // The item's key breaks ties. Without it rows with equal sort keys could change places between
    // two queries, and a page read by OFFSET could repeat one row and miss another.
    sql += "s.\"ID_Reversa\", s.\"ID_Naslova\" LIMIT ? OFFSET ?";
    return Placeholders(session_.SqlDialect(), sql);
}

std::vector<OverdueRow> OverdueList::read(const OverdueFilter& filter, std::int64_t offset, std::int64_t limit) {
    // The query compares with "<", so the cutoff lies minDays - 1 days back. With today the 20th
    // and minDays 7 it is the 14th: an item due on the 13th is 7 days late and is listed, one due
    // on the 14th is 6 days late and is not. A minDays below 1 counts as 1.
    const std::string cutoff = today_.addDays(-(std::max(filter.minDays, 1) - 1)).toString(Qt::ISODate).toStdString();
    QString pattern = db::desk::Fold(filter.text);
    // Makes LIKE take the typed characters literally. The backslash must be doubled first, or the
    // ones added for "%" and "_" would be doubled as well. A typed 50%_a becomes 50\%\_a.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    const std::string like = ("%" + pattern + "%").toUtf8().toStdString();
    db::engine::Kept st = session_.Use(PageSql(filter));
    int n = 0;
    st->Bind(++n, TextRef(cutoff));
    // Bound under the same condition as PageSql adds the LIKE; otherwise the limit and offset
    // would land on the wrong parameters.
    if (!filter.text.isEmpty()) st->Bind(++n, TextRef(like));
    st->Bind(++n, IntRef(limit));
    st->Bind(++n, IntRef(offset));
    std::vector<OverdueRow> rows;
    while (st->Step()) {
        OverdueRow r;
        r.member = Integer(st->Column(0));
        r.surname = Text(st->Column(1));
        r.name = Text(st->Column(2));
        r.card = Text(st->Column(3));
        r.phone = Text(st->Column(4));
        r.email = Text(st->Column(5));
        r.address = Text(st->Column(6));
        r.title = Text(st->Column(7));
        r.code = Text(st->Column(8));
        // The first ten characters are the ISO date, so a time stored after it is ignored.
        r.due = QDate::fromString(Text(st->Column(9)).left(10), Qt::ISODate);
        r.loan = Integer(st->Column(10));
        r.titleId = Integer(st->Column(11));
        r.reminders = static_cast<int>(Integer(st->Column(12)));
        // Counted from the day given to the constructor, the same one the cutoff comes from, so
        // the number agrees with the filter.
        r.daysLate = static_cast<int>(r.due.daysTo(today_));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<OverdueRow> OverdueList::Page(const OverdueFilter& filter, int offset, int limit) { return read(filter, offset, limit); }

// The statement has a LIMIT in every case, so the largest 64-bit value stands for no limit.
std::vector<OverdueRow> OverdueList::All(const OverdueFilter& filter) { return read(filter, 0, std::numeric_limits<std::int64_t>::max()); }

QByteArray CsvRecord(const QStringList& fields) {
    QByteArray out;
    for (int i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        const QByteArray f = fields[i].toUtf8();
        // A field is quoted only if it holds a quote, a comma or a line break, and quotes inside
        // are doubled: Rat, "mir" becomes "Rat, ""mir""". Looking at bytes is enough, since in
        // UTF-8 these values do not occur inside a longer character.
        if (f.contains('"') || f.contains(',') || f.contains('\n') || f.contains('\r')) {
            QByteArray q = f;
            q.replace("\"", "\"\"");
            out += '"' + q + '"';
        } else {
            out += f;
        }
    }
    return out + "\r\n";
}

QByteArray OverdueCsv(const std::vector<OverdueRow>& rows) {
    QByteArray out("\xEF\xBB\xBF");
    QStringList header;
    // Header and rows run over the same enum up to Count, so a column added before Count appears
    // in both. With no rows the file holds the header alone.
    for (int c = 0; c < int(OverdueColumn::Count); ++c) header << OverdueHeader(OverdueColumn(c));
    out += CsvRecord(header);
    for (const OverdueRow& r : rows) {
        QStringList fields;
        for (int c = 0; c < int(OverdueColumn::Count); ++c) fields << OverdueText(r, OverdueColumn(c));
        out += CsvRecord(fields);
    }
    return out;
}

}  // namespace desk
