#include "database/engine/postgres/PostgresClient.h"

#include "database/engine/Engine.h"
#include "database/engine/postgres/ServerSettings.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QStringList>
#include <QUuid>

#include <array>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace pg {

namespace {

using db::ErrorKind;

QString field(const PGresult* r, int code) {
    const char* v = r ? PQresultErrorField(r, code) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// libpq's texts run over several lines with hints; the first line says what happened.
QString firstLine(const char* text) {
    QString s = QString::fromUtf8(text ? text : "").trimmed();
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    if (nl >= 0) s.truncate(nl);
    if (s.startsWith(QLatin1String("FATAL:  ")) || s.startsWith(QLatin1String("ERROR:  "))) s = s.mid(8);
    return s.trimmed();
}

// "Key (a, \"B c\")=(1, x) already exists." -> {a, B c}
QStringList keyColumns(const QString& detail) {
    QStringList out;
    if (!detail.startsWith(QLatin1String("Key ("))) return out;
    const qsizetype end = detail.indexOf(QLatin1String(")=("));
    if (end < 0) return out;
    const QString list = detail.mid(5, end - 5);
    QString name;
    bool quoted = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < list.size() && list.at(i + 1) == QLatin1Char('"')) {
                    name += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                name += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out.append(name.trimmed());
            name.clear();
        } else {
            name += c;
        }
    }
    out.append(name.trimmed());
    return out;
}

QString qualified(const QString& table, const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns) parts.append(table + QLatin1Char('.') + c);
    return parts.join(QLatin1String(", "));
}

bool lostState(const std::string& s) {
    return s.rfind("08", 0) == 0 || s == "57P01" || s == "57P02" || s == "57P03";
}

QString lostMessage(const QString& reason) {
    return QCoreApplication::translate("Server", "Veza sa serverom baze podataka je prekinuta (%1). Ovde se ništa ne gubi: "
                                                 "sledeći korak se ponovo povezuje; tada ponovo sačuvajte zapis.")
        .arg(reason.isEmpty() ? QCoreApplication::translate("Server", "bez navedenog razloga") : reason);
}

}  // namespace

void CheckNoNul(std::string_view text, const QString& what) {
    if (text.find('\0') != std::string_view::npos)
        throw db::Error(QCoreApplication::translate("Server", "Tekst za %1 sadrži znak NUL, koji server baze podataka ne može da sačuva. "
                                                  "Uklonite ga i sačuvajte ponovo.")
                            .arg(what));
}

// --- Result

Result::~Result() { PQclear(r_); }

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        PQclear(r_);
        r_ = other.r_;
        other.r_ = nullptr;
    }
    return *this;
}

