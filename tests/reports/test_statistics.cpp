// The library's figures on a generated year, against the counts the generator knows;
// the chart drawn offscreen; the figures' CSV.
#include "database/Connection.h"
#include "desk/BarChart.h"
#include "desk/Statistics.h"
#include "tests/reports/ReportsFixture.h"

#include <QImage>
#include <QTest>

#include <map>
#include <set>

namespace {

// The SQL and the counts expected from it, filled by the same loop. The counters must start at
// zero because generated() only increments them; index 0 of the arrays is January.
struct Year {
    QString sql;
    std::array<std::int64_t, 12> loans{}, items{};
    std::map<int, std::int64_t> lentInSpring;  // title -> items lent 1.3.-31.5.2025
    std::set<int> activeInSpring;
    std::int64_t week = 0, month = 0, longer = 0;  // open and late on 1.2.2026
};

// 600 loans over 2024-2026 by 40 members, 1-3 of 25 titles each, some still out.
Year generated() {
    Year y;
    QStringList members, titles, loans, items;
    for (int m = 1; m <= 40; ++m) members << QStringLiteral("(%1, 'Ime%1', 'Prezime%1', NULL)").arg(m);
    // As 7 and 26 share no factor, the 25 titles get 25 different letters, out of step with their
    // IDs: title 1 is H, title 2 is O, title 4 is C. Sorting by name therefore can't pass for
    // sorting by ID.
    for (int t = 1; t <= 25; ++t) titles << QStringLiteral("(%1, 'Naslov %2', NULL, 'T-%1')").arg(t).arg(QChar('A' + (t * 7) % 26));
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        // The fixed seed makes each run generate the same data. Unsigned arithmetic wraps at 32
        // bits, and the shift drops the low bits, which repeat after short periods in such a
        // generator.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const QDate today(2026, 2, 1);
    for (int id = 1; id <= 600; ++id) {
        // Days run from 1 November 2024 to 24 January 2026, so some loans fall outside 2025 and
        // the latest aren't due by today.
        const QDate day = QDate(2024, 11, 1).addDays(next(450));
        const int member = 1 + int(next(40));
        loans << QStringLiteral("(%1, %2, '%3')").arg(id).arg(member).arg(day.toString(Qt::ISODate));
        const int count = 1 + int(next(3));
        const bool spring = day >= QDate(2025, 3, 1) && day <= QDate(2025, 5, 31);
        if (day.year() == 2025) y.loans[size_t(day.month() - 1)]++;
        if (spring) y.activeInSpring.insert(member);
        std::set<int> taken;
        for (int k = 0; k < count; ++k) {
            // A title already in this loan gives way to the next one, with 25 wrapping to 1; at
            // most two are taken, so the search ends.
            int title = 1 + int(next(25));
            while (taken.count(title)) title = 1 + title % 25;
            taken.insert(title);
            const QDate due = day.addDays(14);
            const bool out = next(5) == 0;
            items << QStringLiteral("(%1, %2, %3, '%4')")
                         .arg(id)
                         .arg(title)
                         .arg(out ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(due.toString(Qt::ISODate)))
                         .arg(due.toString(Qt::ISODate));
            if (day.year() == 2025) y.items[size_t(day.month() - 1)]++;
            if (spring) y.lentInSpring[title]++;
            if (out && due < today) {
                // Due on 25 January is 7 days late and counts in week, 24 January is 8 and counts
                // in month, 2 January is 30 and still month, 1 January is 31 and longer.
                const qint64 late = due.daysTo(today);
                (late <= 7 ? y.week : late <= 30 ? y.month : y.longer)++;
            }
        }
    }
    // Members and titles go in before the loans, and loans before their items, so each row finds
    // the rows it refers to.
    y.sql = QStringLiteral("INSERT INTO \"Clan\" (\"ID\", \"Ime\", \"Prezime\", \"Adresa\") VALUES %1;"
                           "INSERT INTO \"Naslov\" VALUES %2; INSERT INTO \"Revers\" (\"ID\", \"ID_Clana\", \"Datum\") VALUES %3;"
                           "INSERT INTO \"Stavke_Reversa\" (\"ID_Reversa\", \"ID_Naslova\", \"Datum_Vracanja\", \"Datum_Dospeca\") VALUES %4;")
                .arg(members.join(QLatin1Char(',')), titles.join(QLatin1Char(',')), loans.join(QLatin1Char(',')),
                     items.join(QLatin1Char(',')));
    return y;
}

// Must stay the same formula as in generated(), since the expected order of equal counts depends
// on the names.
QString titleName(int t) { return QStringLiteral("Naslov %1").arg(QChar('A' + (t * 7) % 26)); }

}  // namespace

