/*
 * Gives the suites PostgreSQL databases to run on and a link to them that fails on demand. A
 * ServerDatabase is created over an administrative connection, filled from the schema and from SQL
 * that ForServer has rewritten from SQLite's dialect, and dropped at its end; its queries go
 * through short-lived Conn objects. OwnServer hands its work to a script. Relay runs one accepting
 * thread and one thread per link, which share the pending fault under a mutex, while SilentServer
 * needs no thread because it leaves connections in the kernel's queue. Failed set-up or SQL ends
 * the process through fatal.
 */
#include "tests/ServerSupport.h"

#include "database/DeskSchema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testing {

namespace {

// Aborts instead of throwing, so no destructor runs after it: a database created so far stays on
// the server.
[[noreturn]] void fatal(const QString& what) {
    std::fprintf(stderr, "server test support: %s\n", qPrintable(what));
    std::abort();
}

// QuoteSchemaNames matches these ignoring case and writes them in this spelling. A name missing
// here reaches the server bare, is folded to lower case there, and so misses a table or column
// created with capitals.
const char* const kNames[] = {"Clan", "Naslov", "Revers", "Stavke_Reversa", "ID", "Ime", "Prezime", "Adresa", "Naziv",
                              "Ime_Autora", "Sifra_Naslova", "ID_Clana", "Datum", "ID_Reversa", "ID_Naslova",
                              "Datum_Vracanja", "Izdao",
                              // the desk window's
                              "Broj_Karte", "Clan_Do", "Blokiran", "Napomena", "Telefon", "Email", "Datum_Dospeca",
                              "Broj_Produzenja", "Pravila", "Neradni_Dani", "Opis", "Rok_Pozajmice", "Najvise_Knjiga",
                              "Najvise_Produzenja", "Clanarina_Meseci", "Neradni_Dani_Nedelje", "Istekla_Odbija",
                              "Granica_Odbija", "Zakasnele_Ne_Produzuje"};

// Owns one libpq connection from construction to the end of its scope, so a temporary Conn lasts
// for one full expression.
struct Conn {
    PGconn* c;
    explicit Conn(const QString& conninfo) : c(PQconnectdb(conninfo.toUtf8().constData())) {
        if (PQstatus(c) != CONNECTION_OK)
            fatal(QStringLiteral("cannot connect to %1: %2").arg(conninfo, QString::fromUtf8(PQerrorMessage(c))));
        // Keeps notices, such as the one DROP ... IF EXISTS gives when there is nothing to drop,
        // out of the test's output.
        PQclear(PQexec(c, "SET client_min_messages = warning"));
    }
    ~Conn() { PQfinish(c); }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    // Every statement of sql; the first column of the last result's rows.
    QStringList exec(const QString& sql) {
        // One string may hold several statements; the server runs them as a single transaction
        // unless they control transactions themselves.
        if (!PQsendQuery(c, sql.toUtf8().constData())) fatal(QString::fromUtf8(PQerrorMessage(c)));
        QStringList column;
        QString error;
        // libpq takes no further command on the connection until PQgetResult has returned null, so
        // the loop goes on after an error too.
        while (PGresult* r = PQgetResult(c)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_TUPLES_OK) {
                // Only a result with a row set restarts the list: "SELECT 1; SELECT 2" gives 2,
                // while "SELECT 1; SET ..." still gives 1. An SQL null becomes a null QString.
                column.clear();
                for (int i = 0; i < PQntuples(r); ++i)
                    column.append(PQgetisnull(r, i, 0) ? QString() : QString::fromUtf8(PQgetvalue(r, i, 0)));
            } else if (st != PGRES_COMMAND_OK && error.isEmpty()) {
                // The first error is kept, and it is reported only after all results have been
                // read and freed.
                error = QString::fromUtf8(PQresultErrorMessage(r));
            }
            PQclear(r);
        }
        if (!error.isEmpty()) fatal(QStringLiteral("SQL error: %1 in %2").arg(error, sql));
        return column;
    }
};

QString readFile(const char* path) {
    QFile f(QString::fromUtf8(path));
    if (!f.open(QIODevice::ReadOnly)) fatal(QStringLiteral("cannot read ") + f.fileName());
    return QString::fromUtf8(f.readAll());
}