int Result::Rows() const { return PQntuples(r_); }
int Result::Columns() const { return PQnfields(r_); }
bool Result::IsNull(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
std::string_view Result::Bytes(int row, int column) const {
    return std::string_view(PQgetvalue(r_, row, column), static_cast<size_t>(PQgetlength(r_, row, column)));
}
QString Result::Text(int row, int column) const {
    const std::string_view b = Bytes(row, column);
    return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}
unsigned Result::Type(int column) const { return PQftype(r_, column); }
QString Result::Name(int column) const { return QString::fromUtf8(PQfname(r_, column)); }
long Result::Affected() const {
    const char* n = PQcmdTuples(r_);
    return n && *n ? std::strtol(n, nullptr, 10) : 0;
}

// --- Client

Client::Client(std::string conninfo, int lockTimeoutMs)
    : conninfo_(std::move(conninfo)),
      lockTimeoutMs_(lockTimeoutMs),
      storeKey_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {
    // A failed connection is kept for its message; no destructor runs when we throw.
    try {
        connect();
    } catch (...) {
        PQfinish(conn_);
        throw;
    }
}

Client::~Client() { PQfinish(conn_); }

void Client::connect() {
    // The string's own keys come first; the client encoding is ours, since every text
    // of the data layer is UTF-8.
    // Network defaults go before the string, whose own keys (and its service's) win.
    const auto defaults = db::NetworkDefaults(QString::fromStdString(conninfo_));
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : defaults) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    for (const auto& [key, value] : {std::pair{"dbname", conninfo_.c_str()}, {"fallback_application_name", "projekat"},
                                     {"client_encoding", "UTF8"}}) {
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* c = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!c) throw db::Error(QCoreApplication::translate("Server", "Veza sa serverom baze podataka nije uspostavljena: nema dovoljno memorije."), ErrorKind::CannotOpen);
    int limitMs = 0;
    const Stop stop = waitConnecting(c, limitMs);
    if (stop != Stop::None) {
        PQfinish(conn_);
        conn_ = c;
        const QString where = Where();
        // Nothing is left half-open: the attempt's socket goes with it.
        PQfinish(conn_);
        conn_ = nullptr;
        if (stop == Stop::GivenUp)
            throw ServerError(QCoreApplication::translate("Server", "Povezivanje sa serverom baze podataka (%1) je prekinuto jer ste "
                                                                    "odustali od čekanja. Ništa nije otvoreno: pokušajte ponovo "
                                                                    "kada veza proradi.")
                                  .arg(where),
                              ErrorKind::CannotOpen, "57014");
        throw ServerError(QCoreApplication::translate("Server", "Veza sa serverom baze podataka nije uspostavljena (%1): server se "
                                                                "nije javio za %2 s.")
                              .arg(where)
                              .arg(limitMs / 1000),
                          ErrorKind::CannotOpen, "57014");
    }
    if (PQstatus(c) != CONNECTION_OK) {
        PQfinish(conn_);
        conn_ = c;
        QString reason = firstLine(PQerrorMessage(c));
        const QString passwords = db::PasswordFileIgnored();
        if (!passwords.isEmpty()) reason += QLatin1Char(' ') + passwords;
        throw ServerError(QCoreApplication::translate("Server", "Veza sa serverom baze podataka nije uspostavljena (%1): %2").arg(Where(), reason),
                          ErrorKind::CannotOpen, "08001");
    }
    PQfinish(conn_);
    conn_ = c;
    backend_ = PQbackendPID(conn_);
    idPrepared_ = notePrepared_ = swept_ = false;
    // The server's notices (a shutdown's warning) are no business of the desk's user.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    prepared_.clear();
    lost_ = false;
    ++connections_;
    applySettings();
    // Listened to again: what was said while there was no connection is not heard, so
    // the one listening is told to look again at what it shows.
    if (!channel_.empty()) {
        Exec(("LISTEN " + QuoteIdentifier(channel_)).c_str());
        if (heard_) heard_();
    }
}

void Client::Listen(std::string channel, std::function<void()> heard) {
    channel_ = std::move(channel);
    heard_ = std::move(heard);
    Exec(("LISTEN " + QuoteIdentifier(channel_)).c_str());
}

int Client::Socket() const { return conn_ && PQstatus(conn_) == CONNECTION_OK ? PQsocket(conn_) : -1; }

// libpq keeps what came in with a statement's answer in a queue of its own, and the
// socket it came over is read by then: taken from there after every answer.
void Client::takeNotifications() {
    if (!conn_ || channel_.empty()) return;
    const bool none = notifications_.empty();
    while (PGnotify* n = PQnotifies(conn_)) {
        // The desk's own stores are in its rows already.
        if (n->be_pid != backend_) notifications_.emplace_back(n->extra ? n->extra : "");
        PQfreemem(n);
    }
    if (none && !notifications_.empty() && running_ > 0 && heard_) heard_();
}

std::vector<std::string> Client::TakeNotifications() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK && running_ == 0) {
        PQconsumeInput(conn_);
        takeNotifications();
    }
    return std::exchange(notifications_, {});
}

namespace {
// How long a connect may take: libpq's connect_timeout (as it reads it: 1 is 2 s, 0 or
// less none) for each host named.
int connectLimitMs(PGconn* c) {
    int seconds = 0, hosts = 1;
    if (PQconninfoOption* options = PQconninfo(c)) {
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (!o->val || !*o->val) continue;
            const std::string_view key(o->keyword);
            if (key == "connect_timeout") seconds = std::atoi(o->val);
            if (key == "host" || key == "hostaddr")
                hosts = std::max(hosts, 1 + static_cast<int>(std::count(o->val, o->val + std::strlen(o->val), ',')));
        }
        PQconninfoFree(options);
    }
    if (seconds <= 0) return 0;
    return std::max(seconds, 2) * 1000 * hosts;
}
}  // namespace

