// projekat-db init and copy against a real server: the schema made once, a file's rows
// moved whole or not at all, the counters continued.
#include "database/Connection.h"
#include "desk/Circulation.h"
#include "desk/Letters.h"
#include "desk/Rules.h"
#include "tests/LinkedTables.h"
#include "tests/ServerSupport.h"
#include "tests/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using testing::ServerDatabase;

namespace {

struct Run {
    int code;
    QString out, err;
};

const QString kFixtures = QStringLiteral(PROJEKAT_JET_FIXTURES);

Run tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PROJEKAT_DB_TOOL), args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestServerTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void initMakesTheTablesOnce();
    void initGivesTheDesksOnlyADesksRights();
    void upgradeGivesTheDesksTheirRightsOnWhatItAdds();
    void copyMovesEveryRowAndContinuesCounters();
    void copyIsAllOrNothing_data();
    void copyIsAllOrNothing();
    void orphansAreLeftOutWithWhatNamesThem();
    void accessFileIsBroughtOver_data();
    void accessFileIsBroughtOver();
    void textSizesGoOverWhereTheTextsFit();
    void fileWithoutTheDesksTablesIsRefused_data();
    void fileWithoutTheDesksTablesIsRefused();
    void progressOnlyOnATerminal();
    void wrongUseIsTold();
};

void TestServerTool::initTestCase() {
    if (testing::TestServer().isEmpty() && !testing::OfflinePart()) QSKIP("no test server (PROJEKAT_TEST_SERVER)");
}

void TestServerTool::init() {
    if (testing::TestServer().isEmpty() && qstrcmp(QTest::currentTestFunction(), "wrongUseIsTold") != 0)
        QSKIP("no test server (PROJEKAT_TEST_SERVER)");
}