// Waits for the script without a time limit and takes any exit but a normal one with code 0 as
// fatal. The trimmed output is the result; for "start" it becomes the server's connection string.
QString runScript(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PROJEKAT_PG_SERVER_SCRIPT), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fatal(QStringLiteral("pg-server %1 failed: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAllStandardError())));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The few functions of the file engine that the suites' SQL uses, so the same SQL runs
// on the server.
const char kFileFunctions[] = R"sql(
CREATE FUNCTION group_concat_step(acc text, v anyelement, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v::text ELSE acc || sep || v::text END $$;
CREATE FUNCTION group_concat_step(acc text, v anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT group_concat_step(acc, v, ',') $$;
CREATE AGGREGATE group_concat(anyelement) (SFUNC = group_concat_step, STYPE = text);
CREATE AGGREGATE group_concat(anyelement, text) (SFUNC = group_concat_step, STYPE = text);
CREATE FUNCTION ifnull(a anyelement, b anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(a, b) $$;
CREATE FUNCTION quote(v anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN v IS NULL THEN 'NULL'
              WHEN pg_typeof(v) IN ('smallint'::regtype, 'integer', 'bigint', 'numeric', 'real', 'double precision') THEN v::text
              ELSE quote_literal(v::text) END $$;
CREATE FUNCTION hex(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT upper(encode(convert_to(t, 'UTF8'), 'hex')) $$;
)sql";

}  // namespace

QString TestServer() { return QString::fromUtf8(qgetenv("PROJEKAT_TEST_SERVER")).trimmed(); }

bool OfflinePart() { return qgetenv("PROJEKAT_TEST_PART") == "offline"; }

QString WithDatabase(const QString& conninfo, const QString& name) { return conninfo + QStringLiteral(" dbname=") + name; }

// Walks the text once, copying quoted runs whole and looking up each bare word. For example,
// select ime from CLAN where Ime='Clan' becomes select "Ime" from "Clan" where "Ime"='Clan'.
QString QuoteSchemaNames(const QString& sql) {
    QString out;
    out.reserve(sql.size() + sql.size() / 4);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or a quoted name, kept as it is; a doubled quote stays inside.
            qsizetype j = i + 1;
            // Stops j on the closing quote. In 'O''Brien' the pair in the middle is stepped over
            // by two, so the literal is not split there. If the quote is never closed, j reaches
            // n, mid() takes what is left and the outer loop ends.
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (isWord(c)) {
            qsizetype j = i;
            while (j < n && isWord(sql.at(j))) ++j;
            // The lookup needs the whole word, underscores and digits included, so ID does not
            // match inside ID_Clana.
            const QString word = sql.mid(i, j - i);
            QString replaced = word;
            for (const char* name : kNames)
                if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    replaced = QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
            out += replaced;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A series of textual replacements, each for one thing the two dialects write differently. The
// quoting of names comes last, so that it also covers the text the replacements produced.
QString ForServer(const QString& sql) {
    QString out = sql;
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    // Unchecked links for the fixture's own session, as the file's pragma gives (the
    // test user owns the server).
    out.replace(QRegularExpression(QStringLiteral("PRAGMA\\s+foreign_keys\\s*=\\s*OFF"), ci),
                QStringLiteral("SET session_replication_role = replica"));
    out.replace(QRegularExpression(QStringLiteral("PRAGMA\\s+foreign_keys\\s*=\\s*ON"), ci),
                QStringLiteral("SET session_replication_role = DEFAULT"));
    // The server keeps its own storage sound; the file's check has nothing to find there.
    out.replace(QRegularExpression(QStringLiteral("PRAGMA\\s+integrity_check"), ci), QStringLiteral("SELECT 'ok'"));
    // The file counts an INTEGER PRIMARY KEY of its own accord, AUTOINCREMENT or not.
    out.replace(QRegularExpression(QStringLiteral("INTEGER\\s+PRIMARY\\s+KEY(\\s+AUTOINCREMENT)?"), ci),
                QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    // WITHOUT ROWID is a choice of storage in SQLite that PostgreSQL has no clause for, so just
    // the closing bracket stays.
    out.replace(QRegularExpression(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID"), ci), QStringLiteral(")"));
    // The server checks every link as it is written: there is never one to find broken.
    out.replace(QRegularExpression(QStringLiteral("\\bpragma_foreign_key_check\\b"), ci),
                QStringLiteral("(SELECT 1 WHERE false) AS broken_links"));
    // A table dropped with the links to it unchecked takes those links along.
    out.replace(QRegularExpression(QStringLiteral("(DROP\\s+TABLE\\s+(\"[^\"]+\"|\\w+))"), ci), QStringLiteral("\\1 CASCADE"));
    // A row trigger of one statement: the file writes it inline, the server as a function.
    static const QRegularExpression trigger(
        QStringLiteral("CREATE\\s+TRIGGER\\s+(\"[^\"]+\"|\\w+)\\s+(AFTER|BEFORE)\\s+(\\w+)\\s+ON\\s+(\"[^\"]+\"|\\w+)\\s+"
                       "BEGIN\\s+(.*?);\\s*END\\s*;"),
        ci | QRegularExpression::DotMatchesEverythingOption);
    // Each replacement changes the text's length, so the search starts again from the beginning.
    // It comes to an end because a rewritten trigger has FOR EACH ROW after its table, where the
    // pattern wants BEGIN.
    for (QRegularExpressionMatch m = trigger.match(out); m.hasMatch(); m = trigger.match(out)) {
        QString name = m.captured(1);
        name.remove(QLatin1Char('"'));
        // The name is stripped of its quotes first and quoted again here, so a trigger T, quoted
        // or not, gets the function "T_fn".
        const QString function = QStringLiteral("\"%1_fn\"").arg(name);
        // All the pieces go into one arg call, which fills the places in a single pass: a %1
        // inside the trigger's own statement is left as it is.
        out.replace(m.capturedStart(), m.capturedLength(),
                    QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %2; RETURN NULL; END $$; "
                                   "CREATE TRIGGER \"%3\" %4 %5 ON %6 FOR EACH ROW EXECUTE FUNCTION %1();")
                        .arg(function, m.captured(5), name, m.captured(2), m.captured(3), m.captured(4)));
    }
    // Dollar quotes mean nothing to QuoteSchemaNames, so schema names inside the trigger
    // function's body are quoted as well, as they must be.
    return QuoteSchemaNames(out);
}

// The order of the steps matters: schema, the desk's added steps, the helper functions, then the
// caller's SQL, which may use all of them. With schema false the SQL starts from a database
// holding just the helper functions.
ServerDatabase::ServerDatabase(const QString& sql, bool schema, const QString& server) : server_(server) {
    if (server_.isEmpty()) fatal(QStringLiteral("no test server (PROJEKAT_TEST_SERVER)"));
    static QAtomicInt counter;
    // The process ID keeps suites running in parallel apart and the counter keeps fixtures within
    // one process apart, as in t_4711_0 and t_4711_1.
    name_ = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    {
        Conn admin(WithDatabase(server_, QStringLiteral("postgres")));
        // Clears a leftover of the same name, which an aborted process may have left before its ID
        // was used again. The two statements go in separate calls because neither DROP DATABASE
        // nor CREATE DATABASE may run inside a transaction, which a joint string would make of
        // them.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name_));
    }
    Conn c(ConnInfo());
    if (schema) {
        c.exec(readFile(PROJEKAT_PG_SCHEMA_FILE));
        // What init adds through the desk's steps beside the schema, as init makes it.
        for (const db::desk::Step& step : db::desk::Steps())
            if (step.name == QLatin1String("Projekat_Cuvanja") || step.name == QLatin1String("Projekat_Promena"))
                c.exec(step.serverSql);
    }
    c.exec(QString::fromLatin1(kFileFunctions));
    // Runs on the same connection as the steps around it, so a links setting made in the SQL lasts
    // until the counters are set. That comes after the rows are in: with a highest ID of 7 the
    // next one is 8, and an empty table starts at 1.
    if (!sql.isEmpty()) c.exec(ForServer(sql));
    // Rows put in with the links unchecked skipped the triggers that move the counters
    // past their IDs too.
    c.exec(QStringLiteral(R"sql(
DO $$ DECLARE r record; BEGIN
  FOR r IN SELECT table_name, column_name FROM information_schema.columns
           WHERE table_schema = current_schema() AND is_identity = 'YES' LOOP
    EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), coalesce(max(%I), 1), max(%I) IS NOT NULL) FROM %I',
                   quote_ident(r.table_name), r.column_name, r.column_name, r.column_name, r.table_name);
  END LOOP;
END $$)sql"));
}

ServerDatabase::~ServerDatabase() {
    // A database cannot be dropped from a connection to itself, hence the one to postgres. FORCE
    // ends sessions still open on it, which would otherwise make the drop fail.
    Conn(WithDatabase(server_, QStringLiteral("postgres"))).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
}

QString ServerDatabase::Exec(const QString& sql) const {
    // Each call has a new connection, so a SET in one call is gone by the next; put the setting
    // and the statements that need it in one string. A result without rows and a null value both
    // come back as a null string.
    const QStringList column = Conn(ConnInfo()).exec(ForServer(sql));
    return column.isEmpty() ? QString() : column.first();
}

QStringList ServerDatabase::Column(const QString& sql) const { return Conn(ConnInfo()).exec(ForServer(sql)); }

int ServerDatabase::Count(const QString& table) const {
    // The name is quoted as given, and quoted text passes through ForServer unchanged, so its case
    // must match the schema's exactly.
    return Exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
}

OwnServer::OwnServer() {
    // Short: the socket's path must fit the kernel's limit.
    QTemporaryDir dir(QStringLiteral("/tmp/pjs-XXXXXX"));
    if (!dir.isValid()) fatal(QStringLiteral("no temporary folder"));
    // The QTemporaryDir is local to this constructor, and without this it would delete the folder
    // on return, under the running server.
    dir.setAutoRemove(false);
    dir_ = dir.path();
    conninfo_ = runScript({QStringLiteral("start"), dir_});
}

OwnServer::~OwnServer() { runScript({QStringLiteral("stop"), dir_}); }

void OwnServer::Kill() { runScript({QStringLiteral("kill"), dir_}); }
// conninfo_ keeps what "start" printed and is not read again, so a restarted server has to answer
// at the same address.
void OwnServer::Restart() { runScript({QStringLiteral("restart"), dir_}); }

// --- Relay

namespace {

// Reads a plain key=value list split at spaces, so values must hold no spaces or quoting. A
// repeated key gives its last value, as in libpq, and the "=" in the test keeps "host" from
// matching "hostaddr=".
QString conninfoValue(const QString& conninfo, const QString& key) {
    QString value;
    for (const QString& part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (part.startsWith(key + QLatin1Char('='))) value = part.mid(key.size() + 1);
    return value;
}

bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
        // closed peer into an error return; the SIGPIPE it would otherwise raise ends the process
        // by default.
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

Relay::Relay(const QString& conninfo) : conninfo_(conninfo) {
    const QString host = conninfoValue(conninfo, QStringLiteral("host"));
    const QString port = conninfoValue(conninfo, QStringLiteral("port"));
    serverPort_ = port.isEmpty() ? 5432 : port.toInt();
    // A host that begins with a slash is a folder holding the server's socket, as libpq reads it:
    // /tmp/x with port 5433 means /tmp/x/.s.PGSQL.5433.
    if (host.startsWith(QLatin1Char('/'))) socketPath_ = host + QStringLiteral("/.s.PGSQL.") + QString::number(serverPort_);
    else host_ = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname then tells which. Relays
    // running in parallel therefore need no agreed numbers.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        fatal(QStringLiteral("no loopback listener: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    port_ = ntohs(a.sin_port);
    // Started last, because the thread uses the listener and the server's address at once.
    acceptor_ = std::thread([this] { accept(); });
}

Relay::~Relay() {
    // Set before anything is woken, so that each thread finds it when its wait ends.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);  // wakes the accept
    // Joined before the links are touched: after this nothing adds to fds_ or links_ any more.
    acceptor_.join();
    {
        const std::lock_guard lock(mutex_);
        stalled_ = false;
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);  // wakes each link's poll
    }
    // Joined without the lock, since relay() takes mutex_ on its way out and the two would
    // otherwise wait for each other.
    for (std::thread& t : links_) t.join();
    ::close(listener_);
}

// Replaces the host and port and keeps the other keys, dbname and user among them. A TLS request
// is answered with a single byte, which would not fit the type-and-length messages that relay()
// reads.
QString Relay::ConnInfo() const {
    // libpq's own TLS and GSS probes stay out: the relay counts the server's messages.
    QString rest;
    for (const QString& part : conninfo_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1String("host=")) && !part.startsWith(QLatin1String("port="))) rest += QLatin1Char(' ') + part;
    return QStringLiteral("host=127.0.0.1 port=%1 sslmode=disable gssencmode=disable").arg(port_) + rest;
}

// Arms the fault; it strikes when some link next receives data from its desk. One fault can be
// pending at a time, so a later call replaces one that has not struck yet.
void Relay::CutAnswerAfter(int commands) {
    const std::lock_guard lock(mutex_);
    fault_ = Fault::Cut;
    commands_ = commands;
}

void Relay::LoseRequest() {
    const std::lock_guard lock(mutex_);
    fault_ = Fault::Lose;
}

void Relay::Stall() {
    const std::lock_guard lock(mutex_);
    fault_ = Fault::Stall;
}

// Also drops a fault that was armed but has not struck, and lets new connections in again.
void Relay::Resume() {
    const std::lock_guard lock(mutex_);
    fault_ = Fault::None;
    stalled_ = false;
    refuseAfter_ = refusing_ = false;
}

// Returns a connected socket that the caller owns, or -1.
int Relay::connectServer() const {
    if (!socketPath_.isEmpty()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = socketPath_.toLocal8Bit();
        // The structure starts zeroed and the last byte is never written, so the path is always
        // terminated.
        std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host_.toLocal8Bit().constData(), std::to_string(serverPort_).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (fd >= 0 && ::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

void Relay::accept() {
    for (;;) {
        const int desk = ::accept(listener_, nullptr, nullptr);
        // The destructor's shutdown of the listener makes accept fail, and that is how this thread
        // ends.
        if (desk < 0) return;
        // The connection is accepted and then closed, so the desk sees its link end at once
        // instead of waiting.
        if (refusing_) {
            ::close(desk);
            continue;
        }
        // Made before the lock is taken, since connecting can block and the links and the fault
        // setters need mutex_ meanwhile.
        const int server = connectServer();
        const std::lock_guard lock(mutex_);
        if (server < 0 || stopping_) {
            ::close(desk);
            if (server >= 0) ::close(server);
            continue;
        }
        // Both descriptors are recorded under the same lock as the new thread, so the destructor
        // can wake every link it has to join.
        fds_.push_back(desk);
        fds_.push_back(server);
        links_.emplace_back([this, desk, server] { relay(desk, server); });
    }
}

// Listens on a free loopback port and leaves it at that: the kernel completes connections into the
// backlog, and a desk then waits for a reply that does not come.
SilentServer::SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        fatal(QStringLiteral("no loopback listener: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() { ::close(listener_); }

QString SilentServer::ConnInfo(const QString& extra) const {
    // The database and user names are placeholders that nothing checks. extra comes last, so a key
    // repeated in it overrides the one here.
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=silent user=silent sslmode=disable gssencmode=disable %2")
        .arg(port_)
        .arg(extra);
}

bool SilentServer::FirstConnectionClosed() {
    pollfd waiting{listener_, POLLIN, 0};
    // The five seconds apply to each wait separately: once for a connection to arrive, then for
    // each silence on it.
    if (::poll(&waiting, 1, 5000) <= 0) return false;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return false;
    // What the desk sent first (its startup), then the end of the stream.
    bool closed = false;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly end of the stream and a negative result is, for instance, a reset;
        // both count as closed. Running into the time limit instead leaves the answer false.
        if (got <= 0) {
            closed = true;
            break;
        }
    }
    ::close(fd);
    return closed;
}

// Carries one link until either side ends or a fault cuts it. Data from the desk goes on in the
// chunks it arrives in, while data from the server is gathered into whole messages, so that an
// answer can be cut exactly between two of them.
void Relay::relay(int desk, int server) {
    // The server's messages are counted from the first: a type byte and a length.
    std::string answer;  // of the server, not yet passed on whole
    int commandsLeft = -1;  // the faulty answer's commands still to pass; -1: no fault armed here
    bool armed = false;
    bool answered = true;  // the server spoke since the desk last did: what the desk sends now is a new request
    char buffer[65536];
    for (;;) {
        pollfd p[2] = {{desk, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) break;
        if (stopping_) break;
        // Any event counts, a hang-up or an error too: recv then returns zero or less and the link
        // ends.
        if (p[0].revents) {
            const ssize_t got = ::recv(desk, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            Fault fault;
            {
                const std::lock_guard lock(mutex_);
                // The first link to hear from its desk takes the fault and clears it for the
                // others. A link whose faulty answer is still under way takes no second one.
                fault = armed ? Fault::None : fault_;
                if (fault != Fault::None) {
                    fault_ = Fault::None;
                    if (refuseAfter_) refusing_ = true;
                    armed = true;
                    commandsLeft = commands_;
                    if (fault == Fault::Stall) stalled_ = true;
                }
            }
            // The chunk has been read but not sent on, so leaving here is what loses it; the end
            // of the function then cuts both sides.
            if (fault == Fault::Lose) break;
            if (fault == Fault::Stall) {
                // Holds everything until resumed or ended; the poll wakes on either side.
                // A desk that hung up meanwhile is seen before a resume: its request never goes.
                bool hungUp = false;
                for (;;) {
                    pollfd wait{desk, POLLIN, 0};
                    // Wakes at least every 50 ms, because Resume only changes a flag and does not
                    // touch the socket.
                    if (::poll(&wait, 1, 50) < 0) break;
                    char probe;
                    // Readable with nothing to read means the desk closed its side. MSG_PEEK
                    // leaves real data in place for the main loop to pass on after the stall.
                    if ((wait.revents & (POLLHUP | POLLERR)) ||
                        ((wait.revents & POLLIN) && ::recv(desk, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)) {
                        hungUp = true;
                        break;
                    }
                    const std::lock_guard lock(mutex_);
                    if (!stalled_ || stopping_) break;
                }
                if (hungUp || stopping_) break;
                // After a resume the answer passes whole; armed stays set until that answer ends.
                commandsLeft = -1;
            }
            if (const int delay = delayMs_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            // A request that arrives in several chunks counts once: two chunks with no answer
            // between them add 1, and a third after an answer adds another. The connection's
            // startup counts too, as answered begins true.
            if (answered) ++requests_;
            answered = false;
            if (!sendAll(server, buffer, static_cast<size_t>(got))) break;
        }
        if (p[1].revents) {
            const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            if (const int delay = delayMs_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            answer.append(buffer, static_cast<size_t>(got));
            // Whole messages are passed on; with a fault armed, up to the cut.
            size_t whole = 0;
            bool cut = false;
            // Five bytes make a header: the type, then a big-endian length that counts itself but
            // not the type. A message therefore takes 1 + length bytes; ReadyForQuery, with length
            // 5, takes 6. An incomplete one stays in answer for the next read.
            while (answer.size() - whole >= 5) {
                const auto* m = reinterpret_cast<const unsigned char*>(answer.data() + whole);
                const std::uint32_t length = (m[1] << 24) | (m[2] << 16) | (m[3] << 8) | m[4];
                if (answer.size() - whole < 1 + length) break;
                // Tested before a message is let through. With 0 commands nothing of the answer
                // passes; with 1, everything up to and including the first CommandComplete ('C')
                // passes and the next message is held back.
                if (armed && commandsLeft == 0) {
                    cut = true;
                    break;
                }
                whole += 1 + length;
                if (armed && commandsLeft > 0 && m[0] == 'C') --commandsLeft;
                if (armed && m[0] == 'Z') armed = false;  // the answer ended before the cut

            }
            // What precedes the cut is still delivered, so the desk sees the completed commands
            // before the link goes.
            if (whole > 0 && !sendAll(desk, answer.data(), whole)) break;
            if (whole > 0) answered = true;
            answer.erase(0, whole);
            if (cut) {
                // The rest of this answer is lost, once it is all here: the server is done.
                bool ended = false;
                // Looks for ReadyForQuery ('Z') among the messages held back. Until it has come
                // the link stays up and answer keeps growing, so the cut falls after the server
                // has finished the request, not in the middle of its work.
                for (size_t at = 0; answer.size() - at >= 5;) {
                    const auto* m = reinterpret_cast<const unsigned char*>(answer.data() + at);
                    const std::uint32_t length = (m[1] << 24) | (m[2] << 16) | (m[3] << 8) | m[4];
                    if (answer.size() - at < 1 + length) break;
                    if (m[0] == 'Z') ended = true;
                    at += 1 + length;
                }
                if (ended) break;
            }
        }
    }
    // Shutting down both sides tells each peer that the link is over. The descriptors are not
    // closed here, so their numbers in fds_ cannot pass to other sockets while the relay lives.
    const std::lock_guard lock(mutex_);
    ::shutdown(desk, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
}

}  // namespace testing
