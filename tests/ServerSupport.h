#pragma once
// The database server of a test run: scripts/test starts a throwaway one and names it
// in PROJEKAT_TEST_SERVER. Each fixture takes a database of its own on it, so suites
// run in parallel; a test that stops the server starts a server of its own.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// A link between desk and server that misbehaves when told: a relay on the loopback in
// front of the server the connection string names (its unix socket or its TCP port).
// ConnInfo() reaches the database through it, over TCP. Each fault hits the next
// request a desk sends on a connection of the relay; connections made after it go
// through whole.
class Relay {
public:
    explicit Relay(const QString& conninfo);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    QString ConnInfo() const;

    // The request goes through, its answer only up to the end of the commands-th
    // command's (0: nothing of it); then the link is cut both ways.
    void CutAnswerAfter(int commands);
    // The request is lost and the link cut: the server never sees it.
    void LoseRequest();
    // Nothing goes either way from the next request on, and nothing is closed, as on a
    // link that stopped forwarding, until Resume (or the relay's end).
    void Stall();
    void Resume();
    // From the next fault on, connections made to the relay are closed at once (the
    // server out of reach) until Resume.
    void RefuseAfterTheFault() { refuseAfter_ = true; }
    // Each chunk waits this long before it is passed on, each way: a slow link for the
    // benchmarks' round-trip figures. No test sets it; tests count round trips by Requests.
    void SetDelay(int milliseconds) { delayMs_ = milliseconds; }
    // The round trips: the desk's requests passed on to the server, each what the desk
    // sent before the server next answered.
    int Requests() const { return requests_.load(); }

private:
    enum class Fault { None, Cut, Lose, Stall };
    void accept();
    void relay(int desk, int server);
    int connectServer() const;

    QString conninfo_;
    QString socketPath_;  // the server's unix socket, or empty for its TCP port
    QString host_;
    int serverPort_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> links_;
    std::vector<int> fds_;
    Fault fault_ = Fault::None;  // under mutex_
    int commands_ = 0;
    bool stalled_ = false;
    std::atomic<int> delayMs_{0};
    std::atomic<int> requests_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> refuseAfter_{false}, refusing_{false};
};

// A server that takes connections and never says a word, as one behind a link that
// stopped forwarding: the kernel completes each connect, nobody reads.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    // Reaches it over TCP; extra is appended (connect_timeout=…).
    QString ConnInfo(const QString& extra = QString()) const;
    // Whether the first connection made to it was closed by the desk (waits a few
    // seconds at most for the close to arrive).
    bool FirstConnectionClosed();

private:
    int listener_ = -1;
    int port_ = 0;
};

}  // namespace testing
