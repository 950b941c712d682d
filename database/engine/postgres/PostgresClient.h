#pragma once
// A thin RAII layer over libpq: a session with a database server, results, and
// statements prepared once per text. Values always travel as bound parameters, in
// text form; results come in text or binary form as the caller asks. Every failure
// becomes a db::Error of the kind and with the message the file engine gives for the
// same failure, so the layers above need not know which engine answered.
//
// A session whose connection was lost says so once, with the server's reason, and
// connects again at its next use; what was prepared on the old connection is
// prepared again when it is next used.

#include "database/engine/Error.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace pg {

// A failure the server reported, with its SQLSTATE (empty when libpq failed on its own).
class ServerError : public db::Error {
public:
    ServerError(const QString& message, db::ErrorKind kind, std::string sqlstate)
        : db::Error(message, kind), sqlstate_(std::move(sqlstate)) {}
    const std::string& SqlState() const { return sqlstate_; }
    // A serialization failure or a deadlock: the whole transaction may be run again.
    bool Retryable() const { return sqlstate_ == "40001" || sqlstate_ == "40P01"; }
    bool ConnectionLost() const { return kind() == db::ErrorKind::ConnectionLost; }
    // The wait for the answer ran out or was given up: not worth waiting for again.
    bool TimedOut() const { return sqlstate_ == "57014"; }

private:
    std::string sqlstate_;
};

// One bound value in text form.
struct Param {
    std::string_view text;
    bool null = true;

    static Param Null() { return {}; }
    static Param Text(std::string_view s) { return {s, false}; }
};

// The text of a parameter may hold no NUL byte: the server cannot store one in a text.
// Throws db::Error naming what (a field) otherwise.
void CheckNoNul(std::string_view text, const QString& what);

class Result {
public:
    Result() = default;
    explicit Result(pg_result* r) : r_(r) {}
    ~Result();
    Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
    Result& operator=(Result&& other) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    pg_result* get() const { return r_; }
    int Rows() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    std::string_view Bytes(int row, int column) const;
    QString Text(int row, int column) const;
    // The column's type as the server's type oid, and its name.
    unsigned Type(int column) const;
    QString Name(int column) const;
    // The rows a command touched (UPDATE, DELETE, INSERT).
    long Affected() const;

private:
    pg_result* r_ = nullptr;
};

class Client {
public:
    // Connects at once; throws db::Error saying which server and libpq's reason.
    // lockTimeoutMs: how long a statement waits on a row another desk holds.
    Client(std::string conninfo, int lockTimeoutMs);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    pg_conn* get() const { return conn_; }
    // Where the session connects to, for messages: the host (or socket folder) and database.
    QString Where() const;
    void SetLockTimeout(int milliseconds);
    bool InTransaction() const;

