#pragma once
// The SQLite engine behind the engine interface: a database file opened shared through
// SQLite's C API. Every failure becomes a db::Error carrying its kind, SQLite's extended
// result code and a message a user can read.

#include "database/engine/Engine.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// The error for a failed call on db with result code rc, the engine's message kept
// where it is the clearest thing to say (constraints), replaced where it is not.
db::Error MakeError(sqlite3* db, int rc);
[[noreturn]] void Throw(sqlite3* db, int rc);

class Dialect : public db::engine::Dialect {
public:
    QByteArray Placeholder(int n) const override;
    QByteArray NullSafeEquals(const QByteArray& quotedColumn, int n) const override;
    QByteArray IsEmpty(const QByteArray& quotedColumn, bool textColumn) const override;
    QByteArray RowIdColumn() const override { return QByteArrayLiteral("rowid"); }
    // SQLite has RETURNING, but the file's stores keep their transaction: the guarded
    // write and its read back under one lock, as they always were.
    db::engine::Capabilities Caps() const override { return {}; }
};

class Database : public db::engine::Session {
public:
    // Opens an existing file for reading and writing; never creates one. Foreign keys
    // enforced; the header read at once, so a damaged or foreign file fails here.
    Database(const QString& path, int busyTimeoutMs);
    ~Database() override;

    sqlite3* get() const { return db_; }

    const db::engine::Dialect& SqlDialect() const override { return dialect_; }
    void Exec(std::string_view sql) override;
    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;
    db::engine::TableInfo ReadTable(const QString& name) override;
    std::int64_t LastInsertId() const override;
    QString Location() const override { return path_; }
    void SetBusyTimeout(int milliseconds) override;
    std::unique_ptr<db::engine::Session> Check() override;
    // Another connection's commit moves the file's data version (PRAGMA data_version):
    // asked on a timer, it tells that something changed, not what.
    bool WatchChanges(std::function<void()> heard) override;
    std::vector<Change> TakeChanges(bool& everything) override;

protected:
    std::unique_ptr<db::engine::Statement> prepare(std::string sql) override;

private:
    static int waitForLock(void* self, int count);

    sqlite3* db_ = nullptr;
    Dialect dialect_;
    QString path_;
    int busyTimeoutMs_ = 0;
    quint64 device_ = 0, inode_ = 0;  // of the file opened, to notice it replaced
    bool readOnly_ = false;           // the engine opened it read-only
    // The data version last seen; -1: not watched. Asked without waiting for a lock.
    std::int64_t dataVersion_ = -1;
    bool noWait_ = false;
    std::int64_t dataVersion();
};

class Statement : public db::engine::Statement {
public:
    Statement(Database& db, std::string sql);
    ~Statement() override;

protected:
    void bind(int index, const db::ValueRef& value) override;
    bool step() override;
    void reset() override;
    std::int64_t changes() const override;
    int columnCount() const override;
    db::ValueRef column(int column) const override;

private:
    Database& db_;
    sqlite3_stmt* st_ = nullptr;
};

// A session on the file at path (absolute), after making sure it is an SQLite database:
// SQLite's own open succeeds on any file, so a missing, empty or foreign one fails here
// with its own message and nothing is written.
std::unique_ptr<db::engine::Session> Connect(const QString& path, int busyTimeoutMs);

}  // namespace sqlite
