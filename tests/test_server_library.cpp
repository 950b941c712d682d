// The server's client library is loaded at the first use of a server: a desk pointed at
// a server without a usable library says so, and opens once the library is there.
#include "database/Connection.h"
#include "database/engine/Error.h"
#include "database/engine/postgres/LibPqLoader.h"
#include "database/engine/postgres/ServerSettings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>

class TestServerLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { real_ = db::libpq::LibraryName(); }
    void init() { qputenv("PROJEKAT_SERVER", "host=/nonexistent dbname=biblioteka"); }
    void cleanup() {
        qunsetenv("PROJEKAT_SERVER");
        db::libpq::SetLibraryName(real_.c_str());
    }
    // First: once the library is loaded it stays, and this would prove nothing.
    void fileDeskNeedsNoLibrary();
    void unusableLibrary_data();
    void unusableLibrary();
    void freeingNothingNeedsNoLibrary();
    void loadedAfterAFailure();

private:
    std::string real_;
};

// A desk on the file opens with no client library to be had: nothing on its way loads it.
void TestServerLibrary::fileDeskNeedsNoLibrary() {
    qunsetenv("PROJEKAT_SERVER");
    db::libpq::SetLibraryName("libprojekat-absent.so.5");
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    sqlite3* file = nullptr;
    QCOMPARE(sqlite3_open("Projekat.mdb", &file), SQLITE_OK);
    QCOMPARE(sqlite3_exec(file, "CREATE TABLE t (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(file);
    db::Connection connection;
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
    QString failure;
    try {
        connection.Open();
    } catch (const db::Error& e) {
        failure = e.message();
    }
    QDir::setCurrent(before);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(connection.Connected());
}

void TestServerLibrary::unusableLibrary_data() {
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray("libprojekat-absent.so.5") << QStringLiteral("libprojekat-absent.so.5");
    // Loads, but is another library: named with the first function it lacks.
    QTest::newRow("not the client library") << QByteArray("libsqlite3.so.0") << QStringLiteral("nema funkciju PQ");
}

void TestServerLibrary::unusableLibrary() {
    QFETCH(QByteArray, library);
    QFETCH(QString, reason);
    db::libpq::SetLibraryName(library.constData());
    db::Connection connection;
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
    try {
        connection.Open();
        QFAIL("opened without the client library");
    } catch (const db::Error& e) {
        const QString m = e.message();
        QVERIFY2(m.contains(QStringLiteral("ne može da se koristi")), qPrintable(m));
        QVERIFY2(m.contains(reason), qPrintable(m));
        QVERIFY2(m.contains(QLatin1String("libpq5")), qPrintable(m));
    }
    QVERIFY(!connection.Connected());
}

// Destructors and cleanups hand libpq's freeing functions what they hold, often
// nothing; without the library that must neither throw nor load it.
void TestServerLibrary::freeingNothingNeedsNoLibrary() {
    db::libpq::SetLibraryName("libprojekat-absent.so.5");
    PQclear(nullptr);
    PQfinish(nullptr);
    PQfreemem(nullptr);
    PQconninfoFree(nullptr);
    // Still not loaded: the next use of a server says why.
    QVERIFY_THROWS_EXCEPTION(db::Error, db::ChooseServer(QDir::currentPath()));
}

void TestServerLibrary::loadedAfterAFailure() {
    db::libpq::SetLibraryName("libprojekat-absent.so.5");
    QVERIFY_THROWS_EXCEPTION(db::Error, db::ChooseServer(QDir::currentPath()));
    // A failed load is not remembered: with the library there the same choice succeeds.
    db::libpq::SetLibraryName(real_.c_str());
    QVERIFY(db::ChooseServer(QDir::currentPath()).server);
}

QTEST_GUILESS_MAIN(TestServerLibrary)
#include "test_server_library.moc"
