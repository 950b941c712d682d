#include "database/engine/postgres/PostgresClient.h"

#include "database/engine/Engine.h"

#include <libpq-fe.h>

#include <QStringList>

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
    return QStringLiteral("The connection to the database server was lost (%1). Nothing is lost here: "
                          "the next step connects again; store the record again then.")
        .arg(reason.isEmpty() ? QStringLiteral("no reason given") : reason);
}

}  // namespace

void CheckNoNul(std::string_view text, const QString& what) {
    if (text.find('\0') != std::string_view::npos)
        throw db::Error(QStringLiteral("The text for %1 holds a NUL character, which the database server cannot store. "
                                       "Remove it and store again.")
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

Client::Client(std::string conninfo, int lockTimeoutMs) : conninfo_(std::move(conninfo)), lockTimeoutMs_(lockTimeoutMs) {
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
    const char* keys[] = {"dbname", "fallback_application_name", "client_encoding", nullptr};
    const char* values[] = {conninfo_.c_str(), "projekat", "UTF8", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 1);
    if (!c) throw db::Error(QStringLiteral("Could not connect to the database server: out of memory."), ErrorKind::CannotOpen);
    if (PQstatus(c) != CONNECTION_OK) {
        PQfinish(conn_);
        conn_ = c;
        const QString reason = firstLine(PQerrorMessage(c));
        throw ServerError(QStringLiteral("Could not connect to the database server (%1): %2").arg(Where(), reason),
                          ErrorKind::CannotOpen, "08001");
    }
    PQfinish(conn_);
    conn_ = c;
    // The server's notices (a shutdown's warning) are no business of the desk's user.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    prepared_.clear();
    lost_ = false;
    applySettings();
}

QString Client::Where() const {
    if (!conn_) return QString();
    const QString host = QString::fromUtf8(PQhost(conn_) ? PQhost(conn_) : "");
    const QString db = QString::fromUtf8(PQdb(conn_) ? PQdb(conn_) : "");
    QString where = host.isEmpty() ? QStringLiteral("the local server") : QStringLiteral("host %1").arg(host);
    if (!db.isEmpty()) where += QStringLiteral(", database %1").arg(db);
    return where;
}

void Client::applySettings() {
    // ISO dates whatever the server's default; a row lock waited for as long as the
    // file engine waits for its lock.
    const std::string sql = "SET datestyle = 'ISO, YMD'; SET lock_timeout = " + std::to_string(lockTimeoutMs_);
    check(PQexec(conn_, sql.c_str()));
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
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        lost_ = true;
        throw ServerError(lostMessage(firstLine(PQerrorMessage(conn_))), ErrorKind::ConnectionLost, "08006");
    }
    lost_ = false;
    prepared_.clear();
    applySettings();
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
        throw ServerError(QStringLiteral("The value is not a valid date: %1").arg(text), ErrorKind::Other, state);
    if (state == "2200H")
        throw ServerError(QStringLiteral("The table has used up its range of numbers for new records (%1).").arg(text),
                          ErrorKind::KeyRangeExhausted, state);
    if (state == "25006")
        throw ServerError(QStringLiteral("The database server takes no changes now (%1).").arg(text), ErrorKind::ReadOnly, state);
    if (state == "42501" || state.rfind("28", 0) == 0)
        throw ServerError(QStringLiteral("Access to the database was denied (%1).").arg(text), ErrorKind::AccessDenied, state);
    if (state == "42P01") throw ServerError(text, ErrorKind::NoSuchTable, state);
    if (state == "53100") throw ServerError(db::engine::MessageFor(ErrorKind::DiskFull, text), ErrorKind::DiskFull, state);
    throw ServerError(text, ErrorKind::Other, state);
}

Result Client::Exec(const char* sql) {
    ensure();
    return check(PQexec(conn_, sql));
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
            CheckNoNul(p.text, QStringLiteral("a value"));
            texts.emplace_back(p.text);
        }
        for (size_t i = 0; i < params.size(); ++i) values.push_back(params[i].null ? nullptr : texts[i].c_str());
    }
};
}  // namespace

Result Client::Exec(std::string_view sql, std::span<const Param> params, bool binaryResult) {
    ensure();
    const std::string text(sql);
    const Bound b(params);
    return check(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, b.values.data(), nullptr,
                              nullptr, binaryResult ? 1 : 0));
}

Result Client::ExecPrepared(std::string_view sql, std::span<const Param> params, bool binaryResult) {
    ensure();
    std::string key(sql);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
        std::string name = "p" + std::to_string(++nextName_);
        check(PQprepare(conn_, name.c_str(), key.c_str(), static_cast<int>(params.size()), nullptr));
        it = prepared_.emplace(std::move(key), std::move(name)).first;
    }
    const Bound b(params);
    return check(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()), b.values.data(), nullptr,
                                nullptr, binaryResult ? 1 : 0));
}

void Client::CopyIn(const char* sql, const std::function<bool(std::string& chunk)>& next) {
    ensure();
    PGresult* start = PQexec(conn_, sql);
    if (!start || PQresultStatus(start) != PGRES_COPY_IN) {
        check(start);
        return;
    }
    PQclear(start);
    std::string chunk;
    try {
        bool more = true;
        while (more) {
            chunk.clear();
            more = next(chunk);
            if (!chunk.empty() && PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) break;
        }
    } catch (...) {
        PQputCopyEnd(conn_, "stopped by the client");
        while (PGresult* r = PQgetResult(conn_)) PQclear(r);
        throw;
    }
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