void TestServerTool::initMakesTheTablesOnce() {
    ServerDatabase server(QString(), false);
    Run r = tool({"init", server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(server.Exec("INSERT INTO Revers (Datum) VALUES ('2024-01-02') RETURNING ID"), QStringLiteral("1"));
    r = tool({"init", server.ConnInfo()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("već ima tabele pulta (Clan, Naslov, Revers, Stavke_Reversa): ništa nije promenjeno")),
             qPrintable(r.err));
    QCOMPARE(server.Count("Revers"), 1);
}

// The desks' group gets a desk's work: a loan's key and who issued it stay the server's.
void TestServerTool::initGivesTheDesksOnlyADesksRights() {
    ServerDatabase server(QString(), false);
    const QString role = server.Name() + QStringLiteral("_desks");
    server.Exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    const Run r = tool({"init", "--desk", role, server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString rights = server.Exec(QStringLiteral(
        "SELECT string_agg(t || '.' || c || ' ' || p || '=' || has_column_privilege('%1', format('%I', t), c, p), ',' ORDER BY t, c, p) "
        "FROM (VALUES ('Revers', 'ID_Clana'), ('Revers', 'ID'), ('Revers', 'Izdao'), ('Stavke_Reversa', 'ID_Naslova')) v(t, c), "
        "unnest(ARRAY['INSERT', 'UPDATE']) p").arg(role));
    QCOMPARE(rights, QStringLiteral("Revers.ID INSERT=false,Revers.ID UPDATE=false,Revers.ID_Clana INSERT=true,"
                                    "Revers.ID_Clana UPDATE=true,Revers.Izdao INSERT=false,Revers.Izdao UPDATE=false,"
                                    "Stavke_Reversa.ID_Naslova INSERT=true,Stavke_Reversa.ID_Naslova UPDATE=true"));
    QCOMPARE(server.Exec(QStringLiteral("SELECT has_table_privilege('%1', '\"Revers\"', 'DELETE')::text || "
                                        "has_table_privilege('%1', '\"Revers\"', 'TRUNCATE')::text || "
                                        "has_table_privilege('%1', '\"Pravila\"', 'UPDATE')::text")
                                 .arg(role)),
             QStringLiteral("truefalsetrue"));
    server.Exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

// A server set up before the desk window, its desks given the loans' rights by hand: after
// "upgrade --desk" a desk login does the desk's day on the added tables and columns.
void TestServerTool::upgradeGivesTheDesksTheirRightsOnWhatItAdds() {
    ServerDatabase server;
    // Made before the desks noted their stores.
    server.Exec("DROP TABLE \"Projekat_Cuvanja\"");
    server.Exec("INSERT INTO Clan (ID, Ime, Prezime) VALUES (1, 'Ana', 'Petrović');"
                "INSERT INTO Naslov (ID, Naziv, Sifra_Naslova) VALUES (10, 'Na Drini ćuprija', 'N10')");
    const QString group = server.Name() + QStringLiteral("_desks");
    const QString login = server.Name() + QStringLiteral("_ana");
    server.Exec(QStringLiteral("CREATE ROLE %1 NOLOGIN; CREATE ROLE %2 LOGIN IN ROLE %1;"
                               "REVOKE ALL ON DATABASE %3 FROM PUBLIC; GRANT CONNECT ON DATABASE %3 TO %1;"
                               "GRANT USAGE ON SCHEMA public TO %1;"
                               "GRANT SELECT, INSERT, UPDATE, DELETE ON Clan, Naslov, Stavke_Reversa TO %1;"
                               "GRANT SELECT, DELETE, INSERT (ID_Clana, Datum), UPDATE (ID_Clana, Datum) ON Revers TO %1")
                    .arg(group, login, server.Name()));
    const Run r = tool({"upgrade", "--desk", group, server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("uloga %1 je dobila prava pulta").arg(group)), qPrintable(r.out));
    QCOMPARE(tool({"upgrade", "--desk", group, "Projekat.mdb"}).code, 2);

    qputenv("PROJEKAT_SERVER", (server.ConnInfo() + QStringLiteral(" user=") + login).toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("PROJEKAT_SERVER"); });
    db::Connection conn;
    conn.SetConnectionString(testing::kConnectionString);
    conn.SetLoginPrompt(false);
    conn.Open();
    desk::Circulation c(conn);
    desk::Rules rules = desk::Rules::Read(conn);
    rules.closedDates.insert(QDate(2026, 12, 25), QStringLiteral("Božić"));
    rules.Write(conn);
    rules = desk::Rules::Read(conn);
    QCOMPARE(rules.closedDates.value(QDate(2026, 12, 25)), QStringLiteral("Božić"));
    desk::Member member = *c.MemberById(1);
    member.card = QStringLiteral("K-1");
    member.phone = QStringLiteral("011 123");
    member.membershipEnd = QDate(2027, 6, 1);
    QCOMPARE(c.SaveMember(member), 1);
    member = *c.MemberByCard(QStringLiteral("K-1"));
    const QDate issued(2026, 11, 2);
    desk::Visit visit{member.id, 0, {}};
    const std::optional<desk::Title> title = c.TitleByCode(QStringLiteral("N10"));
    QVERIFY(title);
    const QDate due = c.Issue(visit, member, *title, std::nullopt, rules, issued);
    QVERIFY(due.isValid());
    const std::vector<desk::Letter> letters = desk::MakeLetters(conn.Handle(), QDate(2027, 1, 4), desk::OverdueFilter{});
    QCOMPARE(letters.size(), size_t(1));
    desk::RecordLetters(conn.Handle(), letters);
    const desk::Returned back = c.Return(QStringLiteral("N10"), QDate(2027, 1, 4));
    c.Undo(back);
    c.ChangeDue(*c.OpenItem(10), QDate(2027, 1, 20));
    const std::vector<desk::Renewal> renewed = c.Renew(member, c.ItemsOut(member.id), rules, QDate(2027, 1, 18));
    QCOMPARE(renewed.size(), size_t(1));
    QVERIFY2(renewed.front().newDue.isValid(), qPrintable(renewed.front().refusal));
    c.Return(QStringLiteral("N10"), QDate(2027, 1, 19));

    QCOMPARE(server.Exec("SELECT r.\"Izdao\" || ' ' || s.\"Datum_Vracanja\" || ' ' || s.\"Broj_Produzenja\" || ' ' || "
                         "(SELECT count(*) FROM \"Opomena\") || ' ' || (SELECT \"Broj_Karte\" FROM \"Clan\" WHERE \"ID\" = 1) "
                         "FROM \"Revers\" r JOIN \"Stavke_Reversa\" s ON s.\"ID_Reversa\" = r.\"ID\""),
             QStringLiteral("%1 2027-01-19 1 1 K-1").arg(login));
    // Its stores can be noted (made by the upgrade, and the group may write them).
    QCOMPARE(server.Exec(QStringLiteral("SELECT bool_and(has_table_privilege('%1', '\"Projekat_Cuvanja\"', p))::text "
                                        "FROM unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) p")
                             .arg(login)),
             QStringLiteral("true"));
    conn.Close();
    server.Exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %2; DROP ROLE %1").arg(group, login));
}

void TestServerTool::copyMovesEveryRowAndContinuesCounters() {
    QTemporaryDir dir;
    const QString file = dir.filePath("desk.mdb");
    // Texts COPY must escape, every script, NULLs; the file's counter of loans past its
    // highest loan (the loans after 41 were deleted).
    testing::CreateDatabase(file, QString::fromUtf8(
        "INSERT INTO Clan VALUES (1,'O''Brien','tab\there','line\nnext'),(7,'back\\slash \\N','Đorđe Ђорђе 李',NULL);"
        "INSERT INTO Naslov VALUES (10,'Na Drini','Andric','A-1'),(11,NULL,NULL,NULL);"
        "INSERT INTO Revers VALUES (40,1,'2024-02-29'),(41,7,'0001-01-01'),(99,NULL,'9999-12-31');"
        "DELETE FROM Revers WHERE ID = 99;"
        "INSERT INTO Stavke_Reversa VALUES (40,10,NULL),(40,11,'2024-03-01'),(41,10,NULL);"));
    ServerDatabase server(QString(), false);
    const Run r = tool({"copy", file, server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("redova po tabeli: Clan 2, Naslov 2, Revers 2, Stavke_Reversa 3.")), qPrintable(r.out));
    QCOMPARE(server.Column("SELECT concat_ws('|', ID, Ime, Prezime, coalesce(Adresa, '<null>')) FROM Clan ORDER BY ID"),
             (QStringList{QStringLiteral("1|O'Brien|tab\there|line\nnext"),
                          QString::fromUtf8("7|back\\slash \\N|Đorđe Ђорђе 李|<null>")}));
    QCOMPARE(server.Column("SELECT concat_ws('|', ID, ID_Clana, Datum) FROM Revers ORDER BY ID"),
             (QStringList{"40|1|2024-02-29", "41|7|0001-01-01"}));
    QCOMPARE(server.Column("SELECT count(*) FROM Stavke_Reversa WHERE Datum_Vracanja IS NULL"), QStringList{"2"});
    // New rows go on past the file's highest ID, and past its last autonumber.
    QCOMPARE(server.Exec("INSERT INTO Revers (Datum) VALUES (NULL) RETURNING ID"), QStringLiteral("100"));
    QCOMPARE(server.Exec("INSERT INTO Clan (Ime) VALUES ('x') RETURNING ID"), QStringLiteral("8"));
    QCOMPARE(server.Exec("INSERT INTO Naslov (Naziv) VALUES ('x') RETURNING ID"), QStringLiteral("12"));
}

void TestServerTool::copyIsAllOrNothing_data() {
    QTest::addColumn<QString>("fileRows");
    QTest::addColumn<QString>("serverRows");  // before the copy; its tables are made first when set
    QTest::addColumn<QString>("message");
    QTest::newRow("rows on the server") << "INSERT INTO Clan VALUES (1,'a','b','c');" << "INSERT INTO Naslov VALUES (5,'x','y','z')"
                                        << "Tabela Naslov na serveru već ima redove";
    QTest::newRow("NUL in a text") << "INSERT INTO Clan VALUES (1,'a','b','c'),(2,'x' || char(0) || 'y',NULL,NULL);" << QString()
                                   << "Tekst u Clan.Ime sadrži znak NUL";
    QTest::newRow("no date") << "INSERT INTO Clan VALUES (1,'a','b','c'); INSERT INTO Revers VALUES (1,1,'5.3.2024');" << QString()
                             << "Vrednost nije ispravan datum";
    QTest::newRow("broken link") << "PRAGMA foreign_keys = OFF; INSERT INTO Revers VALUES (1,9,NULL);" << QString()
                                 << "Redova tabele Revers koji upućuju na Clan.ID koji ne postoji: 1 (prvi: ID_Clana = 9)";
}

void TestServerTool::copyIsAllOrNothing() {
    QFETCH(QString, fileRows);
    QFETCH(QString, serverRows);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath("desk.mdb");
    testing::CreateDatabase(file, fileRows);
    ServerDatabase server(serverRows, !serverRows.isEmpty());
    const Run r = tool({"copy", file, server.ConnInfo()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    if (serverRows.isEmpty()) {
        // Not even the tables stayed.
        QCOMPARE(server.Exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), QStringLiteral("0"));
    } else {
        QCOMPARE(server.Count("Clan"), 0);
        QCOMPARE(server.Count("Naslov"), 1);
    }
}

void TestServerTool::orphansAreLeftOutWithWhatNamesThem() {
    // Loan 1 names a member who is not there; its items go with it, and an item of loan
    // 2 names a missing title.
    QTemporaryDir dir;
    const QString file = dir.filePath("desk.mdb");
    testing::CreateDatabase(file, "PRAGMA foreign_keys = OFF;"
                                  "INSERT INTO Clan VALUES (1,'a','b','c'); INSERT INTO Naslov VALUES (10,'n','a','A-1');"
                                  "INSERT INTO Revers VALUES (1,9,NULL),(2,1,NULL),(3,NULL,NULL);"
                                  "INSERT INTO Stavke_Reversa VALUES (1,10,NULL),(2,10,NULL),(2,77,NULL),(3,10,NULL);");
    ServerDatabase server(QString(), false);
    const Run r = tool({"copy", "--leave-out-orphans", file, server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("redova po tabeli: Clan 1, Naslov 1, Revers 2, Stavke_Reversa 2.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Iz tabele Revers izostavljeno je redova koji upućuju na nepostojeći red: 1.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Iz tabele Stavke_Reversa izostavljeno je redova koji upućuju na nepostojeći red: 2.")), qPrintable(r.out));
    QCOMPARE(server.Column("SELECT ID_Reversa || '/' || ID_Naslova FROM Stavke_Reversa ORDER BY 1"), (QStringList{"2/10", "3/10"}));
    // The loan left out still counts: the next one does not take its number.
    QCOMPARE(server.Exec("INSERT INTO Revers (Datum) VALUES (NULL) RETURNING ID"), QStringLiteral("4"));
}

void TestServerTool::accessFileIsBroughtOver_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 4") << "desk-jet4.mdb";
    QTest::newRow("ACE") << "desk-ace.accdb";
}

void TestServerTool::accessFileIsBroughtOver() {
    QFETCH(QString, file);
    const QString path = kFixtures + QLatin1Char('/') + file;
    if (!QFileInfo::exists(path)) QSKIP("the old files are not here");
    // A server that is not there is found out before the file is brought over.
    const Run down = tool({"copy", path, QStringLiteral("host=%1/no-server-here dbname=b").arg(QDir::tempPath())});
    QCOMPARE(down.code, 1);
    QVERIFY2(down.err.contains(QLatin1String("Veza sa serverom baze podataka nije uspostavljena")), qPrintable(down.err));
    QVERIFY2(!down.out.contains(QStringLiteral("Prebačeno")), qPrintable(down.out));
    // One item names a title that is not there: refused, with nothing left behind.
    ServerDatabase refused(QString(), false);
    Run r = tool({"copy", path, refused.ConnInfo()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Redova tabele Stavke_Reversa koji upućuju na Naslov.ID koji ne postoji: 1 (prvi: ID_Naslova = 99999)")),
             qPrintable(r.err));
    QCOMPARE(refused.Exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), QStringLiteral("0"));

    ServerDatabase server(QString(), false);
    r = tool({"copy", "--leave-out-orphans", path, server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("redova po tabeli: Clan 283, Naslov 800, Revers 2869, Stavke_Reversa 7845.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Iz tabele Stavke_Reversa izostavljeno je redova koji upućuju na nepostojeći red: 1.")), qPrintable(r.out));
    // The file's own columns come along, its texts whole, an empty text not taken for none.
    QCOMPARE(server.Exec("SELECT Adresa FROM Clan WHERE ID = 3"), QStringLiteral("Robert'); DROP TABLE Clan;--"));
    QCOMPARE(server.Exec("SELECT Adresa IS NOT NULL AND Adresa = '' FROM Clan WHERE ID = 4"), QStringLiteral("t"));
    QCOMPARE(server.Exec("SELECT length(\"Opis\") FROM Naslov WHERE ID = 2"), QStringLiteral("40032"));
    QCOMPARE(server.Exec("SELECT \"Cena\" FROM Naslov WHERE ID = 1"), QStringLiteral("1826.2600"));
    QCOMPARE(server.Exec("SELECT \"Napomena\" FROM Revers WHERE ID = 1"), QString::fromUtf8("Napomena uz revers 1: \"knjiga oštećena\""));
    QCOMPARE(server.Column("SELECT coalesce(Datum || '', '-') FROM Revers WHERE ID BETWEEN 2 AND 5 ORDER BY ID"),
             (QStringList{"1899-12-29", "1899-12-30", "2024-02-29", "-"}));
    // Loan 3000 was the file's last autonumber, though deleted.
    QCOMPARE(server.Exec("INSERT INTO Revers (Datum) VALUES (NULL) RETURNING ID"), QStringLiteral("3001"));
    // Its Text columns keep their sizes, a memo none.
    QCOMPARE(server.Column("SELECT attname || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid IN "
                           "('\"Clan\"'::regclass, '\"Naslov\"'::regclass) AND attname IN ('Prezime', 'Adresa', 'Naziv', 'Opis') "
                           "ORDER BY attrelid, attnum"),
             (QStringList{"Prezime character varying(40)", "Adresa character varying(100)", "Naziv character varying(150)",
                          "Opis text"}));
    QVERIFY2(r.out.contains(QStringLiteral("Veličine teksta u tabeli Clan na serveru, kako ih datoteka navodi: Prezime 40, Ime 30, Adresa 100, Telefon 20.")),
             qPrintable(r.out));
}

// A file's declared text size goes to the server where every text copied fits it,
// counted in characters; where the file holds a longer text the column stays as it
// was and the copy says so: a copy cuts nothing.
void TestServerTool::textSizesGoOverWhereTheTextsFit() {
    QTemporaryDir dir;
    const QString file = dir.filePath("desk.mdb");
    testing::CreateDatabase(file, QString::fromUtf8(
        "PRAGMA foreign_keys = OFF; DROP TABLE Clan; "
        "CREATE TABLE Clan (ID INTEGER PRIMARY KEY, Ime VARCHAR(3), Prezime VARCHAR(5), Adresa TEXT);"
        "INSERT INTO Clan VALUES (1, 'Ana', 'Antić', NULL), (2, 'Boris', 'B', 'dugačka adresa');"));
    ServerDatabase server(QString(), false);
    const Run r = tool({"copy", file, server.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(server.Column("SELECT concat_ws('|', ID, Ime, Prezime, Adresa) FROM Clan ORDER BY ID"),
             (QStringList{QString::fromUtf8("1|Ana|Antić"), QString::fromUtf8("2|Boris|B|dugačka adresa")}));
    QCOMPARE(server.Column("SELECT attname || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                           "'\"Clan\"'::regclass AND attname IN ('Ime', 'Prezime', 'Adresa') ORDER BY attnum"),
             (QStringList{"Ime text", "Prezime character varying(5)", "Adresa text"}));
    QVERIFY2(r.out.contains(QStringLiteral("Veličine teksta u tabeli Clan na serveru, kako ih datoteka navodi: Prezime 5.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Bez veličine koju datoteka navodi, jer u datoteci ima dužeg teksta, u tabeli Clan na "
                                           "serveru: Ime (3; u njoj je tekst od 5).")),
             qPrintable(r.out));
}

// A file with none of the desk's tables (another program's, an old file of other
// tables) is not taken for an empty desk: nothing is made on the server.
void TestServerTool::fileWithoutTheDesksTablesIsRefused_data() {
    QTest::addColumn<QString>("file");  // empty: an SQLite file of other tables
    QTest::addColumn<QStringList>("options");
    QTest::newRow("SQLite") << QString() << QStringList();
    QTest::newRow("Jet 3, its code page named") << "jackcess-testV1997.mdb" << QStringList{"--code-page", "CP1252"};
}

void TestServerTool::fileWithoutTheDesksTablesIsRefused() {
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QString path = kFixtures + QLatin1Char('/') + file;
    if (file.isEmpty()) {
        path = dir.filePath("other.db");
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {path, "CREATE TABLE t (a); INSERT INTO t VALUES (1);"});
        QVERIFY(sqlite.waitForFinished(-1) && sqlite.exitCode() == 0);
    } else if (!QFileInfo::exists(path)) {
        QSKIP("the old files are not here");
    }
    ServerDatabase server(QString(), false);
    const Run r = tool(QStringList{"copy"} + options + QStringList{path, server.ConnInfo()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("nema nijednu tabelu pulta (Clan, Naslov, Revers, Stavke_Reversa): ništa nije kopirano")),
             qPrintable(r.err));
    QCOMPARE(server.Exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), QStringLiteral("0"));
}

void TestServerTool::progressOnlyOnATerminal() {
    QTemporaryDir dir;
    const QString file = dir.filePath("desk.mdb");
    testing::CreateDatabase(file, "INSERT INTO Clan VALUES (1,'a','b','c'),(2,'d','e','f');");
    ServerDatabase plain(QString(), false);
    const Run r = tool({"copy", file, plain.ConnInfo()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // On a terminal (script gives it one) the rows are counted as they go.
    ServerDatabase shown(QString(), false);
    QProcess p;
    p.start(QStringLiteral("script"), {"-qec", QStringLiteral("'%1' copy '%2' '%3'").arg(QStringLiteral(PROJEKAT_DB_TOOL), file, shown.ConnInfo()),
                                       "/dev/null"});
    p.waitForFinished(-1);
    const QString screen = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(screen));
    QVERIFY2(screen.contains(QLatin1String("\rClan: 2 od 2 redova")), qPrintable(screen));
    QCOMPARE(shown.Count("Clan"), 2);
}

void TestServerTool::wrongUseIsTold() {
    QCOMPARE(tool({}).code, 2);
    QCOMPARE(tool({"frobnicate"}).code, 2);
    QCOMPARE(tool({"init"}).code, 2);
    QCOMPARE(tool({"copy", "a"}).code, 2);
    Run r = tool({"--help"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QLatin1String("copy [--leave-out-orphans] [--code-page NAME] FILE CONNINFO")));
    QCOMPARE(tool({"copy", "--frobnicate", "a", "b"}).code, 2);
    r = tool({"init", "host=db1 password=secret"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("sadrži lozinku")) && !r.err.contains(QLatin1String("secret")), qPrintable(r.err));
    QTemporaryDir dir;
    r = tool({"copy", dir.filePath("none.mdb"), "host=/nowhere"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("ne postoji")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestServerTool)
#include "test_server_tool.moc"
