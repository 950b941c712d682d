#pragma once
// What the data layer asks of a database engine, and nothing of any one engine.
//
// An engine provides a Session (one open connection), its Statements and its Dialect
// (the few pieces of SQL that differ between engines). Everything above this header
// writes SQL from the Dialect's pieces and standard SQL only, binds every value as a
// parameter (never written into the text), and reads rows as typed values.
//
// Failures: every failing call throws db::Error with kind() set from the engine's own
// code, a message the user can read (the engine's text where it names the table and
// column, as for constraints), and code() the engine's numeric code where it has one.
//
// Locks: a statement holds what it reads only while rows are being stepped; at the end
// of its rows, on failure and on Reset it lets go, so an idle connection holds nothing.
//
// Threads: a Session and its statements are used from one thread.

#include "database/engine/Error.h"
#include "database/engine/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {
namespace engine {

class Session;
class Trace;

// --- reading the schema

// How one stored row is found again to update or delete it.
enum class RowIdentity {
    PrimaryKey,  // by the table's primary key
    RowId,       // no primary key: by an id the engine keeps per row (Dialect::RowIdColumn)
    None,        // no way to address one row (a view; no key on an engine without row ids):
                 // the rows can be read, never changed
};

struct ColumnInfo {
    QString name;
    // As declared ("INTEGER", "DATE", "numeric(8,2)"); the data layer takes the field's
    // kind from it. An engine whose type names would mislead that names the kind's type.
    QString declaredType;
    bool notNull = false;
    bool hasDefault = false;
    int primaryKey = 0;  // 1-based position in the primary key; 0: not part of it
    // The engine fills it in when a new row leaves it out (a row id alias or
    // AUTOINCREMENT key; serial or identity), so it is never required.
    bool engineAssigned = false;
};

struct IndexInfo {
    QString name;
    std::vector<QString> columns;  // in index order; an expression as an empty name
    bool unique = false;
    bool partial = false;  // holds only the rows of a WHERE: no help in general
};

// A foreign key that the engine checks on every row, when each statement ends: one
// valid for the rows there already, not deferred. An engine may leave them out; the data
// layer then reads what it would otherwise know from them.
struct ForeignKey {
    std::vector<QString> columns;     // of this table
    QString table;                    // the table they name, as the engine names it
    std::vector<QString> referenced;  // its columns, paired with columns
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;  // in table order: the order of SELECT *
    // Every index a look-up by equality can use, the table's own key order included
    // where the engine keeps rows in it (an integer primary key on a row id table).
    std::vector<IndexInfo> indexes;
    RowIdentity identity = RowIdentity::PrimaryKey;
    // The engine keeps a row id per row (Dialect::RowIdColumn), whether or not it is
    // the key: a new row is then read back by Session::LastInsertId().
    bool rowIds = false;
    std::vector<ForeignKey> foreignKeys;