Client::Stop Client::waitConnecting(pg_conn* c, int& limitMs) {
    // libpq's own connect would wait in poll, deaf to the user; here the wait is told of
    // about every tenth of a second, as a statement's is, and ends at its limit (libpq
    // leaves connect_timeout to whoever polls).
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    limitMs = connectLimitMs(c);
    const Clock::time_point start = Clock::now();
    Clock::time_point told = start;
    PostgresPollingStatusType st = PQstatus(c) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
        pollfd p{PQsocket(c), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = p.fd < 0 ? 1 : ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return Stop::None;  // libpq's next step says why
        if (ready > 0) st = PQconnectPoll(c);
        const Clock::time_point now = Clock::now();
        const auto waited = std::chrono::duration_cast<milliseconds>(now - start).count();
        if (st == PGRES_POLLING_OK || st == PGRES_POLLING_FAILED) break;
        if (limitMs > 0 && waited >= limitMs) return Stop::Limit;
        if (now - told < milliseconds(100)) continue;
        told = now;
        if (!db::engine::ObserveWait(static_cast<int>(waited))) return Stop::GivenUp;
    }
    return Stop::None;
}

QString Client::Where() const {
    if (!conn_) return QString();
    const QString host = QString::fromUtf8(PQhost(conn_) ? PQhost(conn_) : "");
    const QString db = QString::fromUtf8(PQdb(conn_) ? PQdb(conn_) : "");
    QString where = host.isEmpty() ? QCoreApplication::translate("Server", "lokalni server") : QCoreApplication::translate("Server", "server %1").arg(host);
    if (!db.isEmpty()) where += QCoreApplication::translate("Server", ", baza %1").arg(db);
    return where;
}

void Client::applySettings() {
    // ISO dates whatever the server's default; a row lock waited for as long as the
    // file engine waits for its lock; and whether stores can be noted here (each right
    // asked on its own: asked together, any one would do).
    const std::string sql = "SET datestyle = 'ISO, YMD'; SET lock_timeout = " + std::to_string(lockTimeoutMs_) +
                            "; SELECT coalesce(bool_and(has_table_privilege(c.oid, p)), false) FROM pg_class c, "
                            "unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) p "
                            "WHERE c.oid = to_regclass('\"Projekat_Cuvanja\"')";
    const Result notes = Exec(sql.c_str());
    notes_ = notes.Rows() == 1 && notes.Bytes(0, 0) == "t";
}

void Client::SetLockTimeout(int milliseconds) {
    lockTimeoutMs_ = milliseconds;
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) applySettings();
}

