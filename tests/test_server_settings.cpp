// Which database a desk uses: the file unless a server is named, the environment over
// the settings file, and no password in a file of ours.
#include "database/engine/Error.h"
#include "database/engine/postgres/ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestServerSettings : public QObject {
    Q_OBJECT
private slots:
    void init() { qunsetenv("PROJEKAT_SERVER"); }
    void cleanup() { qunsetenv("PROJEKAT_SERVER"); }
    void choice_data();
    void choice();
    void passwordIsRefused_data();
    void passwordIsRefused();
    void unreadableStringIsRefused();
    void unreadableStringIsNeverShown_data();
    void unreadableStringIsNeverShown();
};

namespace {
void writeIni(const QString& folder, const QByteArray& text) {
    QFile f(folder + QStringLiteral("/Projekat.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

void TestServerSettings::choice_data() {
    QTest::addColumn<QByteArray>("ini");  // empty: no file
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<bool>("fromEnv");
    QTest::newRow("nothing") << QByteArray() << QByteArray() << false << QString() << false;
    QTest::newRow("file without the key") << QByteArray("[Other]\nConnection=host=x\n") << QByteArray() << false << QString() << false;
    QTest::newRow("empty key") << QByteArray("[Server]\nConnection=\n") << QByteArray() << false << QString() << false;
    QTest::newRow("service") << QByteArray("[Server]\nConnection=service=biblioteka\n") << QByteArray() << true
                             << "service=biblioteka" << false;
    QTest::newRow("keys") << QByteArray("[Server]\nConnection=host=db1 dbname=biblioteka user=desk1 sslmode=verify-full\n")
                          << QByteArray() << true << "host=db1 dbname=biblioteka user=desk1 sslmode=verify-full" << false;
    QTest::newRow("quoted, with a comma") << QByteArray("[Server]\nConnection=\"host=db1,db2 dbname=b\"\n") << QByteArray() << true
                                          << "host=db1,db2 dbname=b" << false;
    QTest::newRow("comma unquoted") << QByteArray("[Server]\nConnection=host=db1,db2 dbname=b\n") << QByteArray() << true
                                    << "host=db1,db2 dbname=b" << false;
    QTest::newRow("environment over file") << QByteArray("[Server]\nConnection=service=a\n") << QByteArray("service=b") << true
                                           << "service=b" << true;
    QTest::newRow("environment alone") << QByteArray() << QByteArray("host=/run/x dbname=y") << true << "host=/run/x dbname=y" << true;
    QTest::newRow("empty environment") << QByteArray("[Server]\nConnection=service=a\n") << QByteArray(" ") << true << "service=a"
                                       << false;
}

void TestServerSettings::choice() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, env);
    QFETCH(bool, server);
    QFETCH(QString, conninfo);
    QFETCH(bool, fromEnv);
    QTemporaryDir dir;
    if (!ini.isEmpty()) writeIni(dir.path(), ini);
    if (!env.isEmpty()) qputenv("PROJEKAT_SERVER", env);
    const db::ServerChoice c = db::ChooseServer(dir.path());
    QCOMPARE(c.server, server);
    QCOMPARE(c.conninfo, conninfo);
    if (server) QCOMPARE(c.origin, fromEnv ? QStringLiteral("PROJEKAT_SERVER") : dir.filePath(QStringLiteral("Projekat.ini")));
    // Choosing reads and creates nothing in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             ini.isEmpty() ? QStringList() : QStringList{QStringLiteral("Projekat.ini")});
}

void TestServerSettings::passwordIsRefused_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QStringList>("places");  // where the message says it belongs instead
    const QStringList login{"datoteku lozinki", "datoteku servisa", "PGPASSWORD"};
    QTest::newRow("key") << QByteArray("[Server]\nConnection=host=db1 password=secret\n") << QByteArray() << login;
    QTest::newRow("uri") << QByteArray("[Server]\nConnection=postgresql://desk:secret@db1/biblioteka\n") << QByteArray() << login;
    QTest::newRow("environment") << QByteArray() << QByteArray("host=db1 password='s e'") << login;
    QTest::newRow("client key's pass phrase") << QByteArray("[Server]\nConnection=host=db1 sslkey=/k sslpassword=secret\n")
                                              << QByteArray() << QStringList{"datoteku servisa"};
}

void TestServerSettings::passwordIsRefused() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, env);
    QFETCH(QStringList, places);
    QTemporaryDir dir;
    if (!ini.isEmpty()) writeIni(dir.path(), ini);
    if (!env.isEmpty()) qputenv("PROJEKAT_SERVER", env);
    try {
        db::ChooseServer(dir.path());
        QFAIL("a password was taken");
    } catch (const db::Error& e) {
        const QString m = e.message();
        QVERIFY2(m.contains(QStringLiteral("sadrži lozinku")), qPrintable(m));
        QVERIFY2(m.contains(ini.isEmpty() ? QStringLiteral("PROJEKAT_SERVER") : dir.filePath(QStringLiteral("Projekat.ini"))), qPrintable(m));
        // Where it belongs instead.
        for (const QString& place : places) QVERIFY2(m.contains(place), qPrintable(m));
        // libpq reads a pass phrase from no password file nor the environment.
        if (!places.contains(QStringLiteral("PGPASSWORD"))) QVERIFY2(!m.contains(QLatin1String("PGPASSWORD")), qPrintable(m));
        QVERIFY(!m.contains(QLatin1String("secret")));
    }
}

void TestServerSettings::unreadableStringIsRefused() {
    QTemporaryDir dir;
    writeIni(dir.path(), "[Server]\nConnection=host=db1 nosuchkey=1\n");
    try {
        db::ChooseServer(dir.path());
        QFAIL("a string libpq cannot read was taken");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("ne može da se pročita")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("nosuchkey")), qPrintable(e.message()));
    }
}

void TestServerSettings::unreadableStringIsNeverShown_data() {
    QTest::addColumn<QByteArray>("conninfo");
    QTest::addColumn<QString>("secret");
    QTest::newRow("a password with a space") << QByteArray("host=db1 password=top secretword") << "secretword";
    QTest::newRow("an unclosed quote") << QByteArray("host=db1 password='hushhush") << "hushhush";
    QTest::newRow("a bad %-escape") << QByteArray("postgresql://desk:s3cr%zzet@db1/b") << "s3cr";
    QTest::newRow("a bad %-escape in a query") << QByteArray("postgresql://db1/b?password=pw%4") << "pw%4";
}

// libpq's reason quotes the string where it stopped, a password's piece as likely as
// not: the message says what is wrong without it.
void TestServerSettings::unreadableStringIsNeverShown() {
    QFETCH(QByteArray, conninfo);
    QFETCH(QString, secret);
    qputenv("PROJEKAT_SERVER", conninfo);
    try {
        db::ChooseServer(QDir::tempPath());
        QFAIL("an unreadable string was taken");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("ne može da se pročita")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(secret), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestServerSettings)
#include "test_server_settings.moc"