    // Whether a look-up by equality on these columns (in any order) is served by an
    // index: one that is not partial and whose first columns are exactly these.
    bool Covers(const std::vector<QString>& columns) const;
    // The primary key's columns (positions into columns) in key order.
    std::vector<int> KeyColumns() const;
};

// --- what differs between engines beyond their SQL

// What an engine can do that the data layer asks for, as data: the writer chooses its
// statements from it, never from the engine's name.
struct Capabilities {
    // How a new row is read back, with what the engine assigned (a counted key, defaults).
    enum class NewRow {
        // INSERT ... RETURNING <columns> gives it back; the insert is then a transaction
        // of its own.
        Returned,
        // Read in the insert's transaction by the engine's row id of it
        // (Session::LastInsertId), on tables with row ids; by its key on the others.
        ByRowId,
        // Read in the insert's transaction by its key, a counted key left empty taking the
        // value the engine gave it (Session::LastInsertId, as AUTO_INCREMENT engines tell).
        ByLastInsertId,
    };
    NewRow newRow = NewRow::ByRowId;
    // UPDATE ... RETURNING <columns> gives the changed row back, and a guarded UPDATE or
    // DELETE is then a transaction of its own. When not, each is made inside a write
    // transaction and a changed row read again there.
    bool updateReturning = false;
};

// --- SQL that differs between engines

class Dialect {
public:
    virtual ~Dialect() = default;
    // "name" with embedded double quotes doubled, as UTF-8.
    virtual QByteArray Quote(const QString& identifier) const;
    // The n-th parameter (1-based) of a statement: "?" or "$n".
    virtual QByteArray Placeholder(int n) const = 0;
    // Equality that takes NULL as equal to NULL, against parameter n:
    // `c IS ?` or `c IS NOT DISTINCT FROM $n`.
    virtual QByteArray NullSafeEquals(const QByteArray& quotedColumn, int n) const = 0;
    // The condition of a link column holding no value: NULL, and on a text column (or
    // on an engine whose columns take any type) also ''. Takes no parameter.
    virtual QByteArray IsEmpty(const QByteArray& quotedColumn, bool textColumn) const = 0;
    // The engine's per-row id as a select-list item ("rowid"); empty when it has none,
    // and then a table without primary key cannot be changed.
    virtual QByteArray RowIdColumn() const = 0;
    // What the engine can do for the writer (see Capabilities).
    virtual Capabilities Caps() const = 0;
    // The rows written by the committed store a StoreLost's marker names, against
    // parameter n (the marker's text); empty where stores are never lost so.
    virtual QByteArray WrittenBy(int /*n*/) const { return QByteArray(); }
    // An integer column equal to one of a list of integers given as one parameter n
    // (the list's text, "{1,2,3}"); empty where the engine takes no such list, and then
    // each value is a parameter of its own.
    virtual QByteArray InIntegers(const QByteArray& /*quotedColumn*/, int /*n*/) const { return QByteArray(); }
};

// --- statements

// The rows of one run handed over whole (Statement::TakeRows), read a row at a time in
// any order: a server's result, converted by the data layer straight from what came,
// then let go with this.
class Rows {
public:
    Rows() = default;
    virtual ~Rows() = default;
    virtual int Count() const = 0;
    // count columns of row from first on, into out; text and blob bytes valid until the
    // next Read.
    virtual void Read(int row, int first, int count, ValueRef* out) = 0;

protected:
    Rows(const Rows&) = default;
    Rows& operator=(const Rows&) = default;
};

// A prepared statement. Parameters are bound by position (1-based, in the order of
// Dialect::Placeholder), columns read by position (0-based). A bound value stays bound
// across Step and Reset until bound again.
class Statement {
public:
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, const ValueRef& value) { bind(index, value); }
    // Next row: true while there is one. At the end the statement resets itself; on
    // failure it resets too and throws.
    bool Step();
    // Runs to the end (rows, if any, are not read); returns the rows changed.
    std::int64_t Run();
    void Reset();
    int ColumnCount() const { return columnCount(); }
    // A column of the current row; text and blob bytes valid until the next Step or Reset.
    ValueRef Column(int column) const { return this->column(column); }
    // count columns of the current row from first on, into out: a whole table's rows are
    // read so, with one call a row.
    void Columns(int first, int count, ValueRef* out) const { columns(first, count, out); }
    const std::string& Sql() const { return sql_; }
    // In place of the first Step: runs the statement and hands over all the rows of the
    // run, where the engine has them whole at once (a server's result); the statement is
    // then as after a reset. Null where the engine reads rows as they are stepped: then
    // nothing has run, and the rows are Stepped as usual.
    std::unique_ptr<Rows> TakeRows();

protected:
    Statement(Session& session, std::string sql) : session_(session), sql_(std::move(sql)) {}
    virtual void bind(int index, const ValueRef& value) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    // Rows changed by the last run of an INSERT, UPDATE or DELETE.
    virtual std::int64_t changes() const = 0;
    virtual int columnCount() const = 0;
    virtual ValueRef column(int column) const = 0;
    virtual void columns(int first, int count, ValueRef* out) const {
        for (int c = 0; c < count; ++c) out[c] = column(first + c);
    }
    virtual std::unique_ptr<Rows> takeRows() { return nullptr; }

private:
    Session& session_;
    std::string sql_;
    bool running_ = false;  // stepped since the last reset: a Trace counts one run
};

// One use of a statement the session keeps by its text (Session::Use). Reset when the
// use ends, also on an exception, so it holds no lock in between. Uses of the same text
// that overlap get statements of their own.
class Kept {
public:
    Kept(Session& session, std::string_view sql);
    ~Kept();
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    Statement& operator*() const { return *st_; }
    Statement* operator->() const { return st_; }

private:
    Session& session_;
    Statement* st_;
};

// Watches the work a session does, for tests that count statements and rows (never
// time them). Set with Session::SetTrace; the session does not own it.
class Trace {
public:
    virtual ~Trace() = default;
    virtual void Prepared(std::string_view /*sql*/) {}
    virtual void Executed(std::string_view /*sql*/) {}  // each run, at its first Step
    virtual void RowRead(std::string_view /*sql*/) {}
    // A statement met a lock held elsewhere and begins to wait for it, on the thread
    // that runs it. Told by the file's engine; a server waits on its own side, unseen.
    virtual void LockWaited() {}
};

// --- the connection

class Session {
public:
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    virtual const Dialect& SqlDialect() const = 0;

    // A statement of the caller's own.
    std::unique_ptr<Statement> Prepare(std::string_view sql);
    // A kept statement for repeated texts; see Kept.
    Kept Use(std::string_view sql) { return Kept(*this, sql); }
    // Whether every statement's rows come whole at once (Statement::TakeRows hands them
    // over), so that nobody need count them beforehand and they may be ordered here.
    virtual bool RowsComeWhole() const { return false; }
    // Runs statements without parameters whose rows are of no interest.
    virtual void Exec(std::string_view sql) = 0;

