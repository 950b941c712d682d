// The overdue list: which items, in which order, through which filters, a page at a
// time; its CSV read back by a CSV parser; the command that prints it.
#include "database/Connection.h"
#include "desk/Overdue.h"
#include "desk/OverdueModel.h"
#include "tests/DeskFixture.h"
#include "tests/ServerSupport.h"
#include "tests/reports/ReportsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

using desk::OverdueColumn;

// The items' keys "loan/title" in the list's order.
QStringList keys(const std::vector<desk::OverdueRow>& rows) {
    QStringList out;
    // One entry per row, so a repeated or dropped row changes the result, and the slash keeps loan
    // 1 with title 12 apart from loan 11 with title 2.
    for (const auto& r : rows) out << QStringLiteral("%1/%2").arg(r.loan).arg(r.titleId);
    return out;
}

// The output stays raw bytes so that commandCsv can compare it byte for byte; exitCode is -1
// unless the process ended normally.
struct Tool {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// The default date must equal testing::kReportsToday, because the tool's days late are compared
// with lists built in this process for that day.
Tool runTool(const QStringList& args, const QString& today = QStringLiteral("2026-03-10")) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool is a separate process, so the date reaches it through its environment. No working
    // directory is set, so a name such as Projekat.mdb is looked up in this process's current
    // directory.
    env.insert(QStringLiteral("PROJEKAT_TODAY"), today);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PROJEKAT_DB_TOOL), args);
    // A tool still running after two minutes is killed; the second wait lets it end before its
    // status and output are read.
    if (!p.waitForFinished(120000)) p.kill();
    p.waitForFinished();
    // A crash or a kill gives -1, which matches none of the codes 0, 1 and 2 that the tests
    // expect.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// The records of a CSV file as Python's csv module reads them.
QList<QStringList> parsedByPython(const QByteArray& csv) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size()) qFatal("cannot write %s", qPrintable(path));
    // Python opens the file by its path, so what QFile still buffers has to be on disk before it
    // starts.
    f.close();
    QProcess p;
    // The utf-8-sig codec drops the byte order mark, which would otherwise stick to the first
    // heading. The empty newline setting hands line breaks to the reader unchanged, strict mode
    // turns malformed quoting into a failed exit, and json.dumps escapes non-ASCII letters, so the
    // answer doesn't depend on the console's encoding.
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
             path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) qFatal("python3 failed: %s", p.readAllStandardError().constData());
    QList<QStringList> out;
    for (const QJsonValue& record : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& v : record.toArray()) fields << v.toString();
        out << fields;
    }
    return out;
}

}  // namespace