bool Client::InTransaction() const {
    const PGTransactionStatusType t = conn_ ? PQtransactionStatus(conn_) : PQTRANS_UNKNOWN;
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

void Client::ensure() {
    if (!lost_ && conn_ && PQstatus(conn_) == CONNECTION_OK) return;
    try {
        connect();
    } catch (const ServerError& e) {
        lost_ = true;
        // A connect given up or out of time says so itself.
        if (e.TimedOut()) throw ServerError(e.message(), ErrorKind::ConnectionLost, e.SqlState());
        throw ServerError(lostMessage(conn_ ? firstLine(PQerrorMessage(conn_)) : QString()), ErrorKind::ConnectionLost,
                          "08006");
    }
}

Result Client::check(pg_result* r) {
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
    fail(r);
}

void Client::fail(pg_result* raw) {
    Result r(raw);
    const std::string state = field(raw, PG_DIAG_SQLSTATE).toStdString();
    const QString primary = raw ? field(raw, PG_DIAG_MESSAGE_PRIMARY) : QString();
    const QString table = field(raw, PG_DIAG_TABLE_NAME);
    const QString column = field(raw, PG_DIAG_COLUMN_NAME);
    const QString constraint = field(raw, PG_DIAG_CONSTRAINT_NAME);
    // No SQLSTATE: libpq failed on its own, which it does when the socket is gone (the
    // status may still say OK until it next reads), and nothing else can be trusted then.
    if (state.empty() || lostState(state)) {
        lost_ = true;
        const QString reason = primary.isEmpty() ? firstLine(PQerrorMessage(conn_)) : primary;
        throw ServerError(lostMessage(reason), ErrorKind::ConnectionLost, state.empty() ? "08006" : state);
    }
    QString text = primary.isEmpty() ? firstLine(PQerrorMessage(conn_)) : primary;
    // A copy's failure says which table, line and column.
    const QString context = field(raw, PG_DIAG_CONTEXT);
    if (context.startsWith(QLatin1String("COPY "))) text += QStringLiteral(" (%1)").arg(context.section(QLatin1Char('\n'), 0, 0));
    // The same texts as the file engine's for the same failures.
    if (state == "23505") {
        const QStringList cols = keyColumns(field(raw, PG_DIAG_MESSAGE_DETAIL));
        throw ServerError(QStringLiteral("UNIQUE constraint failed: %1").arg(cols.isEmpty() ? table : qualified(table, cols)),
                          ErrorKind::Unique, state);
    }
    if (state == "23503") throw ServerError(QStringLiteral("FOREIGN KEY constraint failed"), ErrorKind::ForeignKey, state);
    if (state == "23502")
        throw ServerError(QStringLiteral("NOT NULL constraint failed: %1.%2").arg(table, column), ErrorKind::NotNull, state);
    if (state == "23514") throw ServerError(QStringLiteral("CHECK constraint failed: %1").arg(constraint), ErrorKind::Check, state);
    if (state == "55P03" || state == "40001" || state == "40P01")
        throw ServerError(db::engine::MessageFor(ErrorKind::Busy, text), ErrorKind::Busy, state);
    if (state == "22007" || state == "22008")
        throw ServerError(QCoreApplication::translate("Server", "Vrednost nije ispravan datum: %1").arg(text), ErrorKind::Other, state);
    if (state == "2200H")
        throw ServerError(QCoreApplication::translate("Server", "Tabela je potrošila svoj opseg brojeva za nove zapise (%1).").arg(text),
                          ErrorKind::KeyRangeExhausted, state);
    if (state == "PJ001")
        throw ServerError(QCoreApplication::translate("Server", "Broj %1 ne ostavlja mesta za nove zapise posle sebe, pa je "
                                                                "odbijen: unesite manji, ili nijedan za sledeći slobodan.")
                              .arg(primary),
                          ErrorKind::KeyRangeExhausted, state);
    if (state == "25006")
        throw ServerError(QCoreApplication::translate("Server", "Server baze podataka sada ne prima promene (%1).").arg(text), ErrorKind::ReadOnly, state);
    if (state == "42501" || state.rfind("28", 0) == 0)
        throw ServerError(QCoreApplication::translate("Server", "Pristup bazi podataka je odbijen (%1).").arg(text), ErrorKind::AccessDenied, state);
    if (state == "42P01") throw ServerError(text, ErrorKind::NoSuchTable, state);
    if (state == "53100") throw ServerError(db::engine::MessageFor(ErrorKind::DiskFull, text), ErrorKind::DiskFull, state);
    throw ServerError(text, ErrorKind::Other, state);
}

// --- waiting

void Client::sendFailed() {
    lost_ = true;
    throw ServerError(lostMessage(firstLine(PQerrorMessage(conn_))), ErrorKind::ConnectionLost, "08006");
}

bool Client::waitForInput() {
    // libpq would wait in poll for as long as a stalled link lasts; here the server's
    // silence has a limit, and the program is told of the wait about every tenth of a
    // second, also while rows are still coming, to show it and let the user give it up.
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point start = Clock::now();
    Clock::time_point heard = start, told = start;
    ++running_;
    struct Done {
        int& running;
        ~Done() { --running; }
    } done{running_};
    while (PQisBusy(conn_)) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (p.fd < 0) return true;  // gone: the next result says so
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return true;
        const Clock::time_point now = Clock::now();
        if (ready > 0) {
            if (!PQconsumeInput(conn_)) return true;
            heard = now;
        }
        const auto silent = std::chrono::duration_cast<milliseconds>(now - heard).count();
        if (waitLimitMs_ > 0 && silent >= waitLimitMs_) return false;
        if (now - told < milliseconds(100)) continue;
        told = now;
        if (!db::engine::ObserveWait(static_cast<int>(std::chrono::duration_cast<milliseconds>(now - start).count())))
            return false;
    }
    return true;
}

