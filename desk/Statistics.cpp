/*
 * Computes lending figures in the database and formats them as CSV. Each query method takes its
 * SQL from the matching ...Sql method and binds values in the order in which the question marks
 * stand in that text, so the two must be changed together. Dates are bound as ISO text, and a
 * period's last day is turned into an excluded next day. FiguresCsv runs no query: it writes the
 * figures handed to it.
 */
#include "desk/Statistics.h"

#include "desk/Overdue.h"
#include "desk/ReportSql.h"

#include <QCoreApplication>

namespace desk {

using namespace sql;

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct StatisticsTexts {
    Q_DECLARE_TR_FUNCTIONS(StatisticsTexts)
};






// ISO dates sort as text in the order of the calendar, which is what lets the queries compare them
// with < and >=.
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

// Loans dated in a half-open range of days, the date index's range.
const char kPeriod[] = "r.\"Datum\" >= ? AND r.\"Datum\" < ?";

}  // namespace

// The NOOP macros only mark the names for translation; tr looks them up at each call, under the
// same context name. A month outside 1-12 gives an empty string instead of reading past the array.
QString MonthName(int month) {
    static const char* const kMonths[] = {
        QT_TRANSLATE_NOOP("StatisticsTexts", "januar"), QT_TRANSLATE_NOOP("StatisticsTexts", "februar"), QT_TRANSLATE_NOOP("StatisticsTexts", "mart"),
        QT_TRANSLATE_NOOP("StatisticsTexts", "april"), QT_TRANSLATE_NOOP("StatisticsTexts", "maj"), QT_TRANSLATE_NOOP("StatisticsTexts", "jun"),
        QT_TRANSLATE_NOOP("StatisticsTexts", "jul"), QT_TRANSLATE_NOOP("StatisticsTexts", "avgust"), QT_TRANSLATE_NOOP("StatisticsTexts", "septembar"),
        QT_TRANSLATE_NOOP("StatisticsTexts", "oktobar"), QT_TRANSLATE_NOOP("StatisticsTexts", "novembar"), QT_TRANSLATE_NOOP("StatisticsTexts", "decembar")};
    return month >= 1 && month <= 12 ? StatisticsTexts::tr(kMonths[month - 1]) : QString();
}

// The month from the date's ISO text, which both engines write the same way.
std::string Statistics::MonthsSql() const {
    // Position 6 counts from one: "2024-03-15" gives "03", then 3. The join repeats a loan for
    // each of its items, hence DISTINCT: a loan with three items counts as one loan and three
    // items. A loan without items still counts as a loan, and its NULL adds nothing to the items.
    return Placeholders(session_.SqlDialect(),
                        "SELECT CAST(substr(CAST(r.\"Datum\" AS TEXT), 6, 2) AS INTEGER) AS m, count(DISTINCT r.\"ID\"), "
                        "count(s.\"ID_Reversa\") FROM \"Revers\" r LEFT JOIN \"Stavke_Reversa\" s ON s.\"ID_Reversa\" = r.\"ID\" "
                        "WHERE " + std::string(kPeriod) + " GROUP BY m");
}

MonthFigures Statistics::LoansPerMonth(int year) {
    MonthFigures f;
    db::engine::Kept st = session_.Use(MonthsSql());
    // The range ends before 1 January of the next year, so a loan dated 31 December is counted
    // even if its text carries a time.
    const std::string from = iso(QDate(year, 1, 1)), to = iso(QDate(year + 1, 1, 1));
    st->Bind(1, TextRef(from));
    st->Bind(2, TextRef(to));
    while (st->Step()) {
        const std::int64_t m = Integer(st->Column(0));
        // Date text with no proper month in it would index outside the arrays. Months without
        // loans return no row and keep their initial zero.
        if (m < 1 || m > 12) continue;
        f.loans[static_cast<size_t>(m - 1)] = Integer(st->Column(1));
        f.items[static_cast<size_t>(m - 1)] = Integer(st->Column(2));
    }
    return f;
}

