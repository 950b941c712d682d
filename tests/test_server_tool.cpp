// projekat-db init and copy against a real server: the schema made once, a file's rows
// moved whole or not at all, the counters continued.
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
    void init();
    void initMakesTheTablesOnce();
    void copyMovesEveryRowAndContinuesCounters();
    void copyIsAllOrNothing_data();
    void copyIsAllOrNothing();
    void wrongUseIsTold();
};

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
    QVERIFY2(r.err.contains(QLatin1String("already has the desk's tables (Clan, Naslov, Revers, Stavke_Reversa): nothing was changed")),
             qPrintable(r.err));
    QCOMPARE(server.Count("Revers"), 1);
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
    QVERIFY2(r.out.contains(QLatin1String("Clan 2, Naslov 2, Revers 2, Stavke_Reversa 3 rows")), qPrintable(r.out));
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
                                        << "The server's table Naslov already holds rows";
    QTest::newRow("NUL in a text") << "INSERT INTO Clan VALUES (1,'a','b','c'),(2,'x' || char(0) || 'y',NULL,NULL);" << QString()
                                   << "A text in Clan.Ime holds a NUL character";
    QTest::newRow("no date") << "INSERT INTO Clan VALUES (1,'a','b','c'); INSERT INTO Revers VALUES (1,1,'5.3.2024');" << QString()
                             << "The value is not a valid date";
    QTest::newRow("broken link") << "PRAGMA foreign_keys = OFF; INSERT INTO Revers VALUES (1,9,NULL);" << QString()
                                 << "FOREIGN KEY constraint failed";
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

void TestServerTool::wrongUseIsTold() {
    QCOMPARE(tool({}).code, 2);
    QCOMPARE(tool({"frobnicate"}).code, 2);
    QCOMPARE(tool({"init"}).code, 2);
    QCOMPARE(tool({"copy", "a"}).code, 2);
    Run r = tool({"--help"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QLatin1String("copy FILE CONNINFO")));
    r = tool({"init", "host=db1 password=secret"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("holds a password")) && !r.err.contains(QLatin1String("secret")), qPrintable(r.err));
    QTemporaryDir dir;
    r = tool({"copy", dir.filePath("none.mdb"), "host=/nowhere"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("There is no file")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestServerTool)
#include "test_server_tool.moc"