pg_result* Client::next() {
    if (gaveUp_) return nullptr;
    if (!waitForInput()) {
        gaveUp_ = true;
        // The server is told to stop, from a thread of its own, since on a dead link the
        // request itself may wait; then this connection is dropped.
        if (PGcancel* cancel = PQgetCancel(conn_)) {
            std::thread([cancel] {
                char error[256];
                PQcancel(cancel, error, sizeof error);
                PQfreeCancel(cancel);
            }).detach();
        }
        lost_ = true;
        PQfinish(conn_);
        conn_ = nullptr;
        return nullptr;
    }
    PGresult* r = PQgetResult(conn_);
    ++running_;
    takeNotifications();
    --running_;
    return r;
}

void Client::gaveUp() {
    gaveUp_ = false;
    throw ServerError(QCoreApplication::translate("Server", "Server baze podataka nije odgovorio na vreme, pa je čekanje "
                                                            "prekinuto. Ovde se ništa ne gubi: sledeći korak se ponovo "
                                                            "povezuje; tada ponovo sačuvajte zapis."),
                      ErrorKind::ConnectionLost, "57014");
}

Result Client::collect() {
    const auto failed = [](PGresult* r) {
        const ExecStatusType st = PQresultStatus(r);
        return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
    };
    PGresult* kept = nullptr;  // the first failure, else the last result
    while (PGresult* r = next()) {
        if (kept && failed(kept)) {
            PQclear(r);
        } else {
            PQclear(kept);
            kept = r;
        }
        if (PQstatus(conn_) == CONNECTION_BAD) break;
    }
    if (gaveUp_) {
        PQclear(kept);
        gaveUp();
    }
    return check(kept);
}

Result Client::Exec(const char* sql) {
    ensure();
    if (!PQsendQuery(conn_, sql)) sendFailed();
    return collect();
}

namespace {
// libpq reads a text parameter up to its NUL, so each is copied with one at its end;
// a NUL inside would cut the value short without a word, so it is refused.
struct Bound {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    explicit Bound(std::span<const Param> params) {
        texts.reserve(params.size());
        values.reserve(params.size());
        for (const Param& p : params) {
            if (p.null) {
                texts.emplace_back();
                continue;
            }
            CheckNoNul(p.text, QCoreApplication::translate("Server", "vrednost"));
            texts.emplace_back(p.text);
        }
        for (size_t i = 0; i < params.size(); ++i) values.push_back(params[i].null ? nullptr : texts[i].c_str());
    }
};

// The store's transaction id, read in its pipeline.
const char kTransactionId[] = "SELECT pg_current_xact_id()::text";
const char kTransactionIdName[] = "projekat_xact_id";
// In its place, the store noted: the client's key, the store's number (the note's row
// then says which transaction wrote it).
const char kNote[] =
    "INSERT INTO \"Projekat_Cuvanja\" (\"Kljuc\", \"Broj\") VALUES ($1, $2) "
    "ON CONFLICT (\"Kljuc\") DO UPDATE SET \"Broj\" = EXCLUDED.\"Broj\", \"Vreme\" = now()";
const char kNoteName[] = "projekat_note";
// Notes of clients not heard of for a week, whose answers nobody waits for any more;
// those another desk is sweeping or rewriting now are left to it.
const char kSweep[] =
    "DELETE FROM \"Projekat_Cuvanja\" WHERE \"Kljuc\" IN (SELECT \"Kljuc\" FROM \"Projekat_Cuvanja\" "
    "WHERE \"Vreme\" < now() - interval '7 days' FOR UPDATE SKIP LOCKED)";
}  // namespace

Result Client::Exec(std::string_view sql, std::span<const Param> params, bool binaryResult) {
    ensure();
    const std::string text(sql);
    const Bound b(params);
    if (!PQsendQueryParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, b.values.data(), nullptr,
                           nullptr, binaryResult ? 1 : 0))
        sendFailed();
    return collect();
}

