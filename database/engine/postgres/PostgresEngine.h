#pragma once
// The database server engine behind the engine interface: PostgreSQL through libpq
// (database/Postgres.h). Values travel as text parameters whose types the server takes
// from where they are used; rows come back whole in one result per run, so a statement
// holds nothing on the server between runs.
//
// A statement runs unnamed the first time (parse, bind and execute in one round trip);
// a statement object that is run again, as the data layer's kept statements are, is
// prepared on the server once and executed by name from then on.
//
// A table without a primary key has no row identity here (the server's row ids move
// under updates): its rows are shown, never changed.

#include "database/engine/Engine.h"
#include "database/engine/postgres/PostgresClient.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace pg {

class Dialect : public db::engine::Dialect {
public:
    QByteArray Placeholder(int n) const override;
    QByteArray NullSafeEquals(const QByteArray& quotedColumn, int n) const override;
    QByteArray IsEmpty(const QByteArray& quotedColumn, bool textColumn) const override;
    QByteArray RowIdColumn() const override { return QByteArray(); }
    db::engine::Capabilities Caps() const override {
        return {db::engine::Capabilities::NewRow::Returned, true};
    }
    // A row's xmin is the transaction that wrote it.
    QByteArray WrittenBy(int n) const override;
    QByteArray InIntegers(const QByteArray& quotedColumn, int n) const override {
        return quotedColumn + " = ANY(" + Placeholder(n) + "::bigint[])";
    }
};

class Database : public db::engine::Session {
public:
    Database(const QString& conninfo, int busyTimeoutMs);
    ~Database() override;

    Client& Server() { return client_; }

    const db::engine::Dialect& SqlDialect() const override { return dialect_; }
    bool RowsComeWhole() const override { return true; }
    void Exec(std::string_view sql) override;
    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;
    db::engine::TableInfo ReadTable(const QString& name) override;
    std::int64_t LastInsertId() const override { return 0; }
    QString Location() const override { return client_.Where(); }
    void SetBusyTimeout(int milliseconds) override { client_.SetLockTimeout(milliseconds); }
    bool Retryable(const db::Error& error) const override;
    // Other desks' changes: the tables' triggers notify on kChangeChannel with the table
    // and the keys of its rows changed, a line each (the table alone: many rows).
    bool WatchChanges(std::function<void()> heard) override;
    int ChangeSocket() const override { return client_.Socket(); }
    std::vector<Change> TakeChanges(bool& everything) override;
    bool Running() const override { return client_.Running(); }
    static constexpr const char* kChangeChannel = "projekat";

    // Rows of SELECTs in the server's binary form, which costs the server less to send
    // and us less to read than text; off (text) for measuring.
    void SetBinaryRows(bool on) { binaryRows_ = on; }
    bool BinaryRows() const { return binaryRows_; }
    // A SELECT whose rows hold a type whose binary form is not read here (numeric, times)
    // is asked for as text from then on, not twice at each run.
    // Runs read, once more on a new connection when it found its connection gone (a
    // server restarted, a link reset since the last use): outside a transaction a read
    // changes nothing, so it may run again. A write runs once.
    template <class F>
    Result ReadingAgain(bool reading, F&& read) {
        if (!reading || client_.InTransaction()) return read();
        try {
            return read();
        } catch (const ServerError& e) {
            if (!e.ConnectionLost() || e.TimedOut()) throw;
        }
        return read();
    }
    bool TextRowsOnly(const std::string& sql) const { return textRowsOnly_.contains(sql); }
    void SetTextRowsOnly(const std::string& sql) { textRowsOnly_.insert(sql); }

protected:
    std::unique_ptr<db::engine::Statement> prepare(std::string sql) override;

private:
    Client client_;
    Dialect dialect_;
    // The tables' schemas read together (ReadTable), each taken once.
    struct Schema {
        db::engine::TableInfo info;
        int position = 0;  // of its schema on the search path
        bool taken = false;
    };
    void readSchemas(const Result& rows);
    Schema* findSchema(const QString& name);
    std::vector<Schema> schemas_;
    bool binaryRows_ = true;
    int watchedConnections_ = -1;  // the client's connections when changes were last taken
    std::unordered_set<std::string> textRowsOnly_;
};

// The ISO text of a date of the server's binary form, by its day number.
struct DateText {
    std::int64_t days = std::numeric_limits<std::int64_t>::min();
    char text[10];
};
inline constexpr std::size_t kDatesSeen = 4096;

// A result's rows, read in the form they came in (text or binary) by row and column.
// A statement reads its current run's through one; a whole table's are handed over in
// one (Statement::TakeRows) and read by the data layer once, row by row.
class ResultRows : public db::engine::Rows {
public:
    // Holds a run's result from now on; what was decoded before (days' texts) is kept.
    void Take(Result result, bool binary);

    const Result& Get() const { return result_; }
    bool Binary() const { return binary_; }
    int Columns() const { return static_cast<int>(types_.size()); }
    int Count() const override { return rows_; }
    void Read(int row, int first, int count, db::ValueRef* out) override;
    // A column of a row, both in range; bytes valid until the column is decoded again.
    db::ValueRef Decode(int row, int column) const;

private:
    Result result_;
    bool binary_ = false;
    int rows_ = 0;
    std::vector<unsigned> types_;
    mutable std::vector<std::string> scratch_;  // decoded bytes, per column
    mutable std::vector<std::vector<DateText>> dates_;  // per column: dates decoded (kDatesSeen), from the first
};

class Statement : public db::engine::Statement {
public:
    Statement(Database& db, std::string sql);

protected:
    void bind(int index, const db::ValueRef& value) override;
    bool step() override;
    void reset() override;
    std::int64_t changes() const override;
    int columnCount() const override;
    db::ValueRef column(int column) const override;
    void columns(int first, int count, db::ValueRef* out) const override;
    std::unique_ptr<db::engine::Rows> takeRows() override;

private:
    void run();

    Database& db_;
    std::vector<std::optional<std::string>> params_;
    ResultRows result_;
    bool ran_ = false;
    int row_ = -1;
    int runs_ = 0;
};

// Rows written into one table with COPY, the server's fastest way in: for moving a whole
// file's rows, never for a desk's stores. The table and column names go into the
// statement quoted, as identifiers. States: open from construction (the statement sent)
// until End, Abort or destruction; Put only while open. End sends what is left and
// throws what the server refused (the rows then in no table); Abort, and destruction
// while open, end it unfinished: the server stores none of its rows, and the session
// serves again (inside a transaction, one the server has marked failed).
class CopyIn {
public:
    CopyIn(Database& db, const QString& table, const QStringList& columns);
    ~CopyIn() { Abort(); }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // One row, a value per column in their order. A text holding a NUL, which the
    // server cannot store, throws db::Error naming the table and column; the copy is
    // then still open, to be aborted.
    void Put(std::span<const db::ValueRef> row);
    void End();
    void Abort() noexcept;

private:
    void append(const db::ValueRef& value, int column);

    Client& client_;
    QString table_;
    QStringList columns_;
    std::string pending_;  // rows not yet sent, in COPY's text form
    bool open_ = true;
};

// A session on the server the connection string names; throws db::Error saying which
// server and why when it cannot be reached.
std::unique_ptr<db::engine::Session> Connect(const QString& conninfo, int busyTimeoutMs);

}  // namespace pg
