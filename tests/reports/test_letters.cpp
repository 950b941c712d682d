// Reminder letters: what each says, from the data as it is when made, numbered from what
// was sent before, recorded only once the PDF or the print succeeded.
#include "database/Connection.h"
#include "desk/Letters.h"
#include "tests/DeskFixture.h"
#include "tests/ServerSupport.h"
#include "tests/reports/PdfText.h"
#include "tests/reports/ReportsFixture.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exit code stays -1 for a run that did not end normally, a value no row of command_data
// expects.
struct Tool {
    int exitCode = -1;
    QString out;
};

// Runs the database tool with its day set to the same 10.3.2026 the fixture uses, so the rows
// count as equally late in both processes. Both output channels are merged, so a message is found
// whichever one it went to.
Tool runTool(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROJEKAT_TODAY"), QStringLiteral("2026-03-10"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a night's job has no screen
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(PROJEKAT_DB_TOOL), args);
    if (!p.waitForFinished(120000)) p.kill();
    // After a kill this waits for the process to end, so that exitStatus below tells of the crash;
    // after a normal end it returns at once.
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// One text per letter, in the letters' order: member, reminder number, number of items. "Đorđe
// Čačić:1:2" is a first reminder for two items.
QStringList names(const std::vector<desk::Letter>& letters) {
    QStringList out;
    for (const auto& l : letters) out << QStringLiteral("%1:%2:%3").arg(l.memberName).arg(l.number).arg(l.items.size());
    return out;
}

}  // namespace

// Drives the letters through the library calls and through the command-line tool, against a
// database built anew for each test and each data row. Success is judged by three things together:
// the PDF as poppler reads it, the files in the folder and the rows of "Opomena".
class TestLetters : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Desk> fx;  // a ReportsDesk but where the desk never came
    db::engine::Session& session() { return fx->conn.Handle(); }
    // Counts rows, not letters: a letter adds one row for each of its items. The fixture starts
    // with 1 row, and sending all three letters adds 4, as Đorđe's has two items.
    int sent() { return fx->file.Exec(QStringLiteral("SELECT count(*) FROM \"Opomena\"")).toInt(); }

