/*
 * Wraps SQLite's C calls so that a failing open, prepare, bind, step or exec is thrown as a
 * db::Error with the result code and a readable message. Database owns the handle and the
 * statements it keeps by SQL text; a Statement is bound, stepped through its rows and reset, and
 * Reused hands out a kept one for a single use. MakeError reads the message from the handle, so it
 * has to run while the handle still describes the failure. Transaction brackets changes with BEGIN
 * IMMEDIATE and COMMIT.
 */
#include "database/Sqlite.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace sqlite {

namespace {

QString engineText(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    // sqlite3_errmsg describes the last call on the handle; a code from elsewhere
    // (a failed open without a handle) has only its generic text.
    if (!msg || (db && sqlite3_extended_errcode(db) != rc)) msg = sqlite3_errstr(rc);
    return QString::fromUtf8(msg);
}

// A journal that a change interrupted left next to the file, which every open must
// roll back and remove before reading.
bool leftJournal(sqlite3* db) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file && *file && QFileInfo::exists(QString::fromUtf8(file) + QStringLiteral("-journal"));
}

bool folderReadOnly(sqlite3* db) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file && *file && !QFileInfo(QFileInfo(QString::fromUtf8(file)).absolutePath()).isWritable();
}

}  // namespace

db::Error MakeError(sqlite3* db, int rc) {
    const QString engine = engineText(db, rc);
    // Comes before the switches, whose low-byte case would give only the general read or write
    // message. The file system is asked only after an I/O error.
    if ((rc & 0xff) == SQLITE_IOERR && folderReadOnly(db) && leftJournal(db))
        return db::Error(QStringLiteral("The folder of the database file is read-only, so the journal of an interrupted "
                                        "change cannot be rolled back and removed until the folder is writable."),
                         rc);
    // Whole codes first, as the second switch sees only the low byte: SQLITE_READONLY_DBMOVED is
    // 1032, and 1032 & 0xff is 8, plain SQLITE_READONLY, which would lose the reason.
    switch (rc) {
    case SQLITE_READONLY_ROLLBACK:
        return db::Error(QStringLiteral("The database file is read-only, so the journal of an interrupted change cannot "
                                        "be rolled back until the file is writable."),
                         rc);
    case SQLITE_READONLY_DIRECTORY:
        return db::Error(QStringLiteral("The folder of the database file is read-only, so changes cannot be stored."), rc);
    case SQLITE_READONLY_DBMOVED:
        return db::Error(QStringLiteral("The database file was removed or replaced while it was open, so changes cannot be stored."), rc);
    case SQLITE_CANTOPEN_ISDIR:
        return db::Error(QStringLiteral("The database file is a folder."), rc);
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return db::Error(QStringLiteral("The database is busy: another program is using it. Try again."), rc);
    case SQLITE_READONLY:
        return db::Error(QStringLiteral("The database file is read-only, so changes cannot be stored."), rc);
    case SQLITE_FULL:
        return db::Error(QStringLiteral("The disk is full: the change could not be stored."), rc);
    case SQLITE_NOTADB:
        return db::Error(QStringLiteral("The file is not a database."), rc);
    case SQLITE_CORRUPT:
        return db::Error(QStringLiteral("The database file is damaged (%1).").arg(engine), rc);
    case SQLITE_CANTOPEN:
        return db::Error(QStringLiteral("Could not open the database file or its journal (%1).").arg(engine), rc);
    case SQLITE_IOERR:
        return db::Error(QStringLiteral("Could not read or write the database file (%1).").arg(engine), rc);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return db::Error(QStringLiteral("Access to the database file was denied (%1).").arg(engine), rc);
    default:
        // Constraint failures and SQL errors: the engine's own text names the table and
        // the column, which is the clearest thing to show.
        return db::Error(engine, rc);
    }
}

void Throw(sqlite3* db, int rc) { throw MakeError(db, rc); }

// --- Database

