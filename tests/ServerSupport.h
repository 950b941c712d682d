#pragma once
// The database server of a test run: scripts/test starts a throwaway one and names it
// in PROJEKAT_TEST_SERVER. Each fixture takes a database of its own on it, so suites
// run in parallel; a test that stops the server starts a server of its own.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testing {

// The run's server as a libpq connection string, empty when there is none.
QString TestServer();
// Whether this run of a server suite is only its part that needs no server: ctest runs
// those tests by name as NAME.offline (PROJEKAT_TEST_PART=offline), so that the whole
// suite can be skipped from its initTestCase, and reported Skipped, where no server is.
bool OfflinePart();
// conninfo with dbname set to name (appended keys win in libpq).
QString WithDatabase(const QString& conninfo, const QString& name);

// Bare table and column names of the desk's schema double-quoted, so SQL written for
// the file (whose names ignore case) runs on the server; literals are left alone.
QString QuoteSchemaNames(const QString& sql);
// SQL written for the file's fixtures made to run on the server: the names quoted, and
// the few things the file says its own way (the links pragma, AUTOINCREMENT, a one-line
// row trigger, a dropped table's links, the integrity check) said the server's way.
QString ForServer(const QString& sql);

// A fresh database on a server, made from data/schema-pg.sql unless told otherwise,
// dropped at the end. Exec runs SQL through a connection of its own (another desk, as
// far as the program knows) and aborts the test on a failure.
class ServerDatabase {
public:
    explicit ServerDatabase(const QString& sql = QString(), bool schema = true, const QString& server = TestServer());
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
    QString ConnInfo() const { return WithDatabase(server_, name_); }
    QString Name() const { return name_; }
    // The SQL goes through ForServer first.
    QString Exec(const QString& sql) const;
    QStringList Column(const QString& sql) const;
    int Count(const QString& table) const;

private:
    QString server_;
    QString name_;
};

// A server of the test's own, which it may stop as a crash would and start again.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    bool Started() const { return !conninfo_.isEmpty(); }
    QString ConnInfo() const { return conninfo_; }
    void Kill();     // pg_ctl stop -m immediate
    void Restart();  // on the same data

private:
    QString dir_;
    QString conninfo_;
};

}  // namespace testing