private slots:
    void init() {
        fx = std::make_unique<testing::ReportsDesk>(testing::OverdueRows());
    }
    void cleanup() { fx.reset(); }

    // One letter per member, all of its late items; an item returned since the list was
    // read is in no letter; the PDF says what the letter says, a page each.
    void lettersFromTheDataNow() {
        std::vector<desk::Letter> letters = desk::MakeLetters(session(), testing::kReportsToday, {});
        QCOMPARE(names(letters), (QStringList{"Đorđe Čačić:1:2", "Petar Petrović:2:1", "Ana Šarić:1:1"}));
        // Marks both items of loan 2 as returned. Ana's only overdue item was (2,12), so her
        // letter goes, while the other two keep their numbers and items.
        fx->file.Exec(QStringLiteral("UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = '2026-03-10' WHERE \"ID_Reversa\" = 2"));
        letters = desk::MakeLetters(session(), testing::kReportsToday, {});
        QCOMPARE(names(letters), (QStringList{"Đorđe Čačić:1:2", "Petar Petrović:2:1"}));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("opomene.pdf"));
        int pages = 0;
        const QStringList files = desk::SendLettersToPdf(session(), desk::Library::Read(session()), letters, pdf, false, false, &pages);
        QCOMPARE(files, QStringList{pdf});
        QCOMPARE(pages, 2);
        QCOMPARE(testing::PdfPages(pdf), 2);
        const QString text = testing::PdfText(pdf);
        // The 115 is the days late from 15.11.2025 to 10.3.2026: 15 left in November, then 31, 31,
        // 28 and 10.
        for (const char* s : {"Narodna biblioteka „Đura Jakšić“", "Kralja Petra 12, 11000 Beograd", "Datum: 10.03.2026.",
                              "Đorđe Čačić", "Žička 7", "K-0003", "100% Kiša_i sneg", "15.11.2025.", "115", "Derviš i smrt",
                              "prva opomena", "Petar Petrović", "Knez Mihailova 5, \"Palata\"", "druga opomena", "Na Drini ćuprija"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        QVERIFY(!text.contains(QLatin1String("Seobe")));
        QVERIFY(!text.contains(QString::fromUtf8("Šarić")));
        // The first row is the fixture's earlier reminder. Đorđe's two items each get a row, both
        // with number 1, and Petar's row has number 2 because of that earlier reminder. The date
        // is the day passed to MakeLetters.
        QCOMPARE(fx->file.Column(QStringLiteral("SELECT \"ID_Clana\" || ':' || \"Broj\" || ':' || \"ID_Reversa\" || '/' || \"ID_Naslova\" "
                                                "|| ':' || \"Datum\" FROM \"Opomena\" ORDER BY \"ID\"")),
                 (QStringList{"1:1:1/10:2026-02-01", "3:1:3/14:2026-03-10", "3:1:3/11:2026-03-10", "1:2:1/10:2026-03-10"}));
    }

    // Each letter sent counts: the next is the second, then the third.
    void numbering() {
        const desk::Library library = desk::Library::Read(session());
        QTemporaryDir dir;
        for (const char* expected : {"prva opomena", "druga opomena", "treća opomena"}) {
            // The {2} limits the letters to member 2, Ana, who has no earlier reminder and a
            // single late item. The letter must be made again in each pass, since its number comes
            // from the rows the previous pass recorded.
            const std::vector<desk::Letter> letters = desk::MakeLetters(session(), testing::kReportsToday, {}, {2});
            QCOMPARE(letters.size(), size_t(1));
            // Each pass needs its own file name, because a PDF that already exists is refused.
            const QString pdf = dir.filePath(QString::fromUtf8(expected) + QStringLiteral(".pdf"));
            desk::SendLettersToPdf(session(), library, letters, pdf, false, false);
            QVERIFY2(testing::PdfText(pdf).contains(QString::fromUtf8(expected)), expected);
        }
    }

    // One file per member, named by card and name.
    void perMember() {
        QTemporaryDir dir;
        const auto letters = desk::MakeLetters(session(), testing::kReportsToday, {});
        // With the first flag true the path is a folder, and the returned files follow the order
        // of the letters: Đorđe's is files[0], Ana's files[2].
        const QStringList files = desk::SendLettersToPdf(session(), desk::Library::Read(session()), letters, dir.path(), true, false);
        QCOMPARE(files.size(), 3);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
        QVERIFY2(files[0].endsWith(QString::fromUtf8("/Opomena-K-0003-Đorđe_Čačić.pdf")), qPrintable(files[0]));
        for (const QString& f : files) QCOMPARE(testing::PdfPages(f), 1);
        QVERIFY(testing::PdfText(files[2]).contains(QString::fromUtf8("Ana Šarić")));
        // One row from the fixture and one for each of the four overdue items, though only three
        // files were written.
        QCOMPARE(sent(), 1 + 4);
    }

    // A PDF that cannot be written or a printer that refuses: said, nothing recorded, no file left.
    void failures_data() {
        QTest::addColumn<QString>("where");  // pdf, folder, printer
        QTest::addColumn<QString>("path");   // inside the test's folder
        QTest::addColumn<bool>("made");      // a file there already
        QTest::addColumn<QString>("message");
        QTest::newRow("no such folder") << "pdf" << "nema/opomene.pdf" << false << "ne može napisati";
        QTest::newRow("a folder in its place") << "pdf" << "fascikla" << false << "već postoji";
        QTest::newRow("a file there") << "pdf" << "opomene.pdf" << true << "već postoji";
        QTest::newRow("per member into no folder") << "folder" << "nema" << false << "ne postoji";
        // Here the path names the file made beforehand, and the letters go to the folder around
        // it. Ana's letter is the last of three, so the check also covers the two members before
        // her: no file of theirs may remain.
        QTest::newRow("per member over a letter") << "folder" << "Opomena-K-0002-Ana_Šarić.pdf" << true << "već postoji";
        QTest::newRow("a printer that refuses") << "printer" << "nema/stampac.pdf" << false << "nije prihvatio";
    }
    void failures() {
        QFETCH(QString, where);
        QFETCH(QString, path);
        QFETCH(bool, made);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Made for every row, so the listing taken before the attempt includes it.
        QDir(dir.path()).mkdir(QStringLiteral("fascikla"));
        const QString target = dir.filePath(path);
        if (made) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const auto letters = desk::MakeLetters(session(), testing::kReportsToday, {});
        const desk::Library library = desk::Library::Read(session());
        const QString error = testing::ErrorOf([&] {
            if (where == QLatin1String("printer")) {
                // A printer that writes to a PDF in a folder that does not exist cannot start its
                // job, which stands in for a device that refuses.
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(target);
                desk::SendLettersToPrinter(session(), library, letters, printer);
            } else {
                // For "folder" rows the target is the test's own folder if a file was made in it,
                // else the missing folder named by the path. For "pdf" rows it is the file itself.
                desk::SendLettersToPdf(session(), library, letters, where == QLatin1String("folder") ? dir.path() + QLatin1Char('/') + (made ? QString() : path) : target,
                                       where == QLatin1String("folder"), false);
            }
        });
        QVERIFY2(error.contains(message), qPrintable(error));
        // Still only the fixture's row: a failed send must not raise the number of the next
        // reminder.
        QCOMPARE(sent(), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        if (made) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("kept"));
        }
    }

    // The printer's way: a print that succeeds records the letters.
    void printed() {
        // Printing into a PDF needs no real printer and lets the pages be counted: three letters,
        // a page each.
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("stampa.pdf")));
        desk::SendLettersToPrinter(session(), desk::Library::Read(session()), desk::MakeLetters(session(), testing::kReportsToday, {}), printer);
        QCOMPARE(testing::PdfPages(printer.outputFileName()), 3);
        QCOMPARE(sent(), 5);
    }

    void command_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("recorded");  // rows of "Opomena" after it
        QTest::newRow("written") << QStringList{"--pdf", "opomene.pdf"} << 0 << "Opomena: 3 (4 primeraka, 3 strana)" << 5;
        // Only Đorđe's item at 115 days passes the limit of 60. Petar's is 54 days late and
        // Đorđe's other item 1 day, so one letter with one item adds one row to the fixture's.
        QTest::newRow("late two months") << QStringList{"--days=60", "--pdf", "opomene.pdf"} << 0 << "Opomena: 1 (1 primeraka" << 2;
        // Nothing is 200 days late. That counts as success with exit code 0, but no PDF is written
        // and no row added.
        QTest::newRow("nobody that late") << QStringList{"--days", "200", "--pdf", "opomene.pdf"} << 0 << "nijedna opomena" << 1;
        QTest::newRow("over an existing PDF") << QStringList{"--pdf", "postoji.pdf"} << 1 << "već postoji" << 1;
        QTest::newRow("into no folder") << QStringList{"--pdf", "nema/o.pdf"} << 1 << "ne može napisati" << 1;
        QTest::newRow("no PDF named") << QStringList{} << 2 << "upotreba" << 1;
        QTest::newRow("csv is no option here") << QStringList{"--csv", "--pdf", "o.pdf"} << 2 << "nepoznata opcija" << 1;
    }
    void command() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        QFETCH(int, recorded);
        // On a server the tool is told the database by its connection string, given as the last
        // argument.
        if (fx->file.Server()) args << fx->file.Server()->ConnInfo();
        QFile existing(fx->file.Folder() + QStringLiteral("/postoji.pdf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        const Tool tool = runTool(QStringList{QStringLiteral("letters")} + args);
        QVERIFY2(tool.exitCode == exitCode, qPrintable(tool.out));
        QVERIFY2(tool.out.contains(shown), qPrintable(tool.out));
        QCOMPARE(sent(), recorded);
        const QString pdf = fx->file.Folder() + QStringLiteral("/opomene.pdf");
        // Exit code 0 alone is not enough, since a run with nobody that late succeeds without a
        // file; a row added to the fixture's one shows that letters were made.
        QCOMPARE(QFileInfo::exists(pdf), exitCode == 0 && recorded > 1);
        // Đorđe is in every run that records something, as his 115 days pass the 60-day limit too.
        if (recorded > 1) QVERIFY(testing::PdfText(pdf).contains(QString::fromUtf8("Đorđe Čačić")));
    }

    // A plain Desk is never put through db::desk::Upgrade, and MakeLetters must then say that the
    // database has no due dates instead of returning an empty list. The connection is opened here
    // because ReportsDesk otherwise does that in its constructor.
    void noDueDates() {
        fx.reset();
        fx = std::make_unique<testing::Desk>();
        fx->conn.Open();
        const QString error = testing::ErrorOf([&] { desk::MakeLetters(session(), testing::kReportsToday, {}); });
        QVERIFY2(error.contains(QLatin1String("nema rokove")), qPrintable(error));
    }
};

// Laying out and printing the letters needs an application with GUI support, so the guiless main
// would not do.
QTEST_MAIN(TestLetters)
#include "test_letters.moc"