Result Client::ExecPrepared(std::string_view sql, std::span<const Param> params, bool binaryResult) {
    ensure();
    const Bound b(params);
    const int n = static_cast<int>(params.size());
    const auto it = prepared_.find(std::string(sql));
    if (it != prepared_.end()) {
        if (!PQsendQueryPrepared(conn_, it->second.c_str(), n, b.values.data(), nullptr, nullptr, binaryResult ? 1 : 0))
            sendFailed();
        return collect();
    }
    // Prepared and run in one round trip: both sent at once in a pipeline.
    std::string key(sql);
    std::string name = "p" + std::to_string(++nextName_);
    if (!PQenterPipelineMode(conn_)) sendFailed();
    if (!PQsendPrepare(conn_, name.c_str(), key.c_str(), n, nullptr) ||
        !PQsendQueryPrepared(conn_, name.c_str(), n, b.values.data(), nullptr, nullptr, binaryResult ? 1 : 0) ||
        !PQpipelineSync(conn_))
        sendFailed();
    // The preparing's answer, the run's, then the sync's; the first failure is the one told.
    PGresult* failure = nullptr;
    Result run;
    int part = 0;
    bool synced = false;
    while (part <= 2) {
        PGresult* r = next();
        if (!r) {
            if (gaveUp_ || !conn_ || PQstatus(conn_) == CONNECTION_BAD) break;
            ++part;
            continue;
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            synced = true;
            break;
        }
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok && st != PGRES_PIPELINE_ABORTED && !failure) {
            failure = r;
            continue;
        }
        // A statement once prepared stays so whatever its run does (it is the session's,
        // not the transaction's): known from here on, or each failed run would leave one.
        if (ok && part == 0) prepared_.emplace(key, name);
        if (ok && part == 1) {
            run = Result(r);
            continue;
        }
        PQclear(r);
    }
    if (gaveUp_) {
        PQclear(failure);
        gaveUp();
    }
    if (!synced) {
        if (failure) fail(failure);  // the connection's failure, said as such
        sendFailed();
    }
    PQexitPipelineMode(conn_);
    if (failure) fail(failure);
    return run;
}