    // A write transaction: taken at once (SQLite: BEGIN IMMEDIATE, which waits out the
    // busy timeout for a writer elsewhere), so the guarded writes inside it see the
    // rows as they are. Rollback never throws.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    // The table's columns, key, indexes and row identity. A table the engine does not
    // have fails with the engine's own message (kind NoSuchTable).
    virtual TableInfo ReadTable(const QString& name) = 0;
    // What the engine said of the row this session inserted last: its row id, or the
    // value of its counted key (Capabilities::NewRow says which the writer takes it for).
    virtual std::int64_t LastInsertId() const = 0;

    // Where the data is: the database file's absolute path; a server's host and name.
    virtual QString Location() const = 0;
    // How long a statement waits on a lock held elsewhere before failing with Busy.
    virtual void SetBusyTimeout(int milliseconds) = 0;
    // Asked before each use of the connection: throws when it can no longer serve (the
    // file was removed or emptied); returns a new session to use in its place when the
    // connection had to be made again (the file was replaced, or may be written now).
    // Nothing to check by default.
    virtual std::unique_ptr<Session> Check() { return nullptr; }
    // Whether a transaction that failed so may succeed when run once more: a server's
    // serialization failure or deadlock, where the server gave up one of two desks. The
    // file's writer waits out its lock instead, so never by default.
    virtual bool Retryable(const Error& /*error*/) const { return false; }

    // What other connections commit, for a program that keeps rows on show while idle.
    // A change names a table and the keys of its rows changed (each the texts of the
    // key's columns joined by a tab); none: any row of it. Where the engine tells no
    // table, the table is empty: anything may have changed.
    struct Change {
        QString table;
        std::vector<std::string> keys;
    };
    // Starts watching; false where the engine cannot. heard is called (on this thread,
    // from inside a statement) when news came in while a statement ran and the socket
    // will not say so again.
    virtual bool WatchChanges(std::function<void()> /*heard*/) { return false; }
    // The socket that turns readable when news arrives while idle; -1: ask on a timer.
    virtual int ChangeSocket() const { return -1; }
    // What was heard since the last call, without waiting and without a word to a
    // server; everything: news may have been missed (a new connection), so anything
    // may have changed.
    virtual std::vector<Change> TakeChanges(bool& everything) {
        everything = false;
        return {};
    }
    // Whether a statement is under way: a wait for a server lets the event loop run.
    virtual bool Running() const { return false; }

    void SetTrace(Trace* trace) { trace_ = trace; }
    Trace* GetTrace() const { return trace_; }

    // The engine's own session behind this one: itself, or the one a wrapper holds (a
    // test's engine that reports other capabilities), for what only that engine does.
    virtual Session& Own() { return *this; }

protected:
    Session() = default;
    virtual std::unique_ptr<Statement> prepare(std::string sql) = 0;
    // Frees the kept statements; an engine calls it first thing in its destructor, while
    // its handle is still there for them.
    void DropStatements() {
        kept_.clear();
        keptCount_ = 0;
    }

private:
    friend class Kept;
    struct KeptStatement {
        std::unique_ptr<Statement> st;
        bool inUse = false;
    };
    Statement& take(std::string_view sql);
    void give(Statement& st);
    std::unordered_map<std::string, std::vector<KeptStatement>> kept_;
    std::size_t keptCount_ = 0;
    Trace* trace_ = nullptr;
};

// A write transaction rolled back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Session& session) : session_(session) { session_.Begin(); }
    ~Transaction() { Rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        session_.Commit();
        open_ = false;
    }
    void Rollback() noexcept {
        if (open_) session_.Rollback();
        open_ = false;
    }

private:
    Session& session_;
    bool open_ = true;
};

// Runs a transaction's body, once more when the first run failed in a way the engine
// says may pass (Session::Retryable); a second failure is the one reported. The body
// must leave nothing behind when it throws.
template <class F>
auto Retrying(Session& session, F&& body) {
    try {
        return body();
    } catch (const Error& e) {
        if (!session.Retryable(e)) throw;
    }
    return body();
}

// Told on the waiting thread while a statement waits for a database server's answer,
// about every tenth of a second: the milliseconds waited so far. Returning false gives
// the wait up (the statement fails as if the connection were lost). One for the process,
// set by the program's window to show the wait; none (always true) by default.
using WaitObserver = std::function<bool(int waitedMs)>;
void SetWaitObserver(WaitObserver observer);
bool ObserveWait(int waitedMs);

// The user's text for a failure of a kind, with the engine's own text where it helps
// (damaged file, I/O); engines use it so that every engine says the same thing.
QString MessageFor(ErrorKind kind, const QString& engineText);

}  // namespace engine
}  // namespace db