    // A statement without parameters (BEGIN, SET, DDL); rows are in the result.
    Result Exec(const char* sql);
    // A statement with bound parameters, planned at each call.
    Result Exec(std::string_view sql, std::span<const Param> params, bool binaryResult = false);
    // The same through a statement prepared once per text on this connection.
    Result ExecPrepared(std::string_view sql, std::span<const Param> params, bool binaryResult = false);
    // A store: the statement as a transaction of its own, sent together with the read of
    // its transaction's id in one round trip (libpq's pipeline mode), through a statement
    // prepared once per text when keep. Where the database has "Projekat_Cuvanja" and the
    // login may write it, the id is read by noting the store there (this client's key and
    // the store's number) in the same transaction, so that its fate can be told even when
    // no byte of the answer came. When the answer is lost, the transaction's fate is asked
    // of the server on a new connection, once the old connection's server process is
    // ended, before anything is said: committed with its rows read, the result; committed
    // without, db::StoreLost (StoredReplyLost, its marker the id); not committed, the usual
    // ConnectionLost; not to be told (no note and no id, the server not reached), StoreLost
    // (OutcomeUnknown, with the id where it came). Inside a transaction of the caller's, a
    // plain statement.
    Result Store(std::string_view sql, std::span<const Param> params, bool binaryResult, bool keep);
    // Whether stores are noted where the database lets them be (on unless turned off, for
    // measuring what the note costs).
    void SetNoteStores(bool on) { noteStores_ = on; }
    // How long the server may stay silent in any wait before the wait is given up (the
    // statement cancelled, the connection dropped and ConnectionLost thrown); 0 for none.
    void SetWaitLimit(int milliseconds) { waitLimitMs_ = milliseconds; }
    // Other connections' changes: LISTENs on the channel from now on, on every
    // connection made. heard is told when a notification was taken in while a statement
    // ran (the socket will not show it again) and when a new connection was made.
    void Listen(std::string channel, std::function<void()> heard);
    // The payloads of other connections' notifications since the last call; takes in
    // what the socket holds without waiting and without a word to the server.
    std::vector<std::string> TakeNotifications();
    // The socket of the connection; -1 when there is none.
    int Socket() const;
    // Whether a statement is under way (its wait lets the event loop run).
    bool Running() const { return running_ > 0; }
    // How many connections were made: a new one may have missed notifications.
    int Connections() const { return connections_; }
    // COPY ... FROM STDIN, in steps (pg::CopyIn puts them together): CopyBegin sends the
    // statement, CopyPut rows in COPY's text form, CopyEnd finishes it and throws what the
    // server refused, CopyAbort ends it unfinished, so the server stores none of its rows.
    void CopyBegin(const std::string& sql);
    void CopyPut(std::string_view rows);
    void CopyEnd();
    void CopyAbort() noexcept;

private:
    void connect();
    // Waits for a connect started (c) to end, within its limit (set), the user told.
    enum class Stop { None, Limit, GivenUp };
    Stop waitConnecting(pg_conn* c, int& limitMs);
    void ensure();
    Result check(pg_result* r);
    // The next result of what was sent, waited for within the limit; null at the end.
    // On a wait given up, null with gaveUp_ set and the connection dropped.
    pg_result* next();
    bool waitForInput();
    // The results of one sent command, as PQexec gives them: the first failure, else the last.
    Result collect();
    [[noreturn]] void sendFailed();
    [[noreturn]] void gaveUp();
    // What became of a store whose answer was lost (see Store).
    // number: the store's in its note, empty where it was not noted.
    Result outcome(const std::optional<std::string>& xid, const std::string& number, Result statement,
                   const QString& reason, std::string_view sql, std::span<const Param> params);
    // Ends the old connection's server process (pid); false when it did not end in time.
    bool endOld(const std::string& pid);
    // Whether the note says the store numbered number committed; written: its transaction.
    bool noted(const std::string& number, std::string& written);
    // A noted store whose fate could not be told, asked for when the same store is sent
    // again: committed, it is not sent again (StoreLost, StoredReplyLost).
    void askEarlier(std::string_view sql, std::span<const Param> params);
    [[noreturn]] void fail(pg_result* r);
    void applySettings();

    std::string conninfo_;
    int lockTimeoutMs_;
    pg_conn* conn_ = nullptr;
    bool lost_ = false;  // the last use lost the connection: connect again at the next
    std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
    int nextName_ = 0;
    int waitLimitMs_ = kDefaultWaitLimitMs;
    bool gaveUp_ = false;  // the last wait was given up
    int backend_ = 0;      // the server's process of the connection made last
    bool idPrepared_ = false;  // the read of a store's transaction id, on this connection
    // A store's note: this client's key (its own, made here), the stores sent under it,
    // whether this connection's database takes notes, its statement prepared, and the
    // old notes swept on this connection.
    std::string storeKey_;
    long long stores_ = 0;
    bool notes_ = false;
    bool noteStores_ = true;
    bool notePrepared_ = false;
    bool swept_ = false;
    struct Unresolved {
        std::string number, backend, sql;
        std::vector<std::optional<std::string>> params;
        QString why;
    };
    std::optional<Unresolved> unresolved_;
    bool copyBroken_ = false;  // a put of the copy failed: its end tells the server's reason
    // Notifications: the channel listened to (empty: none), who is told, what was heard.
    std::string channel_;
    std::function<void()> heard_;
    std::vector<std::string> notifications_;
    int running_ = 0;
    int connections_ = 0;
    void takeNotifications();

public:
    static constexpr int kDefaultWaitLimitMs = 30000;
};

// "name" with embedded double quotes doubled.
std::string QuoteIdentifier(std::string_view name);

// The server's type oids the data layer tells apart.
namespace oid {
inline constexpr unsigned kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
                          kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
                          kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;
}

}  // namespace pg