// Each test builds its own database, so none depends on another having run. Some call the list,
// the model and the CSV writer directly; the command tests start the tool on the same kind of
// data.
class TestOverdue : public QObject {
    Q_OBJECT

private slots:
    void list_data() {
        QTest::addColumn<int>("minDays");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        const int late = int(OverdueColumn::DaysLate);
        // On 10 March 2026 the items are late by 115 days (3/14), 54 (1/10), 4 (2/12) and 1
        // (3/11); the expected lists of the rows below follow from these.
        QTest::newRow("every overdue item, latest first") << 1 << "" << late << true
                                                           << QStringList{"3/14", "1/10", "2/12", "3/11"};
        QTest::newRow("least late first") << 1 << "" << late << false << QStringList{"3/11", "2/12", "1/10", "3/14"};
        // With the next row this pins the limit as inclusive: 2/12 is exactly 4 days late, so it
        // stays at 4 and goes at 5.
        QTest::newRow("late 4 days and more") << 4 << "" << late << true << QStringList{"3/14", "1/10", "2/12"};
        QTest::newRow("late 5 days and more") << 5 << "" << late << true << QStringList{"3/14", "1/10"};
        QTest::newRow("over two months") << 60 << "" << late << true << QStringList{"3/14"};
        // Plain code point order would put Č after P and so Čačić after Petrović; here loan 3
        // comes first. Its two items tie on the member and follow by title ID.
        QTest::newRow("by member, Serbian letters with their base") << 1 << "" << int(OverdueColumn::Member) << false
                                                                    << QStringList{"3/11", "3/14", "1/10", "2/12"};
        QTest::newRow("by title, descending") << 1 << "" << int(OverdueColumn::Title) << true
                                              << QStringList{"2/12", "1/10", "3/11", "3/14"};
        // Loan 3's two items tie at no reminders and still come as 3/11, 3/14: a descending sort
        // doesn't turn the order of ties around.
        QTest::newRow("by reminders sent") << 1 << "" << int(OverdueColumn::Reminders) << true
                                           << QStringList{"1/10", "2/12", "3/11", "3/14"};
        QTest::newRow("surname without marks") << 1 << "saric" << late << true << QStringList{"2/12"};
        QTest::newRow("title in capitals with marks") << 1 << "ĆUPRIJA" << late << true << QStringList{"1/10"};
        QTest::newRow("đ as dj") << 1 << "djordje" << late << true << QStringList{"3/14", "3/11"};
        QTest::newRow("card") << 1 << "k-0002" << late << true << QStringList{"2/12"};
        QTest::newRow("a percent sign is itself") << 1 << "100%" << late << true << QStringList{"3/14"};
        // As a LIKE wildcard the underscore would match the "a" of "100% Kiša_i sneg" and find
        // 3/14. Taken literally, "kiš_" is in no title, so the list is empty.
        QTest::newRow("an underscore is itself") << 1 << "kiš_" << late << true << QStringList{};
        // If the quote ended a string in the SQL, the OR would let every item through or the
        // statement would fail; as plain text it matches nothing.
        QTest::newRow("a quote") << 1 << "' OR '1'='1" << late << true << QStringList{};
        // The name alone finds 3/14 and 3/11; the second is only 1 day late, so both conditions
        // have to hold.
        QTest::newRow("text and days together") << 5 << "cacic" << late << true << QStringList{"3/14"};
    }
    void list() {
        QFETCH(int, minDays);
        QFETCH(QString, text);
        QFETCH(int, sort);
        QFETCH(bool, descending);
        QFETCH(QStringList, expected);
        testing::ReportsDesk fx(testing::OverdueRows());
        fx.conn.Open();
        db::engine::Session& s = fx.conn.Handle();
        // Today is passed in, not taken from the clock, so the expected days late hold on whatever
        // day the test runs.
        desk::OverdueList list(s, testing::kReportsToday, desk::OverdueList::Inspect(s));
        desk::OverdueFilter f;
        f.minDays = minDays;
        f.text = text;
        f.sort = OverdueColumn(sort);
        f.descending = descending;
        const std::vector<desk::OverdueRow> rows = list.All(f);
        QCOMPARE(keys(rows), expected);
    }

    // What a row carries: the member, the title, days late from today, the reminders.
    void rowContents() {
        testing::ReportsDesk fx(testing::OverdueRows());
        fx.conn.Open();
        db::engine::Session& s = fx.conn.Handle();
        desk::OverdueList list(s, testing::kReportsToday, desk::OverdueList::Inspect(s));
        const std::vector<desk::OverdueRow> rows = list.All({});
        // The size is checked first because a failed QCOMPARE leaves the test, before rows[1] and
        // rows[3] could be read out of range.
        QCOMPARE(rows.size(), size_t(4));
        const desk::OverdueRow& r = rows[1];
        QCOMPARE(r.MemberName(), QStringLiteral("Petar Petrović"));
        QCOMPARE(r.card, QStringLiteral("K-0001"));
        QCOMPARE(r.phone, QStringLiteral("011/123-456"));
        QCOMPARE(r.email, QStringLiteral("petar@example.rs"));
        QCOMPARE(r.title, QStringLiteral("Na Drini ćuprija"));
        QCOMPARE(r.code, QStringLiteral("A-1"));
        QCOMPARE(r.due, QDate(2026, 1, 15));
        // From 15 January to 10 March: 16 days left in January, 28 in February and 10 in March.
        QCOMPARE(r.daysLate, 54);
        QCOMPARE(r.reminders, 1);
        QCOMPARE(rows[3].daysLate, 1);
        QCOMPARE(rows[3].reminders, 0);
    }