Result Client::Store(std::string_view sql, std::span<const Param> params, bool binaryResult, bool keep) {
    ensure();
    if (InTransaction()) return keep ? ExecPrepared(sql, params, binaryResult) : Exec(sql, params, binaryResult);
    if (unresolved_) askEarlier(sql, params);
    const std::string text(sql);
    const Bound b(params);
    const int n = static_cast<int>(params.size());
    std::string name;
    bool prepareNow = false;
    if (keep) {
        const auto it = prepared_.find(text);
        prepareNow = it == prepared_.end();
        name = prepareNow ? "p" + std::to_string(++nextName_) : it->second;
    }
    // Sent at once, a transaction of its own up to the sync: the id (or the note), then
    // the statement; what is prepared once per connection goes first the first time, the
    // sweep of old notes after the statement the first time.
    enum class Part { Preparing, PreparingId, PreparingNote, Id, Statement, Sweep };
    std::vector<Part> parts;
    const bool note = notes_ && noteStores_;
    const std::string number = note ? std::to_string(++stores_) : std::string();
    if (!PQenterPipelineMode(conn_)) sendFailed();
    bool sent = true;
    if (prepareNow) {
        sent = sent && PQsendPrepare(conn_, name.c_str(), text.c_str(), n, nullptr);
        parts.push_back(Part::Preparing);
    }
    if (note) {
        if (!notePrepared_) {
            sent = sent && PQsendPrepare(conn_, kNoteName, kNote, 2, nullptr);
            parts.push_back(Part::PreparingNote);
        }
        const std::array<const char*, 2> noted{storeKey_.c_str(), number.c_str()};
        sent = sent && PQsendQueryPrepared(conn_, kNoteName, 2, noted.data(), nullptr, nullptr, 0);
    } else {
        if (!idPrepared_) {
            sent = sent && PQsendPrepare(conn_, kTransactionIdName, kTransactionId, 0, nullptr);
            parts.push_back(Part::PreparingId);
        }
        sent = sent && PQsendQueryPrepared(conn_, kTransactionIdName, 0, nullptr, nullptr, nullptr, 0);
    }
    parts.push_back(Part::Id);
    sent = sent && (keep ? PQsendQueryPrepared(conn_, name.c_str(), n, b.values.data(), nullptr, nullptr, binaryResult ? 1 : 0)
                         : PQsendQueryParams(conn_, text.c_str(), n, nullptr, b.values.data(), nullptr, nullptr,
                                             binaryResult ? 1 : 0));
    parts.push_back(Part::Statement);
    const bool sweep = note && !swept_;
    if (sweep) {
        sent = sent && PQsendQueryParams(conn_, kSweep, 0, nullptr, nullptr, nullptr, nullptr, 0);
        parts.push_back(Part::Sweep);
    }
    sent = sent && PQpipelineSync(conn_);
    // The answers in the same order, then the sync's.
    std::optional<std::string> xid;
    Result statement;
    PGresult* failure = nullptr;
    Part failedPart = Part::Preparing;
    bool synced = false, lost = !sent;
    QString reason;
    size_t part = 0;
    while (!lost && part <= parts.size()) {
        PGresult* r = next();
        if (!r) {
            if (gaveUp_ || !conn_ || PQstatus(conn_) == CONNECTION_BAD) {
                lost = true;
                break;
            }
            ++part;  // the end of one part's answers
            continue;
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            synced = true;
            break;
        }
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok && st != PGRES_PIPELINE_ABORTED) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            if (!state || lostState(state)) {
                reason = firstLine(PQresultErrorMessage(r));
                PQclear(r);
                lost = true;
                break;
            }
            if (!failure) {
                failure = r;
                failedPart = part < parts.size() ? parts[part] : Part::Preparing;
                continue;
            }
        }
        const Part which = part < parts.size() ? parts[part] : Part::Preparing;
        if (ok && which == Part::PreparingId) idPrepared_ = true;
        if (ok && which == Part::PreparingNote) notePrepared_ = true;
        // Prepared stays prepared though the store fails (see ExecPrepared).
        if (ok && which == Part::Preparing) prepared_.emplace(text, name);
        if (ok && which == Part::Id && PQntuples(r) == 1) xid = std::string(PQgetvalue(r, 0, 0));
        if (ok && which == Part::Statement) {
            statement = Result(r);
            continue;
        }
        PQclear(r);
    }
    if (!lost && !synced) lost = true;
    if (!lost) {
        PQexitPipelineMode(conn_);
        if (failure && note && failedPart != Part::Preparing && failedPart != Part::Statement) {
            // The notes went (the table dropped, its rights taken) since this connection
            // found them: the store, rolled back whole, goes again without.
            PQclear(failure);
            notes_ = false;
            return Store(sql, params, binaryResult, keep);
        }
        if (failure) fail(failure);
        if (sweep) swept_ = true;
        return statement;
    }
    PQclear(failure);
    if (reason.isEmpty() && conn_) reason = firstLine(PQerrorMessage(conn_));
    if (gaveUp_) reason = QCoreApplication::translate("Server", "server nije odgovorio na vreme");
    gaveUp_ = false;
    lost_ = true;
    return outcome(xid, number, std::move(statement), reason, text, params);
}

namespace {
QString unknownMessage(const QString& why) {
    return QCoreApplication::translate(
               "Server", "Veza sa serverom baze podataka je prekinuta (%1) pre nego što je server javio da li je zapis sačuvan. "
                         "Zatvorite i otvorite tabele da vidite da li je zapis tu pre nego što ga ponovo sačuvate.")
        .arg(why);
}
QString storedMessage(const QString& why) {
    return QCoreApplication::translate("Server", "Zapis je sačuvan, ali je odgovor servera izgubljen (%1).").arg(why);
}
std::vector<std::optional<std::string>> copied(std::span<const Param> params) {
    std::vector<std::optional<std::string>> out;
    for (const Param& p : params) out.push_back(p.null ? std::nullopt : std::optional<std::string>(std::string(p.text)));
    return out;
}
}  // namespace

bool Client::endOld(const std::string& pid) {
    // The old connection's server process may live on behind a stalled link and get the
    // store late: it is ended first (it is the desk's own login's), so that what is found
    // now stays so. Not ended within the wait, it may still commit.
    const Result ended = Exec("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE pid = $1 AND usename = current_user",
                              std::array{Param::Text(pid)});
    return ended.Rows() == 0 || ended.Bytes(0, 0) == "t";
}

bool Client::noted(const std::string& number, std::string& written) {
    // The note is this store's only where the store committed; its row's writer is then
    // the store's transaction.
    const Result note = Exec("SELECT \"Broj\"::text, xmin::text FROM \"Projekat_Cuvanja\" WHERE \"Kljuc\" = $1",
                             std::array{Param::Text(storeKey_)});
    if (note.Rows() != 1 || note.Bytes(0, 0) != number) return false;
    written = std::string(note.Bytes(0, 1));
    return true;
}

