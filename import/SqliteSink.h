#pragma once
// Writes an import into a new SQLite database shaped for the desk's data layer: one
// transaction into a file beside the target under a name of its own, keys, indexes
// and foreign keys, and the engine's integrity and foreign key checks before the
// file counts as complete. The target gets its name only through Publish.

#include "import/Sink.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace imp {

class SqliteSink : public Sink {
public:
    // The file is created at once beside target; throws db::Error when it cannot be.
    explicit SqliteSink(const QString& target);
    ~SqliteSink() override;

    void Begin(const Schema& schema) override;
    void BeginTable(size_t table) override;
    void Row(const std::vector<Value>& values) override;
    void EndTable(size_t table) override;
    void Finish(Report& report) override;
    void Abort() noexcept override;

    // Limits the new file's size in pages.
    void SetMaxPageCount(int pages) { maxPages_ = pages; }
    // The engine's work stops when this turns true.
    void SetCancel(const std::atomic<bool>* cancel);
    // The complete file, after Finish.
    QString TempPath() const { return temp_; }
    // Gives the complete file the target's name; fails when the target exists by now.
    void Publish();
    // The file is someone else's to name now (after Finish); it is no longer removed.
    void Release() { temp_.clear(); }

private:
    void exec(const QString& sql);
    void close() noexcept;
    [[noreturn]] void broken(int rc, const QString& table);
    void writeHeld();
    void createViews(Report& report, QSet<QString>& names);
    void finalize() noexcept;

    QString target_, temp_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;      // one row
    sqlite3_stmt* insertMany_ = nullptr;  // rowsPerInsert_ rows
    int rowsPerInsert_ = 1;
    // The rows not yet written, their texts in one buffer.
    struct Held {
        Value::Type type;
        std::int64_t i;
        double d;
        size_t offset, size;
    };
    std::vector<Held> held_;
    std::string heldBytes_;
    int heldRows_ = 0;
    size_t current_ = 0;  // the table whose rows are coming
    Schema schema_;
    int maxPages_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    bool finished_ = false;
};

// Puts a complete file at target without replacing anything there; throws db::Error.
void RenameNoReplace(const QString& from, const QString& target);
// Flushes a file (or a folder's entries) to the disk.
void SyncPath(const QString& path);

}  // namespace imp