    // The model reads a page, then the next as the view asks; a sort starts again from
    // the first page in the new order; the pages together are the whole list.
    void modelPages() {
        QString sql = QStringLiteral("INSERT INTO \"Clan\" (\"ID\", \"Ime\", \"Prezime\") VALUES (1, 'Ana', 'Anić');"
                                                                "INSERT INTO \"Revers\" (\"ID\", \"ID_Clana\", \"Datum\") VALUES (1, 1, '2025-01-01');");
        QStringList titles, items;
        // Days late run from 1 to 97 and then repeat, so each value is shared by four or five
        // items. Such ties fall across page borders, where an order that doesn't settle them could
        // repeat or skip rows.
        for (int i = 1; i <= 450; ++i) {
            titles << QStringLiteral("(%1, 'Naslov %1', NULL, 'N-%1')").arg(i);
            items << QStringLiteral("(1, %1, NULL, '%2')").arg(i).arg(testing::kReportsToday.addDays(-1 - i % 97).toString(Qt::ISODate));
        }
        sql += QStringLiteral("INSERT INTO \"Naslov\" VALUES %1;").arg(titles.join(QLatin1Char(',')));
        sql += QStringLiteral("INSERT INTO \"Stavke_Reversa\" (\"ID_Reversa\", \"ID_Naslova\", \"Datum_Vracanja\", \"Datum_Dospeca\") VALUES %1;")
                   .arg(items.join(QLatin1Char(',')));
        testing::ReportsDesk fx(sql);
        desk::OverdueModel model(fx.conn);
        model.Load({}, testing::kReportsToday);
        QCOMPARE(model.rowCount(), desk::OverdueModel::kPage);
        QVERIFY(model.canFetchMore({}));
        while (model.canFetchMore({})) model.fetchMore({});
        QCOMPARE(model.rowCount(), 450);
        std::vector<desk::OverdueRow> paged;
        for (int r = 0; r < model.rowCount(); ++r) paged.push_back(model.Row(r));
        QCOMPARE(keys(paged), keys(model.AllRows()));
        const QStringList pagedKeys = keys(paged);
        // The key of every item is unique, so 450 different keys in 450 rows mean that no page
        // repeated a row.
        QCOMPARE(QSet<QString>(pagedKeys.begin(), pagedKeys.end()).size(), 450);
        for (size_t r = 1; r < paged.size(); ++r) QVERIFY(paged[r - 1].daysLate >= paged[r].daysLate);

        model.sort(int(OverdueColumn::Code), Qt::AscendingOrder);
        QCOMPARE(model.rowCount(), desk::OverdueModel::kPage);
        QCOMPARE(model.data(model.index(0, int(OverdueColumn::Code))).toString(), QStringLiteral("N-1"));
        // Codes sort as text: N-10 comes right after N-1, ahead of N-2.
        QCOMPARE(model.data(model.index(1, int(OverdueColumn::Code))).toString(), QStringLiteral("N-10"));
        QCOMPARE(model.headerData(int(OverdueColumn::DaysLate), Qt::Horizontal).toString(), QStringLiteral("Dana kašnjenja"));
    }

    // The export read back by Python's csv module: every field as it was, quotes, commas,
    // line breaks and Serbian letters included, dates as ISO.
    void csvRoundTrip() {
        testing::ReportsDesk fx(testing::OverdueRows());
        fx.conn.Open();
        db::engine::Session& s = fx.conn.Handle();
        desk::OverdueList list(s, testing::kReportsToday, desk::OverdueList::Inspect(s));
        const std::vector<desk::OverdueRow> rows = list.All({});
        const QByteArray csv = desk::OverdueCsv(rows);
        // Checked on the raw bytes because utf-8-sig also reads a file without the mark, so the
        // parser wouldn't notice its absence.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> records = parsedByPython(csv);
        QCOMPARE(records.size(), 5);
        QCOMPARE(records[0].first(), QStringLiteral("Član"));
        QCOMPARE(records[0].size(), int(OverdueColumn::Count));
        for (size_t r = 0; r < rows.size(); ++r) {
            QStringList expected;
            for (int c = 0; c < int(OverdueColumn::Count); ++c) expected << desk::OverdueText(rows[r], OverdueColumn(c));
            QCOMPARE(records[int(r) + 1], expected);
        }
        // The loop above takes its expected values from OverdueText, so these literals check the
        // text itself. Record 0 is the heading, which makes record 3 the row of 2/12 and record 2
        // that of 1/10.
        QCOMPARE(records[3][int(OverdueColumn::Address)], QStringLiteral("Bulevar 1\nstan 3"));
        QCOMPARE(records[3][int(OverdueColumn::Title)], QStringLiteral("Seobe, knjiga \"prva\""));
        QCOMPARE(records[2][int(OverdueColumn::Address)], QStringLiteral("Knez Mihailova 5, \"Palata\""));
        QCOMPARE(records[2][int(OverdueColumn::Due)], QStringLiteral("2026-01-15"));
        // Each record ends with CRLF, also the last one; a line break inside a field stays as it was.
        QVERIFY(csv.endsWith("\r\n"));
        QVERIFY(csv.contains("\"Bulevar 1\nstan 3\""));
    }

