// The connection: its string, when it connects, and the files it refuses to open.
#include "database/engine/Engine.h"
#include "tests/DeskFixture.h"
#include "tests/TextWatch.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using db::DataSetState;
using testing::Desk;

// Checks a db::Connection mostly through the tables that use it, and then the prepared statements
// it keeps. Most tests build their own Desk, open a table or the connection, and compare state,
// error text or file contents afterwards, so they don't rely on rows left by another test. A slot
// ending in _data fills the rows that Qt Test feeds, one at a time, to the slot of the same name.
// The statement tests go below the tables and use the engine session from Handle(), after Open().
// Slots run in the order declared, and texts_ lives through the whole run, so new tests belong
// above the last slot.
class TestDatabaseConnection : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    void connectionStringKeepsOrderAndEmptyValues();
    void stringNamingNoUsableFileIsRefused_data();
    void stringNamingNoUsableFileIsRefused();
    void connectsAtFirstOpenAndStaysConnected();
    void unusableFileFailsClearlyAndWritesNothing_data();
    void unusableFileFailsClearlyAndWritesNothing();
    void failedConnectIsRetriedAtNextOpen();
    void missingTableOrFieldFailsTheOpen();
    void foreignKeysAreEnforced();
    void quotedNameOfAMissingColumnFails();
    void keptStatementInUseSurvivesAFullCache();
    void nestedUsesOfOneTextKeepTheirPlace();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

void TestDatabaseConnection::connectionStringKeepsOrderAndEmptyValues() {
    db::Connection c;
    // The awkward cases in one string: an empty value with quotes and one without, a semicolon
    // inside quotes, and a semicolon at the very end.
    c.SetConnectionString(
        "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=Projekat.mdb;Mode=Share Deny None;"
        "Extended Properties=;Jet OLEDB:Engine Type=5;Jet OLEDB:SFP=False;Odd=\"a;b\"");
    QStringList keys;
    for (const auto& [k, v] : c.ConnectionParams()) keys << k + "|" + v;
    // The list holds values as written, quotes included, except that a bare empty value gains
    // quotes. The semicolon inside Odd does not split it, and the final one adds no tenth pair.
    QCOMPARE(keys, (QStringList{"Provider|Microsoft.Jet.OLEDB.4.0", "Password|\"\"", "User ID|Admin",
                                "Data Source|Projekat.mdb", "Mode|Share Deny None", "Extended Properties|\"\"",
                                "Jet OLEDB:Engine Type|5", "Jet OLEDB:SFP|False", "Odd|\"a;b\""}));
    // Param() finds a key whatever its case and returns the value without its quotes, unlike the
    // list above.
    QCOMPARE(c.Param("data source"), QStringLiteral("Projekat.mdb"));
    // QString() equals any empty string, so this check cannot tell an empty value from a missing
    // key.
    QCOMPARE(c.Param("Password"), QString());
    QCOMPARE(c.Param("Odd"), QStringLiteral("a;b"));
    // The string is rebuilt from the pairs: the trailing semicolon is gone and Extended Properties
    // has its quotes.
    QCOMPARE(c.ConnectionString(),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=Projekat.mdb;"
                            "Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:SFP=False;"
                            "Odd=\"a;b\""));
}

void TestDatabaseConnection::stringNamingNoUsableFileIsRefused_data() {
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("message");
    QTest::newRow("another provider") << "Provider=MSDASQL;Data Source=Projekat.mdb"
                                      << "Dobavljač podataka \"MSDASQL\" ne postoji: baza se otvara samo preko dobavljača "
                                         "Microsoft.Jet.OLEDB, Microsoft.ACE.OLEDB ili SQLite.";
    // The provider is an accepted one, so only the empty data source can cause the refusal.
    QTest::newRow("no data source") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                    << "Niska za vezu ne navodi izvor podataka (Data Source).";
}

void TestDatabaseConnection::stringNamingNoUsableFileIsRefused() {
    FILE_ONLY("a desk on a server takes its server, whatever the data source");
    QFETCH(QString, string);
    QFETCH(QString, message);
    Desk d;
    d.conn.SetConnectionString(string);
    QCOMPARE(testing::ErrorOf([&] { d.reversi.Open(); }), message);
    QVERIFY(!d.conn.Connected());
    QVERIFY(!d.reversi.Active());
}

