#pragma once
// A thin RAII layer over SQLite's C API: a database handle, a prepared statement and
// an IMMEDIATE transaction. Every failure becomes a db::Error carrying SQLite's
// extended result code and a message a user can read. Kept small on purpose, so that
// another engine could stand behind the data layer later.

#include "database/Error.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// The error for a failed call on db with result code rc, the engine's message kept
// where it is the clearest thing to say (constraints), replaced where it is not.
db::Error MakeError(sqlite3* db, int rc);
[[noreturn]] void Throw(sqlite3* db, int rc);

class Statement;

class Database {
public:
    // Opens an existing file for reading and writing; never creates one. Extended
    // result codes on.
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* get() const { return db_; }
    // Runs statements that return no rows of interest.
    void Exec(const char* sql);
    void SetBusyTimeout(int milliseconds);
    std::int64_t LastInsertRowid() const;
    int Changes() const;
    // A statement prepared once per SQL text and kept for the next use; reached through
    // Reused, which resets it after each use so that it holds no lock in between.
    Statement& Prepared(std::string_view sql);

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> prepared_;
};

enum class Type { Null, Integer, Real, Text, Blob };

// One column of the current row, read in one call; bytes valid until the next Step.
struct Value {
    Type type = Type::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view bytes;
};

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding is 1-based, as in SQLite.
    void BindNull(int index);
    void BindInt(int index, std::int64_t value);
    void BindReal(int index, double value);
    void BindText(int index, std::string_view utf8);
    void BindBlob(int index, std::string_view bytes);

    // Next row: true while there is one. At the end the statement resets itself, so no
    // read lock outlives the rows; on failure it resets too and throws.
    bool Step();
    // Runs a statement that returns no rows (or whose rows are of no interest).
    void Run();
    void Reset();

    Type ColumnType(int column) const;
    std::int64_t Int(int column) const;
    // Text or blob bytes, valid until the next Step or Reset.
    std::string_view Bytes(int column) const;
    QString Text(int column) const;
    Value Column(int column) const;

    sqlite3_stmt* get() const { return st_; }

private:
    friend class Database;
    friend class Reused;
    Database& db_;
    sqlite3_stmt* st_ = nullptr;
    int uses_ = 0;  // Reused handles on it: a kept statement in use is never dropped
};

// One use of a kept statement (Database::Prepared); reset when the use ends, also on
// an exception.
class Reused {
public:
    Reused(Database& db, std::string_view sql) : st_(db.Prepared(sql)) { ++st_.uses_; }
    ~Reused();
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;
    Statement& operator*() const { return st_; }
    Statement* operator->() const { return &st_; }

private:
    Statement& st_;
};

// BEGIN IMMEDIATE (waits for the busy timeout on a writer elsewhere); rolled back on
// destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();
    void Rollback();

private:
    Database& db_;
    bool open_ = true;
};

// "name" with embedded double quotes doubled.
QString QuoteIdentifier(const QString& name);

}  // namespace sqlite