Result Client::outcome(const std::optional<std::string>& xid, const std::string& number, Result statement,
                       const QString& reason, std::string_view sql, std::span<const Param> params) {
    const QString why = reason.isEmpty() ? QCoreApplication::translate("Server", "bez navedenog razloga") : reason;
    const QString unknown = unknownMessage(why);
    // Asked on a new connection, the old one's answer being gone with it.
    const std::string old = std::to_string(backend_);
    std::string status, written = xid.value_or(std::string());
    // A noted store not to be told now is asked for again when the same store is sent
    // again (the user storing the record again as it was).
    const auto later = [&] {
        if (!number.empty()) unresolved_ = Unresolved{number, old, std::string(sql), copied(params), why};
    };
    try {
        if (!endOld(old)) {
            later();
            throw db::StoreLost(unknown, ErrorKind::OutcomeUnknown, written);
        }
        if (!number.empty()) {
            status = noted(number, written) ? "committed" : "aborted";
        } else {
            if (!xid) throw db::StoreLost(unknown, ErrorKind::OutcomeUnknown);
            status = std::string(Exec("SELECT pg_xact_status($1::xid8)", std::array{Param::Text(*xid)}).Bytes(0, 0));
        }
    } catch (const ServerError&) {
        later();
        throw db::StoreLost(unknown, ErrorKind::OutcomeUnknown, written);
    }
    if (status == "committed") {
        if (statement.get()) return statement;
        throw db::StoreLost(storedMessage(why), ErrorKind::StoredReplyLost, written);
    }
    if (status == "aborted")
        throw ServerError(QCoreApplication::translate("Server", "Veza sa serverom baze podataka je prekinuta (%1) pre nego što je "
                                                                "zapis sačuvan, pa ništa nije promenjeno. Ovde se ništa ne gubi: "
                                                                "sačuvajte zapis ponovo.")
                              .arg(why),
                          ErrorKind::ConnectionLost, "08006");
    throw db::StoreLost(unknown, ErrorKind::OutcomeUnknown, written);
}

void Client::askEarlier(std::string_view sql, std::span<const Param> params) {
    Unresolved earlier = std::move(*unresolved_);
    unresolved_.reset();
    // Another store (the record changed since, or another one) is the user's own choice.
    if (earlier.sql != sql || earlier.params != copied(params)) return;
    std::string written;
    bool ended = false, committed = false;
    try {
        ended = endOld(earlier.backend);
        committed = ended && noted(earlier.number, written);
    } catch (const ServerError&) {
        unresolved_ = std::move(earlier);
        throw;
    }
    if (!ended) {
        const QString why = earlier.why;
        unresolved_ = std::move(earlier);
        throw db::StoreLost(unknownMessage(why), ErrorKind::OutcomeUnknown);
    }
    // Stored the first time: shown as stored, not stored twice.
    if (committed) throw db::StoreLost(storedMessage(earlier.why), ErrorKind::StoredReplyLost, written);
}

void Client::CopyBegin(const std::string& sql) {
    ensure();
    copyBroken_ = false;
    PGresult* start = PQexec(conn_, sql.c_str());
    if (!start || PQresultStatus(start) != PGRES_COPY_IN) {
        check(start);
        throw db::Error(QCoreApplication::translate("Server", "Server nije primio redove kopije."));
    }
    PQclear(start);
}

void Client::CopyPut(std::string_view rows) {
    if (copyBroken_ || rows.empty()) return;
    if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1) copyBroken_ = true;
}

void Client::CopyEnd() {
    PQputCopyEnd(conn_, nullptr);
    // The copy's own result, then the end of the command.
    PGresult* failed = nullptr;
    while (PGresult* r = PQgetResult(conn_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed) {
            failed = r;
            continue;
        }
        PQclear(r);
    }
    if (failed) fail(failed);
}

void Client::CopyAbort() noexcept {
    PQputCopyEnd(conn_, "stopped by the client");
    while (PGresult* r = PQgetResult(conn_)) PQclear(r);
}

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace pg