Database::Database(const QString& path) {
    // Without SQLITE_OPEN_CREATE a missing file fails instead of being made. SQLite reads the
    // content only on first access, so a file that is no database passes here and fails at a later
    // statement.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // The message is taken from the handle, so it is built before the close. A failed open can
        // still leave a handle, and no destructor runs when a constructor throws, so it is closed
        // here.
        db::Error error = MakeError(db_, rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    // Kept statements are finalized before their connection closes. sqlite3_close_v2 puts the
    // closing off while other statements remain, where sqlite3_close would refuse.
    prepared_.clear();
    sqlite3_close_v2(db_);
}

// The same text gives the same statement, so two uses of one text must not overlap: the end of one
// resets the other. Bindings survive that reset, so a use binds every parameter again. While uses_
// is 0, a later call may drop the statement.
Statement& Database::Prepared(std::string_view sql) {
    const std::string key(sql);
    auto it = prepared_.find(key);
    if (it != prepared_.end()) return *it->second;
    // The texts are few (one per table and set of fields); a bound keeps an odd use
    // from growing the cache without end.
    if (prepared_.size() >= 256) std::erase_if(prepared_, [](const auto& kept) { return kept.second->uses_ == 0; });
    auto st = std::make_unique<Statement>(*this, sql);
    return *prepared_.emplace(key, std::move(st)).first->second;
}

void Database::Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(db_, sqlite3_extended_errcode(db_));
}

void Database::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }
std::int64_t Database::LastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::Changes() const { return sqlite3_changes(db_); }

// --- Statement

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &st_, nullptr);
    if (rc != SQLITE_OK) Throw(db.get(), rc);
}

Statement::~Statement() { sqlite3_finalize(st_); }

namespace {
void checkBind(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) Throw(db, rc);
}
}  // namespace

void Statement::BindNull(int index) { checkBind(db_.get(), sqlite3_bind_null(st_, index)); }
void Statement::BindInt(int index, std::int64_t value) { checkBind(db_.get(), sqlite3_bind_int64(st_, index, value)); }
void Statement::BindReal(int index, double value) { checkBind(db_.get(), sqlite3_bind_double(st_, index, value)); }
// SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the caller's buffer may go
// afterwards. A view whose data pointer is null binds NULL, not an empty text.
void Statement::BindText(int index, std::string_view utf8) {
    checkBind(db_.get(), sqlite3_bind_text64(st_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
void Statement::BindBlob(int index, std::string_view bytes) {
    checkBind(db_.get(), sqlite3_bind_blob64(st_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

bool Statement::Step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    // Reset at the end and on failure alike. sqlite3_reset reports a failed step's error again, so
    // the handle still has its text for Throw. A Step after false runs the statement anew with the
    // same bindings.
    sqlite3_reset(st_);
    if (rc == SQLITE_DONE) return false;
    Throw(db_.get(), rc);
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() { sqlite3_reset(st_); }

Type Statement::ColumnType(int column) const {
    switch (sqlite3_column_type(st_, column)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(st_, column); }

std::string_view Statement::Bytes(int column) const {
    // Pointer before length: sqlite3_column_text may convert the value, and the length is that of
    // the result. An integer 42 comes back as two bytes, its digits.
    const void* p = sqlite3_column_type(st_, column) == SQLITE_BLOB ? sqlite3_column_blob(st_, column)
                                                                    : static_cast<const void*>(sqlite3_column_text(st_, column));
    const int n = sqlite3_column_bytes(st_, column);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

QString Statement::Text(int column) const {
    const std::string_view b = Bytes(column);
    return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}

Value Statement::Column(int column) const {
    Value v;
    switch (sqlite3_column_type(st_, column)) {
    case SQLITE_INTEGER:
        v.type = Type::Integer;
        v.i = sqlite3_column_int64(st_, column);
        break;
    case SQLITE_FLOAT:
        v.type = Type::Real;
        v.d = sqlite3_column_double(st_, column);
        break;
    case SQLITE_TEXT: {
        v.type = Type::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
        v.bytes = std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st_, column)));
        break;
    }
    case SQLITE_BLOB: {
        v.type = Type::Blob;
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, column));
        const int n = sqlite3_column_bytes(st_, column);
        // An empty blob has a null pointer: the type stays Blob with no bytes, which tells it from
        // NULL.
        if (p) v.bytes = std::string_view(p, static_cast<size_t>(n));
        break;
    }
    default:
        break;
    }
    return v;
}

Reused::~Reused() {
    --st_.uses_;
    st_.Reset();
}

// --- Transaction

Transaction::Transaction(Database& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

// Not through Exec, which could throw out of a destructor; the result of the rollback is ignored.
Transaction::~Transaction() {
    if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    // open_ falls only once COMMIT has succeeded: if it throws, as on a busy database, the
    // destructor still rolls the transaction back.
    db_.Exec("COMMIT");
    open_ = false;
}

void Transaction::Rollback() {
    if (!open_) return;
    open_ = false;
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    // Inner quotes are doubled before the outer ones go on: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace sqlite