std::string Statistics::MostSql() const {
    // Loans are counted per title before the title table is joined, so names are looked up by
    // title and not by item. The inner join leaves out titles not lent in the period.
    return Placeholders(session_.SqlDialect(),
                        "SELECT n.\"ID\", n.\"Naziv\", n.\"Sifra_Naslova\", t.c FROM (SELECT s.\"ID_Naslova\" AS id, count(*) AS c "
                        "FROM \"Revers\" r JOIN \"Stavke_Reversa\" s ON s.\"ID_Reversa\" = r.\"ID\" WHERE " + std::string(kPeriod) +
                            " GROUP BY s.\"ID_Naslova\") t JOIN \"Naslov\" n ON n.\"ID\" = t.id "
                            "ORDER BY t.c DESC, n.\"Naziv\", n.\"ID\" LIMIT ?");
}

std::string Statistics::LeastSql() const {
    // Starts from the titles, so that those without a loan in the period stay in, with coalesce
    // turning their missing count into 0. The period must stay inside the subquery: an outer
    // condition on the counted side would drop exactly those titles.
    return Placeholders(session_.SqlDialect(),
                        "SELECT n.\"ID\", n.\"Naziv\", n.\"Sifra_Naslova\", coalesce(t.c, 0) AS c FROM \"Naslov\" n LEFT JOIN "
                        "(SELECT s.\"ID_Naslova\" AS id, count(*) AS c FROM \"Revers\" r JOIN \"Stavke_Reversa\" s "
                        "ON s.\"ID_Reversa\" = r.\"ID\" WHERE " + std::string(kPeriod) +
                            " GROUP BY s.\"ID_Naslova\") t ON t.id = n.\"ID\" ORDER BY c, n.\"Naziv\", n.\"ID\" LIMIT ?");
}

// Serves both title lists, which therefore must keep the same four columns and the same three
// placeholders: start, end, limit.
std::vector<TitleFigure> Statistics::titles(const std::string& sql, const QDate& from, const QDate& to, int limit) {
    db::engine::Kept st = session_.Use(sql);
    // A period to 2024-03-31 is bound as "before 2024-04-01", which includes "2024-03-31 14:30";
    // comparing with <= "2024-03-31" would lose it. The named strings outlive the Step loop.
    const std::string a = iso(from), b = iso(to.addDays(1));
    st->Bind(1, TextRef(a));
    st->Bind(2, TextRef(b));
    st->Bind(3, IntRef(limit));
    std::vector<TitleFigure> out;
    while (st->Step()) out.push_back({Integer(st->Column(0)), Text(st->Column(1)), Text(st->Column(2)), Integer(st->Column(3))});
    return out;
}

std::vector<TitleFigure> Statistics::MostLent(const QDate& from, const QDate& to, int limit) { return titles(MostSql(), from, to, limit); }

std::vector<TitleFigure> Statistics::LeastLent(const QDate& from, const QDate& to, int limit) {
    return titles(LeastSql(), from, to, limit);
}

std::string Statistics::ActiveSql() const {
    // A member with several loans in the period counts once, and a loan with no member is not
    // counted, since count skips NULL.
    return Placeholders(session_.SqlDialect(), "SELECT count(DISTINCT r.\"ID_Clana\") FROM \"Revers\" r WHERE " + std::string(kPeriod));
}

std::int64_t Statistics::ActiveMembers(const QDate& from, const QDate& to) {
    db::engine::Kept st = session_.Use(ActiveSql());
    const std::string a = iso(from), b = iso(to.addDays(1));
    st->Bind(1, TextRef(a));
    st->Bind(2, TextRef(b));
    std::int64_t n = 0;
    while (st->Step()) n = Integer(st->Column(0));
    return n;
}