    void noDueDates() {
        testing::Desk fx;  // the loan windows' file, never opened by the desk
        const QString error = testing::ErrorOf([&] { fx.conn.Open();
            desk::OverdueList::Inspect(fx.conn.Handle()); });
        QVERIFY2(error.contains(QLatin1String("nema rokove")), qPrintable(error));
    }

    // The exit code is 0 when the list was printed, 1 when the database can't give one and 2 when
    // the arguments are wrong.
    void command_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("desk");  // the file has the desk's data
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("shown");  // in the output, standard error included
        QTest::newRow("table") << QStringList{} << true << 0
                               << QStringList{"Đorđe Čačić", "Na Drini ćuprija", "           115 2025-11-15", "Zakasnelih primeraka: 4"};
        QTest::newRow("days") << QStringList{"--days", "60"} << true << 0 << QStringList{"Đorđe Čačić", "Zakasnelih primeraka: 1"};
        QTest::newRow("days joined, file named") << QStringList{"--days=5", "Projekat.mdb"} << true << 0
                                                 << QStringList{"Zakasnelih primeraka: 2"};
        QTest::newRow("no due dates") << QStringList{} << false << 1 << QStringList{"nema rokove"};
        QTest::newRow("no such file") << QStringList{"Nema.mdb"} << true << 1 << QStringList{"Nema.mdb"};
        QTest::newRow("days not a number") << QStringList{"--days", "x"} << true << 2 << QStringList{"--days"};
        QTest::newRow("days zero") << QStringList{"--days", "0"} << true << 2 << QStringList{"--days"};
        QTest::newRow("days missing") << QStringList{"--days"} << true << 2 << QStringList{"--days"};
        QTest::newRow("unknown option") << QStringList{"--pdf", "x.pdf"} << true << 2 << QStringList{"nepoznata opcija"};
        QTest::newRow("two databases") << QStringList{"a.mdb", "b.mdb"} << true << 2 << QStringList{"upotreba"};
    }
    void command() {
        FILE_ONLY("the command is given the file");
        QFETCH(QStringList, args);
        QFETCH(bool, desk);
        QFETCH(int, exitCode);
        QFETCH(QStringList, shown);
        // Declared outside the branch so that the one fixture that gets built lives until the tool
        // has finished with its database.
        std::optional<testing::Desk> plain;
        std::optional<testing::ReportsDesk> upgraded;
        if (desk) upgraded.emplace(testing::OverdueRows());
        else plain.emplace(QString());
        const Tool tool = runTool(QStringList{QStringLiteral("overdue")} + args);
        const QString all = QString::fromUtf8(tool.out) + tool.err;
        QVERIFY2(tool.exitCode == exitCode, qPrintable(all));
        for (const QString& s : shown) QVERIFY2(all.contains(s), qPrintable(all));
    }

    // --csv prints the same CSV the desk exports, on either engine.
    void commandCsv() {
        testing::ReportsDesk fx(testing::OverdueRows());
        fx.conn.Open();
        db::engine::Session& s = fx.conn.Handle();
        desk::OverdueList list(s, testing::kReportsToday, desk::OverdueList::Inspect(s));
        desk::OverdueFilter f;
        f.minDays = 4;
        QStringList args{QStringLiteral("overdue"), QStringLiteral("--csv"), QStringLiteral("--days"), QStringLiteral("4")};
        // On a server the tool needs the connection string to reach the same database that list
        // reads here.
        if (fx.file.Server()) args << fx.file.Server()->ConnInfo();
        const Tool tool = runTool(args);
        QVERIFY2(tool.exitCode == 0, qPrintable(tool.err));
        QCOMPARE(tool.out, desk::OverdueCsv(list.All(f)));
        // The heading and the three items at least 4 days late; this also rules out two equal but
        // empty outputs.
        QCOMPARE(parsedByPython(tool.out).size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestOverdue)
#include "test_overdue.moc"