void TestDatabaseConnection::connectsAtFirstOpenAndStaysConnected() {
    Desk d;
    QVERIFY(!d.conn.Connected());
    d.OpenAll();
    QVERIFY(d.conn.Connected());
    if (!testing::OnServer()) QCOMPARE(d.conn.FilePath(), QFileInfo(d.file.FilePath()).absoluteFilePath());
    d.reversi.Close();
    d.clanovi.Close();
    d.stavke.Close();
    d.naslovi.Close();
    QVERIFY(d.conn.Connected());
    // An idle open table holds no lock, also after storing and deleting through kept
    // statements: another program can take the file for itself at once.
    d.reversi.Open();
    d.reversi.Append();
    d.reversi.Post();
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("1.1.2024");
    d.reversi.Post();
    d.reversi.Delete();
    // Both forms need the tables free of conflicting locks, so a transaction left open by the
    // table could make them fail. NOWAIT makes the server report that at once instead of waiting.
    d.file.Exec(testing::OnServer()
                    ? "BEGIN; LOCK TABLE Revers, Clan IN ACCESS EXCLUSIVE MODE NOWAIT; INSERT INTO Clan VALUES (50, 'X', 'Y', 'Z'); COMMIT;"
                    : "BEGIN EXCLUSIVE; INSERT INTO Clan VALUES (50, 'X', 'Y', 'Z'); COMMIT;");
    d.reversi.Append();
    d.reversi.Post();
    // Three loans at the start, one added, one deleted, one added: 3 + 1 - 1 + 1 = 4.
    QCOMPARE(d.file.Count("Revers"), 4);
}

void TestDatabaseConnection::unusableFileFailsClearlyAndWritesNothing_data() {
    QTest::addColumn<QByteArray>("contents");  // "-" for no file, "/" for a folder
    QTest::addColumn<QString>("message");      // %1: the absolute path
    QByteArray jet(2048, '\0');
    // The replacement is as long as the 15 bytes it covers, so the size stays 2048 and the byte at
    // 0x14, just past the text, can be set separately. In these rows that byte tells Jet 3 (0)
    // from Jet 4 (1).
    jet.replace(4, 15, "Standard Jet DB");
    jet[0x14] = 1;
    QByteArray ace = jet;
    ace.replace(4, 15, "Standard ACE DB");
    ace[0x14] = 2;
    // The first 16 bytes are a correct SQLite signature, the other 84 of the 100-byte header are
    // garbage. A check of the signature alone would accept this file.
    QByteArray damaged = QByteArray("SQLite format 3") + '\0' + QByteArray(84, '\xff') + QByteArray(4000, 'x');
    QTest::newRow("missing") << QByteArray("-") << "Datoteka '%1' nije pronađena.";
    QTest::newRow("empty") << QByteArray() << "Datoteka '%1' je prazna: nije baza podataka.";
    QTest::newRow("text") << QByteArray("Ovo nije baza.\n") << "Datoteka '%1' nije baza podataka.";
    QTest::newRow("Jet 4") << jet
                           << "Datoteka '%1' je baza starijeg Jet formata (Jet 4, Microsoft Access 2000-2003); "
                              "ovaj program ne može da je otvori.";
    QByteArray jet3 = jet;
    jet3[0x14] = 0;
    QTest::newRow("Jet 3") << jet3
                           << "Datoteka '%1' je baza starijeg Jet formata (Jet 3, Microsoft Access 97); "
                              "ovaj program ne može da je otvori.";
    QTest::newRow("ACE") << ace << "Datoteka '%1' je baza Access formata (ACCDB); ovaj program ne može da je otvori.";
    QTest::newRow("folder") << QByteArray("/") << "Datoteka '%1' ne može da se pročita.";
    QTest::newRow("damaged SQLite header") << damaged << "Datoteka '%1' nije baza podataka.";
}

