// The desk window's additions to a database: only what is missing is added, all of it
// or nothing, a copy of the file kept first; foreign columns used or refused by name.
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "import/Importer.h"
#include "tests/DeskFixture.h"
#include "tests/LinkedTables.h"
#include "tests/ServerSupport.h"
#include "tests/TestSupport.h"
#include "tests/TextWatch.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>

using testing::TempDatabase;

namespace {

// A desk's connection to the fixture database.
struct Desk {
    db::Connection conn;
    Desk() {
        conn.SetConnectionString(testing::kConnectionString);
        // Nobody is there to answer a login prompt during a test run, so it is turned off before
        // Open.
        conn.SetLoginPrompt(false);
        conn.Open();
    }
    db::engine::Session& s() { return conn.Handle(); }
};

// A file that cannot be opened reads as empty bytes, just as an empty file does; a test that must
// tell the two apart asks QFile::exists as well.
QByteArray read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// The file's header bookkeeping that any write (the copy's too) moves on: the change
// counter, the schema cookie and the version-valid-for number.
QByteArray withoutBookkeeping(QByteArray bytes) {
    // Each field is four bytes, so 24 to 27, 40 to 43 and 92 to 95 become zero and everything
    // behind them keeps its place. A field that lies beyond the end of a short file is skipped.
    for (const int at : {24, 40, 92})
        if (bytes.size() >= at + 4) bytes.replace(at, 4, QByteArray(4, '\0'));
    return bytes;
}

// What one run of the tool left behind. The code starts at -1, which is neither the 0 of a success
// nor the 1 of a reported failure that the tests expect.
struct Run {
    int code = -1;
    QString out, err;
};

// Runs the database tool as a separate process and collects its exit code and both outputs, read
// as UTF-8 because its messages carry Serbian letters. A fileSizeLimit of 0 means no limit.
Run tool(const QStringList& args, qint64 fileSizeLimit = 0) {
    QProcess p;
    if (fileSizeLimit > 0)
        // A full disk, as far as the tool can tell: no file of it grows past the limit.
        p.setChildProcessModifier([fileSizeLimit] {
            // Growing a file past the limit raises SIGXFSZ, which by default ends the process.
            // Ignored here, and still ignored after exec, it lets the write fail with an error
            // that the tool has to handle itself.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are equal, so the tool cannot raise its own. It is set in the
            // child between fork and exec and leaves the test process alone; it holds for each
            // file, not for their sum.
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    p.start(QStringLiteral(PROJEKAT_DB_TOOL), args);
    if (!p.waitForFinished(120000)) p.kill();
    // A crash has no exit code of its own and is given as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// Qt Test runs the private slots in the order declared, calls init before each, and runs
// foreignColumns once per row of foreignColumns_data. The tests build their own databases and
// share only texts_, so apart from the last slot they do not depend on one another.
class TestDeskSchema : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    // Tools started by a test inherit this environment, so a server set outside must not reach
    // them or the code called directly.
    void init() { qunsetenv("PROJEKAT_SERVER"); }
    void addsWhatIsMissingOnce();
    void foreignColumns_data();
    void foreignColumns();
    void upgradedByAnotherDeskMeanwhile();
    void copyKeptBesideTheFile();
    void noCopyNoUpgrade();
    void accessFileBroughtOverThenUpgraded();
    void toolUpgradesFileAndServer();
    void toolOnFullDiskChangesNothing();
    void serverCopyCarriesTheAdditions();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

// Follows one database through the whole cycle: Missing lists the gaps, Upgrade fills them and
// returns what it added, and a second Upgrade finds nothing to do.
void TestDeskSchema::addsWhatIsMissingOnce() {
    TempDatabase db(testing::kDeskRows);
    Desk desk;
    // Taken before Upgrade, since afterwards there is nothing left to list; the later comparison
    // also holds Upgrade to the same names in the same order.
    const QStringList missing = db::desk::Missing(desk.s());
    // The return date is there (and on the server the stores' notes and the notices to
    // the desks, made with the tables); the server's own steps have nothing to add on
    // the file.
    const auto serverOnly = testing::OnServer() ? 0 : std::count_if(db::desk::Steps().begin(), db::desk::Steps().end(), [](const auto& step) {
        return step.kind == db::desk::Step::Server;
    });
    // With, say, 20 steps of which 4 are for the server only, a file lacks 20 - 4 - 1 = 15 and a
    // server 20 - 0 - 3 = 17. A new step is counted by itself; a fixture that already has more of
    // the additions needs the 3 or the 1 changed.
    QCOMPARE(missing.size(), static_cast<qsizetype>(db::desk::Steps().size() - serverOnly) - (testing::OnServer() ? 3 : 1));
    QVERIFY(missing.contains(QStringLiteral("kolona Clan.Broj_Karte")));
    QVERIFY(!missing.contains(QStringLiteral("kolona Stavke_Reversa.Datum_Vracanja")));
    QCOMPARE(db::desk::Upgrade(desk.s()), missing);
    QVERIFY(db::desk::Upgraded(desk.s()));
    QVERIFY(db::desk::Upgrade(desk.s()).isEmpty());
    if (testing::OnServer()) {
        // A server upgraded before the stores' notes and the notices: the desk still
        // opens (both have their fallback), and upgrade adds them.
        db.Exec("DROP TABLE \"Projekat_Cuvanja\"");
        // CASCADE takes along whatever depends on the function; a plain DROP would be refused
        // while something does.
        db.Exec("DROP FUNCTION \"Projekat_Promena\"() CASCADE");
        // The two questions differ on purpose: Upgraded is false as soon as these pieces are gone,
        // while ReadyForDesk tolerates their absence.
        QVERIFY(!db::desk::Upgraded(desk.s()));
        QVERIFY(db::desk::ReadyForDesk(desk.s()));
        QCOMPARE(db::desk::Upgrade(desk.s()),
                 QStringList({QStringLiteral("Projekat_Cuvanja na serveru"), QStringLiteral("Projekat_Promena na serveru")}));
    }
    QVERIFY(db::desk::ReadyForDesk(desk.s()));
    // The rows as they were, the new columns empty, the rules' row at its defaults.
    QCOMPARE(db.Column("SELECT Prezime FROM Clan ORDER BY ID"),
             QStringList({QStringLiteral("Petrovic"), QStringLiteral("Anic"), QStringLiteral("Markovic")}));
    // All three loan items must have both columns NULL; a default filled into old rows would lower
    // the count.
    QCOMPARE(db.Exec("SELECT count(*) FROM Stavke_Reversa WHERE Datum_Dospeca IS NULL AND Broj_Produzenja IS NULL"),
             QStringLiteral("3"));
    // Joining with || gives NULL as soon as one part is NULL, so a single default left unset fails
    // the whole comparison.
    QCOMPARE(db.Exec("SELECT Rok_Pozajmice || '/' || Najvise_Knjiga || '/' || Najvise_Produzenja || '/' || "
                     "Clanarina_Meseci || '/' || Neradni_Dani_Nedelje FROM Pravila"),
             QStringLiteral("14/5/2/12/7"));
}

// Each row changes the fixture with the SQL in "before" and then expects one of two outcomes: with
// an empty refusal the upgrade succeeds and "after" answers "ok"; otherwise the error must contain
// the refusal text, and "after" stays empty.
void TestDeskSchema::foreignColumns_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("fileOnly");
    QTest::addColumn<QString>("refusal");  // empty: upgraded
    QTest::addColumn<QString>("after");    // a query whose answer is "ok" once upgraded
    // The CASE has no ELSE, so a number that was changed or emptied gives NULL instead of "ok".
    QTest::newRow("a library's own phone column is used") << QStringLiteral(
        "ALTER TABLE Clan ADD COLUMN Telefon TEXT; UPDATE Clan SET Telefon = '011 123' WHERE ID = 1;")
                                                          << false << QString()
                                                          << QStringLiteral("SELECT CASE WHEN Telefon = '011 123' THEN 'ok' END FROM Clan WHERE ID = 1");
    QTest::newRow("a phone column of numbers is refused")
        << QStringLiteral("ALTER TABLE Clan ADD COLUMN Telefon INTEGER;") << false << QStringLiteral("Clan.Telefon") << QString();
    QTest::newRow("a blocked flag of text is refused")
        << QStringLiteral("ALTER TABLE Clan ADD COLUMN Blokiran TEXT;") << false << QStringLiteral("Clan.Blokiran") << QString();
    // The UPDATE has no WHERE: all three members get card 7, which card numbers that must be
    // unique cannot allow. Only the table is expected in the message, not the column.
    QTest::newRow("a card number given twice is refused")
        << QStringLiteral("ALTER TABLE Clan ADD COLUMN Broj_Karte TEXT; UPDATE Clan SET Broj_Karte = '7';") << false
        << QStringLiteral("Clan") << QString();
    // Kolicina is NOT NULL without a default, so an insert that does not name it would fail. The
    // table is empty here: the refusal rests on the definition, not on rows.
    QTest::newRow("a required column the desk leaves empty is refused")
        << QStringLiteral("DROP TABLE Stavke_Reversa; CREATE TABLE Stavke_Reversa (ID_Reversa INTEGER NOT NULL, "
                          "ID_Naslova INTEGER NOT NULL, Kolicina INTEGER NOT NULL, Datum_Vracanja DATE);")
        << false << QStringLiteral("Stavke_Reversa.Kolicina") << QString();
    // The insert leaves ID out, and SQLite numbers an INTEGER PRIMARY KEY itself; hence file only.
    // The missing return date must be added as NULL while Vraceno keeps its 0.
    QTest::newRow("items with a key of their own and no return date")
        << QStringLiteral("DROP TABLE Stavke_Reversa; CREATE TABLE Stavke_Reversa (ID INTEGER PRIMARY KEY, "
                          "ID_Reversa INTEGER NOT NULL, ID_Naslova INTEGER NOT NULL, Vraceno INTEGER DEFAULT 0);"
                          "INSERT INTO Stavke_Reversa (ID_Reversa, ID_Naslova) VALUES (1, 10);")
        << true << QString()
        << QStringLiteral("SELECT CASE WHEN Datum_Vracanja IS NULL AND Vraceno = 0 THEN 'ok' END FROM Stavke_Reversa");
}

void TestDeskSchema::foreignColumns() {
    QFETCH(QString, before);
    QFETCH(bool, fileOnly);
    QFETCH(QString, refusal);
    QFETCH(QString, after);
    if (fileOnly) FILE_ONLY("a key the engine assigns is written the file's way");
    // The row's SQL runs after the desk's rows are in, so its UPDATEs find members to change.
    TempDatabase db(testing::kDeskRows + before);
    Desk desk;
    const QStringList missing = db::desk::Missing(desk.s());
    // The error's text, or an empty string when Upgrade went through.
    const QString error = testing::ErrorOf([&] { db::desk::Upgrade(desk.s()); });
    if (refusal.isEmpty()) {
        QCOMPARE(error, QString());
        QVERIFY(db::desk::Upgraded(desk.s()));
        QCOMPARE(db.Exec(after), QStringLiteral("ok"));
    } else {
        // Letter case is ignored because a server may give an unquoted name back in lower case.
        QVERIFY2(error.contains(refusal, Qt::CaseInsensitive), qPrintable(error));
        // Never half-upgraded: all that was missing still is, and Check says the same.
        QCOMPARE(db::desk::Missing(desk.s()), missing);
        // An error about an index is exempt: Check is not required to foresee it.
        if (!error.contains(QLatin1String("indeks")))
            QVERIFY(testing::ErrorOf([&] { db::desk::Check(desk.s()); }).contains(refusal, Qt::CaseInsensitive));
    }
}

void TestDeskSchema::upgradedByAnotherDeskMeanwhile() {
    TempDatabase db(testing::kDeskRows);
    Desk mine;
    // The first desk has looked at the old schema before the other one changes it, so its Upgrade
    // must look again and not trust what it saw here.
    QVERIFY(!db::desk::Missing(mine.s()).isEmpty());
    {
        // The inner scope ends the other desk's connection before the first desk goes on.
        Desk other;
        db::desk::Upgrade(other.s());
    }
    QCOMPARE(db::desk::Upgrade(mine.s()), QStringList());
    QVERIFY(db::desk::Upgraded(mine.s()));
}

void TestDeskSchema::copyKeptBesideTheFile() {
    FILE_ONLY("a copy of the file");
    TempDatabase db(testing::kDeskRows);
    const QByteArray before = read(db.FilePath());
    Desk desk;
    // Asking for the name creates nothing: BackUp on the next line still gets the same one.
    QCOMPARE(db::desk::BackUpName(desk.s()), db.Folder() + QStringLiteral("/Projekat.pre-pult.mdb"));
    const QString copy = db::desk::BackUp(desk.s());
    QCOMPARE(copy, db.Folder() + QStringLiteral("/Projekat.pre-pult.mdb"));
    // The user is told the name the copy will have, not one already taken.
    QCOMPARE(db::desk::BackUpName(desk.s()), db.Folder() + QStringLiteral("/Projekat.pre-pult-2.mdb"));
    db::desk::Upgrade(desk.s());
    QCOMPARE(withoutBookkeeping(read(copy)), withoutBookkeeping(before));
    // A second copy never goes over the first.
    const QString second = db::desk::BackUp(desk.s());
    QCOMPARE(second, db.Folder() + QStringLiteral("/Projekat.pre-pult-2.mdb"));
    QCOMPARE(withoutBookkeeping(read(copy)), withoutBookkeeping(before));
    // The second copy was taken after the upgrade, so it must hold the additions that the first
    // lacks.
    QVERIFY(read(second) != read(copy));
}

void TestDeskSchema::noCopyNoUpgrade() {
    FILE_ONLY("a file's folder");
    TempDatabase db(testing::kDeskRows);
    Desk desk;
    // Without the write right no new file can be made in the folder, though the database in it can
    // still be read.
    QFile::setPermissions(db.Folder(), QFile::ReadOwner | QFile::ExeOwner);
    const QString error = testing::ErrorOf([&] { db::desk::BackUp(desk.s()); });
    // Given back before any check, because a failing check returns at once and would leave a
    // folder that cannot be cleaned up.
    QFile::setPermissions(db.Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (error.isEmpty()) QSKIP("the folder is writable whatever its rights (run as root)");
    QVERIFY2(error.contains(QLatin1String("Projekat.pre-pult.mdb")), qPrintable(error));
    QVERIFY(!QFile::exists(db.Folder() + QStringLiteral("/Projekat.pre-pult.mdb")));
    QVERIFY(!db::desk::Upgraded(desk.s()));
}

void TestDeskSchema::accessFileBroughtOverThenUpgraded() {
    FILE_ONLY("an old file brought over into a desk file");
    // The environment variable wins over the path compiled in.
    const QString old = qEnvironmentVariable("PROJEKAT_JET_FIXTURES", QStringLiteral(PROJEKAT_JET_FIXTURES)) +
                        QStringLiteral("/desk-jet4.mdb");
    if (!QFile::exists(old)) QSKIP(qPrintable(QStringLiteral("the Jet/ACE test files are not at %1").arg(old)));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Projekat.mdb"));
    imp::ImportFile(old, target, imp::Options());
    auto session = sqlite::Connect(target, 5000);
    QVERIFY(db::desk::Missing(*session).contains(QStringLiteral("kolona Clan.Broj_Karte")));
    // Its own phone column and return dates are taken as they are.
    QVERIFY(!db::desk::Missing(*session).contains(QStringLiteral("kolona Clan.Telefon")));
    db::desk::BackUp(*session);
    db::desk::Upgrade(*session);
    QVERIFY(db::desk::Upgraded(*session));
    auto st = session->Prepare("SELECT count(*) FROM \"Clan\" WHERE \"Telefon\" IS NOT NULL");
    QVERIFY(st->Step());
    // The old file's phone numbers must survive the upgrade; a column made anew would count 0.
    QVERIFY(st->Column(0).i > 0);
}

void TestDeskSchema::toolUpgradesFileAndServer() {
    TempDatabase db(testing::kDeskRows);
    // The same command takes a server's connection string or a file's path.
    const QString target = testing::OnServer() ? db.Server()->ConnInfo() : db.FilePath();
    const Run first = tool({QStringLiteral("upgrade"), target});
    QVERIFY2(first.code == 0, qPrintable(first.err));
    QVERIFY(first.out.contains(QLatin1String("Clan.Broj_Karte")));
    QCOMPARE(first.out.contains(QLatin1String("pre-pult")), !testing::OnServer());
    const Run second = tool({QStringLiteral("upgrade"), target});
    QCOMPARE(second.code, 0);
    QVERIFY(second.out.contains(QStringLiteral("ništa nije promenjeno")));
    // With nothing to add, the second run must not make another copy either.
    if (!testing::OnServer()) QVERIFY(!QFile::exists(db.Folder() + QStringLiteral("/Projekat.pre-pult-2.mdb")));
    // Two runs, still one row of rules: the defaults are not inserted again.
    QCOMPARE(db.Exec("SELECT count(*) FROM Pravila"), QStringLiteral("1"));
}

void TestDeskSchema::toolOnFullDiskChangesNothing() {
    FILE_ONLY("a file's disk");
    // Enough rows that the copy needs pages beyond the limit.
    TempDatabase db(testing::kDeskRows +
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                   "INSERT INTO Clan (ID, Ime, Prezime, Adresa) SELECT i, 'Ime ' || i, 'Prezime ' || i, "
                                   "'Adresa neka duga ' || i FROM n;"));
    // The fixture now has 2901 more members, numbered 100 to 3000.
    const QByteArray before = read(db.FilePath());
    // The copy needs as many bytes as the database, so a limit of half its size stops it midway.
    const Run run = tool({QStringLiteral("upgrade"), db.FilePath()}, before.size() / 2);
    // Exactly 1: the tool noticed the failed write and reported it, where a crash would give -1.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QLatin1String("Baza nije dopunjena")), qPrintable(run.err));
    QVERIFY(!QFile::exists(db.Folder() + QStringLiteral("/Projekat.pre-pult.mdb")));
    // Compared byte for byte, header included: not even the change counter may have moved.
    QCOMPARE(read(db.FilePath()), before);
}

void TestDeskSchema::serverCopyCarriesTheAdditions() {
    FILE_ONLY("a file copied to a server");
    if (testing::TestServer().isEmpty()) QSKIP("no test server (PROJEKAT_TEST_SERVER)");
    TempDatabase db(testing::kDeskRows);
    {
        // The desk is gone before the rows below are changed through the fixture's own connection.
        Desk desk;
        db::desk::Upgrade(desk.s());
    }
    // Puts a value into each kind of addition, new columns, rules and closed days, so that one
    // left out of the copy shows below.
    db.Exec("UPDATE Clan SET Broj_Karte = 'K-1', Clan_Do = '2027-05-01' WHERE ID = 1;"
            "UPDATE Pravila SET Rok_Pozajmice = 21; INSERT INTO Neradni_Dani VALUES ('2027-01-07', 'Božić');"
            "UPDATE Stavke_Reversa SET Datum_Dospeca = '2024-03-19', Broj_Produzenja = 1 WHERE ID_Naslova = 10;");
    testing::ServerDatabase server(QString(), false);
    const Run run = tool({QStringLiteral("copy"), db.FilePath(), server.ConnInfo()});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(server.Exec("SELECT Broj_Karte || ' ' || Clan_Do FROM Clan WHERE ID = 1"), QStringLiteral("K-1 2027-05-01"));
    QCOMPARE(server.Exec("SELECT Rok_Pozajmice FROM Pravila"), QStringLiteral("21"));
    QCOMPARE(server.Exec("SELECT Opis FROM Neradni_Dani"), QStringLiteral("Božić"));
    QCOMPARE(server.Exec("SELECT Datum_Dospeca || ' ' || Broj_Produzenja FROM Stavke_Reversa WHERE ID_Naslova = 10"),
             QStringLiteral("2024-03-19 1"));
    // The text compared above would look the same from a text column; this asks for the type
    // itself.
    QCOMPARE(server.Exec("SELECT data_type FROM information_schema.columns WHERE column_name = 'Clan_Do'"),
             QStringLiteral("date"));
    // A file without them, copied into tables made before: the server is left as it was.
    testing::TempDatabase plain(testing::kDeskRows);
    testing::ServerDatabase before;
    const Run second = tool({QStringLiteral("copy"), plain.FilePath(), before.ConnInfo()});
    QVERIFY2(second.code == 0, qPrintable(second.err));
    // Asked of the catalog, since selecting a column that is not there would be an error instead
    // of an answer.
    QCOMPARE(before.Exec("SELECT count(*) FROM information_schema.columns WHERE column_name = 'Broj_Karte'"),
             QStringLiteral("0"));
}

// The guiless main makes a QCoreApplication, so the tests need no display. The .moc include after
// it is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDeskSchema)
#include "test_desk_schema.moc"