class TestStatistics : public QObject {
    Q_OBJECT

private slots:
    void figures() {
        const Year y = generated();
        testing::ReportsDesk fx(y.sql);
        desk::Statistics stats(fx.conn.Handle());

        const desk::MonthFigures months = stats.LoansPerMonth(2025);
        QCOMPARE(months.loans, y.loans);
        QCOMPARE(months.items, y.items);
        const desk::MonthFigures none = stats.LoansPerMonth(2030);
        QCOMPARE(none.loans, (std::array<std::int64_t, 12>{}));

        const QDate from(2025, 3, 1), to(2025, 5, 31);
        QCOMPARE(stats.ActiveMembers(from, to), std::int64_t(y.activeInSpring.size()));

        // Expected orders: by count, then by name, then by ID.
        std::vector<std::tuple<std::int64_t, QString, int>> all;
        // Titles not lent in spring enter with 0, because LeastLent lists them too. The tuple's
        // order of count, name, ID lets the plain sort below give the expected least lent.
        for (int t = 1; t <= 25; ++t) all.emplace_back(y.lentInSpring.count(t) ? y.lentInSpring.at(t) : 0, titleName(t), t);
        auto most = all, least = all;
        std::sort(most.begin(), most.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
        });
        std::sort(least.begin(), least.end());
        auto figures = [](const std::vector<desk::TitleFigure>& got) {
            QStringList out;
            for (const auto& f : got) out << QStringLiteral("%1=%2").arg(f.title).arg(f.times);
            return out;
        };
        auto expected = [](const std::vector<std::tuple<std::int64_t, QString, int>>& list, int n) {
            QStringList out;
            for (int i = 0; i < n; ++i) out << QStringLiteral("%1=%2").arg(std::get<2>(list[size_t(i)])).arg(std::get<0>(list[size_t(i)]));
            return out;
        };
        QCOMPARE(figures(stats.MostLent(from, to, 5)), expected(most, 5));
        QCOMPARE(figures(stats.LeastLent(from, to, 5)), expected(least, 5));
        // A title lent in no loan of the period counts as lent never.
        QCOMPARE(stats.LeastLent(QDate(2030, 1, 1), QDate(2030, 12, 31), 25).size(), size_t(25));
        QVERIFY(stats.MostLent(QDate(2030, 1, 1), QDate(2030, 12, 31), 5).empty());

        // The date must be the one generated() counted its late items against.
        const desk::OverdueBuckets late = stats.OverdueByDays(QDate(2026, 2, 1));
        QCOMPARE(late.upToWeek, y.week);
        QCOMPARE(late.upToMonth, y.month);
        QCOMPARE(late.longer, y.longer);
        // Guards the three comparisons above: with an empty bucket, one of them would only compare
        // zero with zero.
        QVERIFY(y.week > 0 && y.month > 0 && y.longer > 0);
    }

    // The bars as painted: each as tall as its share of the largest, in the bars' colour.
    void chartDrawnOffscreen() {
        desk::BarChart chart;
        chart.resize(600, 300);
        const std::vector<std::int64_t> values{5, 0, 12, 40, 20, 1};
        QStringList labels;
        for (int m = 1; m <= 6; ++m) labels << desk::MonthName(m);
        chart.SetData(labels, values);
        const QImage image = chart.grab().toImage();
        const int tallest = chart.BarRect(3).height();
        // At more than 150 pixels for 40, the value 1 is still over 3 pixels tall, so the
        // tolerance of one pixel below can't hide a missing bar.
        QVERIFY(tallest > 150);
        for (int i = 0; i < int(values.size()); ++i) {
            const QRect bar = chart.BarRect(i);
            // The bar for 0 has no centre of its own, so its column is worked out from the first
            // bar's centre and the spacing of the first two.
            const int x = bar.isEmpty() ? chart.BarRect(0).center().x() + (chart.BarRect(1).left() - chart.BarRect(0).left()) * i : bar.center().x();
            int painted = 0;
            for (int yy = 0; yy < image.height(); ++yy)
                if (image.pixel(x, yy) == desk::BarChart::kBarColor) ++painted;
            QVERIFY2(qAbs(painted - double(values[size_t(i)]) / 40 * tallest) <= 1.0,
                     qPrintable(QStringLiteral("bar %1: %2 px").arg(i).arg(painted)));
        }
    }

    void csv() {
        desk::MonthFigures m;
        m.loans[0] = 3;
        m.items[0] = 7;
        const QByteArray csv = desk::FiguresCsv(2025, m, QDate(2025, 3, 1), QDate(2025, 5, 31),
                                                {{1, QStringLiteral("Seobe, \"prva\""), QStringLiteral("C-1"), 9}}, {}, 4, {1, 2, 3});
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(csv.contains("januar,3,7\r\n"));
        QVERIFY(csv.contains("\"Seobe, \"\"prva\"\"\",C-1,9\r\n"));
        // The three buckets hold different numbers, so a 3 here shows that the last one got this
        // label.
        QVERIFY(csv.contains(QString::fromUtf8("preko 30 dana,3\r\n").toUtf8()));
    }
};

// The chart is a widget, and widgets need a full application object, unlike the overdue tests,
// which run without a GUI.
QTEST_MAIN(TestStatistics)
#include "test_statistics.moc"