void TestDatabaseConnection::unusableFileFailsClearlyAndWritesNothing() {
    FILE_ONLY("what the file holds");
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    Desk d;
    const QString path = QDir(d.file.Folder()).absoluteFilePath("Projekat.mdb");
    // The name must be free: the "-" case needs no file there, and mkdir fails if one exists.
    QFile::remove(path);
    if (contents == "/") {
        QDir(d.file.Folder()).mkdir("Projekat.mdb");
    } else if (contents != "-") {
        // The block ends the life of f, which flushes and closes it before the table reads the
        // file.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    // Hidden entries count too, so a journal left behind, or a database created in place of the
    // missing file, shows up as a difference.
    const QStringList before = QDir(d.file.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    try {
        d.reversi.Open();
        QFAIL("the open succeeded");
    } catch (const db::Error& e) {
        QCOMPARE(e.message(), message.arg(path));
    }
    QCOMPARE(d.reversi.State(), DataSetState::Inactive);
    QVERIFY(!d.conn.Connected());
    QCOMPARE(QDir(d.file.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (contents != "-" && contents != "/") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contents);
    }
}

void TestDatabaseConnection::failedConnectIsRetriedAtNextOpen() {
    FILE_ONLY("a file renamed away and back");
    Desk d;
    const QString path = d.file.FilePath();
    QVERIFY(QFile::rename(path, path + ".x"));
    QVERIFY_THROWS_EXCEPTION(db::Error, d.reversi.Open());
    // The failed attempt must not leave the connection half open, or the next Open() would not try
    // the file again.
    QVERIFY(!d.conn.Connected());
    QVERIFY(QFile::rename(path + ".x", path));
    d.reversi.Open();
    QVERIFY(d.conn.Connected());
    QCOMPARE(d.reversi.RecordCount(), 3);
}

void TestDatabaseConnection::missingTableOrFieldFailsTheOpen() {
    Desk d;
    db::TableDataset t;
    t.SetConnection(&d.conn);
    t.SetTableName("Nema");
    try {
        t.Open();
        QFAIL("the open succeeded");
    } catch (const db::Error& e) {
        // This test also runs on a server, so the same wording is expected there.
        QCOMPARE(e.message(), QStringLiteral("no such table: Nema"));
    }
    QVERIFY(!t.Active());
    d.reversi.Open();
    t.SetTableName("Clan");
    // Clan has the field ID; it is the master, Revers, that lacks "Nema".
    Desk::link(t, d.dsReversi, "ID", "Nema");
    QVERIFY_THROWS_EXCEPTION(db::Error, t.Open());
    QVERIFY(!t.Active());
    // A failed open must also take back the fields it may already have built.
    QCOMPARE(t.FieldCount(), 0);
    // Settings cannot change while open.
    QVERIFY_THROWS_EXCEPTION(db::Error, d.reversi.SetTableName("Clan"));
    // Nor does the master open again while a table linked to it names a field it lacks.
    d.reversi.Close();
    // t is closed by now, but its link to the loans still stands and is checked.
    QCOMPARE(testing::ErrorOf([&] { d.reversi.Open(); }), QStringLiteral("Field 'Nema' not found"));
    QVERIFY(!d.reversi.Active());
}

void TestDatabaseConnection::foreignKeysAreEnforced() {
    Desk d;
    d.reversi.Open();
    d.reversi.Edit();
    // No member has the number 42. SQLite checks foreign keys only on connections that switch this
    // on, so the refusal shows that this one does.
    d.reversi.FieldByName("ID_Clana")->SetValue(42);
    QVERIFY_THROWS_EXCEPTION(db::Error, d.reversi.Post());
    QCOMPARE(d.conn.BusyTimeout(), 5000);
}

// A double-quoted name is a name: on the file it must not turn into a text when the
// column is gone (another program renamed it), or a query answers that text in every row.
void TestDatabaseConnection::quotedNameOfAMissingColumnFails() {
    Desk d;
    d.conn.Open();
    db::engine::Session& db = d.conn.Handle();
    // Preparing and stepping are both inside, so the error may come from either.
    QVERIFY_THROWS_EXCEPTION(db::Error, {
        db::engine::Kept st(db, "SELECT \"Nema\" FROM \"Clan\"");
        st->Step();
    });
    // The counterpart: single quotes still make a text, and a known column still works. A count
    // without grouping gives one row even for an empty table, so Step() must succeed.
    db::engine::Kept known(db, "SELECT count(\"ID\") FROM \"Clan\" WHERE 'x' = 'x'");
    QVERIFY(known->Step());
}

// The connection keeps a bounded set of prepared statements; filling it up while one
// of them is in use must not free that one under its user.
void TestDatabaseConnection::keptStatementInUseSurvivesAFullCache() {
    Desk d;
    d.conn.Open();
    db::engine::Session& db = d.conn.Handle();
    db::engine::Kept held(db, "SELECT 41 + 1");
    // Each number makes a different text, so no round can reuse the statement of an earlier one.
    for (int i = 0; i < 300; ++i) {
        const std::string sql = "SELECT " + std::to_string(i);
        db::engine::Kept other(db, sql);
        QVERIFY(other->Step());
        QCOMPARE(other->Column(0).i, i);
    }
    // The first step of held comes only now, after 300 other statements; a freed or replaced one
    // could not be relied on to give 41 + 1 = 42.
    QVERIFY(held->Step());
    QCOMPARE(held->Column(0).i, 42);
}

// An inner use of a kept text that ends (and resets its statement) must leave an outer
// use of the same text where it was.
void TestDatabaseConnection::nestedUsesOfOneTextKeepTheirPlace() {
    Desk d;
    d.conn.Open();
    db::engine::Session& db = d.conn.Handle();
    const std::string sql = "SELECT \"ID\" FROM \"Revers\" ORDER BY \"ID\"";
    {
        db::engine::Kept outer(db, sql);
        QVERIFY(outer->Step());
        QCOMPARE(outer->Column(0).i, 1);
        {
            db::engine::Kept inner(db, sql);
            QVERIFY(inner->Step());
            // The second step puts the inner use on loan 2 while the outer one is still on loan 1.
            QVERIFY(inner->Step());
            QCOMPARE(inner->Column(0).i, 2);
        }
        QVERIFY(outer->Step());
        // With one shared statement the outer use would read 3 here, or 1 after the inner reset; 2
        // shows that each has its own place.
        QCOMPARE(outer->Column(0).i, 2);
    }
    db::engine::Kept again(db, sql);
    QVERIFY(again->Step());
    // The outer use stopped at 2 without reaching the end, so a statement handed out again without
    // a reset would give 3.
    QCOMPARE(again->Column(0).i, 1);
}

// Runs without a display, since no test needs a window. The .moc include must follow because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDatabaseConnection)
#include "test_database_connection.moc"