// Over the open items' due-date index: a range of it, counted in three.
std::string Statistics::BucketsSql() const {
    // The five placeholders are, in order, week, week, month, month and today. The strict
    // comparison with today leaves out items due today, and an item without a due date fails it as
    // well.
    return Placeholders(session_.SqlDialect(),
                        "SELECT sum(CASE WHEN s.\"Datum_Dospeca\" >= ? THEN 1 ELSE 0 END), "
                        "sum(CASE WHEN s.\"Datum_Dospeca\" < ? AND s.\"Datum_Dospeca\" >= ? THEN 1 ELSE 0 END), "
                        "sum(CASE WHEN s.\"Datum_Dospeca\" < ? THEN 1 ELSE 0 END) "
                        "FROM \"Stavke_Reversa\" s WHERE s.\"Datum_Vracanja\" IS NULL AND s.\"Datum_Dospeca\" < ?");
}

OverdueBuckets Statistics::OverdueByDays(const QDate& today) {
    OverdueList::Inspect(session_);  // says so when there are no due dates
    db::engine::Kept st = session_.Use(BucketsSql());
    // For 31 May 2024, week is 24 May and month is 1 May. An item due 24 May is 7 days late and
    // falls in the first group, 23 May (8 days) and 1 May (30 days) in the second, 30 April (31
    // days) in the third.
    const std::string week = iso(today.addDays(-7)), month = iso(today.addDays(-30)), now = iso(today);
    st->Bind(1, TextRef(week));
    st->Bind(2, TextRef(week));
    st->Bind(3, TextRef(month));
    st->Bind(4, TextRef(month));
    st->Bind(5, TextRef(now));
    OverdueBuckets b;
    while (st->Step()) {
        b.upToWeek = Integer(st->Column(0));
        b.upToMonth = Integer(st->Column(1));
        b.longer = Integer(st->Column(2));
    }
    return b;
}

QByteArray FiguresCsv(int year, const MonthFigures& months, const QDate& from, const QDate& to,
                      const std::vector<TitleFigure>& most, const std::vector<TitleFigure>& least, std::int64_t active,
                      const OverdueBuckets& overdue) {
    // The byte-order mark lets spreadsheet programs recognise UTF-8, without which the Serbian
    // letters may be read in a local code page.
    QByteArray out("\xEF\xBB\xBF");
    auto n = [](std::int64_t v) { return QString::number(v); };
    out += CsvRecord({StatisticsTexts::tr("Pozajmice po mesecima %1.").arg(year), StatisticsTexts::tr("Reversa"), StatisticsTexts::tr("Knjiga")});
    for (int m = 0; m < 12; ++m) out += CsvRecord({MonthName(m + 1), n(months.loans[size_t(m)]), n(months.items[size_t(m)])});
    // Shows both ends as the caller gave them, both included, not the excluded next day used in
    // the queries.
    const QString period = QStringLiteral("%1 – %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    out += CsvRecord({});
    out += CsvRecord({StatisticsTexts::tr("Najčitaniji naslovi %1").arg(period), StatisticsTexts::tr("Šifra"), StatisticsTexts::tr("Puta")});
    for (const TitleFigure& t : most) out += CsvRecord({t.name, t.code, n(t.times)});
    out += CsvRecord({});
    out += CsvRecord({StatisticsTexts::tr("Najmanje čitani naslovi %1").arg(period), StatisticsTexts::tr("Šifra"), StatisticsTexts::tr("Puta")});
    for (const TitleFigure& t : least) out += CsvRecord({t.name, t.code, n(t.times)});
    out += CsvRecord({});
    out += CsvRecord({StatisticsTexts::tr("Aktivni članovi %1").arg(period), n(active)});
    out += CsvRecord({});
    out += CsvRecord({StatisticsTexts::tr("Zakasnele knjige"), StatisticsTexts::tr("Primeraka")});
    out += CsvRecord({StatisticsTexts::tr("1–7 dana"), n(overdue.upToWeek)});
    out += CsvRecord({StatisticsTexts::tr("8–30 dana"), n(overdue.upToMonth)});
    out += CsvRecord({StatisticsTexts::tr("preko 30 dana"), n(overdue.longer)});
    return out;
}

}  // namespace desk
