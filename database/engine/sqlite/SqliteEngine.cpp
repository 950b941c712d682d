#include "database/engine/sqlite/SqliteEngine.h"

#include "database/engine/FileKind.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlite {

using db::ErrorKind;
using db::engine::MessageFor;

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

// Whether the file's header marks it for WAL journaling (its read and write versions 2).
bool walMode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && header[18] == 2 && header[19] == 2;
}

ErrorKind kindOf(int rc, const QString& engine) {
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID: return ErrorKind::Unique;
    case SQLITE_CONSTRAINT_FOREIGNKEY: return ErrorKind::ForeignKey;
    case SQLITE_CONSTRAINT_TRIGGER:
        // An ON DELETE RESTRICT link refusing is told so.
        if (engine.startsWith(QLatin1String("FOREIGN KEY"))) return ErrorKind::ForeignKey;
        break;
    case SQLITE_CONSTRAINT_NOTNULL: return ErrorKind::NotNull;
    case SQLITE_CONSTRAINT_CHECK: return ErrorKind::Check;
    case SQLITE_READONLY_DBMOVED: return ErrorKind::ConnectionLost;
    default: break;
    }
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorKind::Busy;
    case SQLITE_READONLY: return ErrorKind::ReadOnly;
    case SQLITE_FULL: return ErrorKind::DiskFull;
    case SQLITE_NOTADB: return ErrorKind::NotADatabase;
    case SQLITE_CORRUPT: return ErrorKind::Damaged;
    case SQLITE_CANTOPEN: return ErrorKind::CannotOpen;
    case SQLITE_IOERR: return ErrorKind::Io;
    case SQLITE_PERM:
    case SQLITE_AUTH: return ErrorKind::AccessDenied;
    case SQLITE_ERROR:
        if (engine.startsWith(QLatin1String("no such table"))) return ErrorKind::NoSuchTable;
        return ErrorKind::Other;
    default: return ErrorKind::Other;
    }
}

}  // namespace

db::Error MakeError(sqlite3* db, int rc) {
    const QString engine = engineText(db, rc);
    const ErrorKind kind = kindOf(rc, engine);
    if ((rc & 0xff) == SQLITE_IOERR && folderReadOnly(db) && leftJournal(db))
        return db::Error(QCoreApplication::translate("Engine", "Fascikla datoteke baze podataka je samo za čitanje, pa dnevnik prekinute promene "
                                                   "ne može da se poništi i ukloni dok fascikla ne dozvoli upis."),
                         ErrorKind::ReadOnly, rc);
    switch (rc) {
    case SQLITE_READONLY_ROLLBACK:
        return db::Error(QCoreApplication::translate("Engine", "Datoteka baze podataka je samo za čitanje, pa dnevnik prekinute promene ne može "
                                                   "da se poništi dok datoteka ne dozvoli upis."),
                         kind, rc);
    case SQLITE_READONLY_DIRECTORY:
        return db::Error(QCoreApplication::translate("Engine", "Fascikla datoteke baze podataka je samo za čitanje, pa promene ne mogu da se sačuvaju."), kind, rc);
    case SQLITE_READONLY_DBMOVED:
        return db::Error(QCoreApplication::translate("Engine", "Datoteka baze podataka je uklonjena ili zamenjena dok je bila otvorena, pa promene ne mogu da se sačuvaju."),
                         kind, rc);
    case SQLITE_CANTOPEN_ISDIR:
        return db::Error(QCoreApplication::translate("Engine", "Datoteka baze podataka je fascikla."), kind, rc);
    default:
        return db::Error(MessageFor(kind, engine), kind, rc);
    }
}

void Throw(sqlite3* db, int rc) { throw MakeError(db, rc); }

// --- dialect

QByteArray Dialect::Placeholder(int) const { return QByteArrayLiteral("?"); }

QByteArray Dialect::NullSafeEquals(const QByteArray& quotedColumn, int) const { return quotedColumn + " IS ?"; }

// Any column may hold text, so '' is looked for whatever the column's declared type.
QByteArray Dialect::IsEmpty(const QByteArray& quotedColumn, bool) const {
    return "(" + quotedColumn + " IS NULL OR " + quotedColumn + " = '')";
}

// --- database

Database::Database(const QString& path, int busyTimeoutMs) : path_(path), busyTimeoutMs_(busyTimeoutMs) {
    struct stat st {};
    const bool known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    // The program uses a connection from one thread only, so SQLite's per-call mutex
    // would be pure cost.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        db::Error error = MakeError(db_, rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Our statements quote names with double quotes; SQLite would take a quoted name it
    // cannot find for a text, and a renamed column would then answer its own name. The
    // files' own schemas keep SQLite's default.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_busy_handler(db_, &Database::waitForLock, this);
    // The login name of the user the program runs for, for what the desk records of who
    // did what on the file (the server knows its logins itself).
    sqlite3_create_function(
        db_, "login_name", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context* context, int, sqlite3_value**) {
            QString name = qEnvironmentVariable("USER");
            if (name.isEmpty())
                if (const passwd* user = getpwuid(getuid())) name = QString::fromLocal8Bit(user->pw_name);
            const QByteArray utf8 = name.toUtf8();
            sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr);
    try {
        Exec("PRAGMA foreign_keys = ON");
        // The engine reads the file only now; a damaged header fails here rather than
        // at the first table.
        Statement probe(*this, "SELECT count(*) FROM sqlite_schema");
        probe.Run();
    } catch (const db::Error& e) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        // A file in WAL mode is read through files beside it, which a read-only folder
        // cannot take: it is not only unchangeable but cannot be opened at all.
        if ((e.code() == SQLITE_READONLY_DIRECTORY || (e.code() & 0xff) == SQLITE_CANTOPEN) && walMode(path))
            throw db::Error(QCoreApplication::translate("Engine", "Datoteka baze podataka je u režimu WAL, kome treba fascikla u koju može da se upisuje, "
                                                      "a fascikla je samo za čitanje: datoteka ne može da se otvori dok fascikla ne dozvoli upis."),
                            ErrorKind::ReadOnly, e.code());
        throw;
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
    device_ = known ? static_cast<quint64>(st.st_dev) : 0;
    inode_ = known ? static_cast<quint64>(st.st_ino) : 0;
    readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
}

Database::~Database() {
    DropStatements();
    sqlite3_close_v2(db_);
}

std::unique_ptr<db::engine::Statement> Database::prepare(std::string sql) {
    return std::make_unique<Statement>(*this, std::move(sql));
}

void Database::Exec(std::string_view sql) {
    const std::string text(sql);
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(db_, sqlite3_extended_errcode(db_));
}

// IMMEDIATE: the write lock is taken now (waiting out the busy timeout), so the guarded
// writes that follow see the rows as they are.
void Database::Begin() { Exec("BEGIN IMMEDIATE"); }
void Database::Commit() { Exec("COMMIT"); }
void Database::Rollback() noexcept {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::SetBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }

// SQLite's own busy timeout, step for step (the same growing pauses, given up once
// they would pass the timeout), telling the trace when a wait begins.
int Database::waitForLock(void* self, int count) {
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kSteps = static_cast<int>(std::size(kDelays));
    auto* d = static_cast<Database*>(self);
    int delay = kDelays[std::min(count, kSteps - 1)];
    int prior = 0;
    for (int i = 0; i < std::min(count, kSteps); ++i) prior += kDelays[i];
    if (count > kSteps) prior += (count - kSteps) * kDelays[kSteps - 1];
    if (d->noWait_) return 0;
    if (prior + delay > d->busyTimeoutMs_) {
        delay = d->busyTimeoutMs_ - prior;
        if (delay <= 0) return 0;
    }
    if (count == 0 && d->GetTrace()) d->GetTrace()->LockWaited();
    sqlite3_sleep(delay);
    return 1;
}

std::int64_t Database::dataVersion() {
    // Not through Prepare: a look at the file's header, no statement of the program's.
    // A writer holding the file now is not waited for: the next look sees its commit.
    noWait_ = true;
    sqlite3_stmt* st = nullptr;
    std::int64_t version = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    noWait_ = false;
    return version;
}

bool Database::WatchChanges(std::function<void()>) {
    dataVersion_ = dataVersion();
    return true;
}

std::vector<db::engine::Session::Change> Database::TakeChanges(bool& everything) {
    everything = false;
    if (dataVersion_ < 0) return {};
    const std::int64_t now = dataVersion();
    if (now < 0 || now == dataVersion_) return {};
    dataVersion_ = now;
    everything = true;
    return {};
}

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

db::engine::TableInfo Database::ReadTable(const QString& name) {
    db::engine::TableInfo info;
    info.name = name;
    const QByteArray table = dialect_.Quote(name);
    // Preparing a select fails with the engine's own message for a table it does not have.
    { Statement probe(*this, QByteArray("SELECT * FROM " + table + " LIMIT 0").toStdString()); }
    auto text = [](const db::ValueRef& v) { return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size())); };
    {
        Statement columns(*this, QByteArray("PRAGMA table_info(" + table + ")").toStdString());
        while (columns.Step()) {
            db::engine::ColumnInfo c;
            c.name = text(columns.Column(1));
            c.declaredType = text(columns.Column(2));
            c.notNull = columns.Column(3).i != 0;
            c.hasDefault = columns.Column(4).type != db::ValueType::Null;
            c.primaryKey = static_cast<int>(columns.Column(5).i);
            info.columns.push_back(std::move(c));
        }
    }
    {
        Statement list(*this, "SELECT type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ? COLLATE NOCASE");
        const std::string utf8 = name.toStdString();
        db::ValueRef v;
        v.type = db::ValueType::Text;
        v.s = utf8;
        list.Bind(1, v);
        info.rowIds = true;
        if (list.Step()) info.rowIds = text(list.Column(0)) == QLatin1String("table") && list.Column(1).i == 0;
        list.Reset();
    }
    const std::vector<int> key = info.KeyColumns();
    if (key.empty()) info.identity = info.rowIds ? db::engine::RowIdentity::RowId : db::engine::RowIdentity::None;
    // An INTEGER PRIMARY KEY is the row id itself: assigned by the engine, and the order
    // the table's rows are kept in.
    if (key.size() == 1 && info.rowIds) {
        db::engine::ColumnInfo& c = info.columns[static_cast<size_t>(key.front())];
        if (c.declaredType.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            c.engineAssigned = true;
            info.indexes.push_back(db::engine::IndexInfo{QString(), {c.name}, true, false});
        }
    }
    Statement indexes(*this, QByteArray("PRAGMA index_list(" + table + ")").toStdString());
    std::vector<db::engine::IndexInfo> found;
    while (indexes.Step()) {
        db::engine::IndexInfo index;
        index.name = text(indexes.Column(1));
        index.unique = indexes.Column(2).i != 0;
        index.partial = indexes.Column(4).i != 0;
        found.push_back(std::move(index));
    }
    for (db::engine::IndexInfo& index : found) {
        Statement columns(*this, QByteArray("PRAGMA index_info(" + dialect_.Quote(index.name) + ")").toStdString());
        while (columns.Step()) index.columns.push_back(text(columns.Column(2)));
        info.indexes.push_back(std::move(index));
    }
    return info;
}

// Another program may have removed, emptied or replaced the file since it was opened.
// The engine would go on writing into a removed file's storage as if all were well, or
// take an emptied file for an empty database and stay lost after the file comes back;
// so each use looks at the file first. With stat() only: opening and closing the file
// here would drop the engine's locks on it.
std::unique_ptr<db::engine::Session> Database::Check() {
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        throw db::Error(
            QCoreApplication::translate("Engine", "Datoteka baze podataka '%1' je uklonjena ili preimenovana dok je bila otvorena. Vratite je i pokušajte ponovo.").arg(path_),
            ErrorKind::ConnectionLost);
    if (static_cast<quint64>(st.st_dev) == device_ && static_cast<quint64>(st.st_ino) == inode_) {
        if (st.st_size == 0)
            throw db::Error(
                QCoreApplication::translate("Engine", "Datoteka baze podataka '%1' je ispražnjena dok je bila otvorena. Vratite bazu podataka i pokušajte ponovo.").arg(path_),
                ErrorKind::ConnectionLost);
        // A file that was read-only when it was opened is opened again once it may be
        // written, or what the user typed could never be stored.
        if (readOnly_ && ::access(QFile::encodeName(path_).constData(), W_OK) == 0) return Connect(path_, busyTimeoutMs_);
        return nullptr;
    }
    // Another file under the name: the program goes on with it if it is a database;
    // if it is not, the old one is kept for when it comes back.
    return Connect(path_, busyTimeoutMs_);
}

// --- statement

Statement::Statement(Database& db, std::string sql) : db::engine::Statement(db, std::move(sql)), db_(db) {
    const std::string& text = Sql();
    const int rc = sqlite3_prepare_v2(db.get(), text.data(), static_cast<int>(text.size()), &st_, nullptr);
    if (rc != SQLITE_OK) Throw(db.get(), rc);
}

Statement::~Statement() { sqlite3_finalize(st_); }

void Statement::bind(int index, const db::ValueRef& v) {
    int rc = SQLITE_OK;
    switch (v.type) {
    case db::ValueType::Null: rc = sqlite3_bind_null(st_, index); break;
    case db::ValueType::Int: rc = sqlite3_bind_int64(st_, index, v.i); break;
    case db::ValueType::Real: rc = sqlite3_bind_double(st_, index, v.d); break;
    case db::ValueType::Text:
        rc = sqlite3_bind_text64(st_, index, v.s.data(), v.s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case db::ValueType::Blob: rc = sqlite3_bind_blob64(st_, index, v.s.data(), v.s.size(), SQLITE_TRANSIENT); break;
    }
    if (rc != SQLITE_OK) Throw(db_.get(), rc);
}

namespace {

// The table of an insert whose ever-increasing key has reached the largest integer: the
// engine says "full" then too, which no amount of disk space cures. Empty when none.
QString usedUpKeys(sqlite3* db, const std::string& insert) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_sequence WHERE seq = 9223372036854775807", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return QString();  // no table has such keys
    }
    QString found;
    while (found.isEmpty() && sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (QByteArray::fromStdString(insert).contains("INTO " + Dialect().Quote(name))) found = name;
    }
    sqlite3_finalize(st);
    return found;
}

}  // namespace

bool Statement::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    sqlite3_reset(st_);
    if (rc == SQLITE_DONE) return false;
    db::Error error = MakeError(db_.get(), rc);
    if ((rc & 0xff) == SQLITE_FULL && !sqlite3_stmt_readonly(st_))
        if (const QString table = usedUpKeys(db_.get(), Sql()); !table.isEmpty())
            error = db::Error(QCoreApplication::translate("Engine", "U tabelu \"%1\" ne može da se doda nijedan novi zapis: "
                                                                    "potrošen je njen opseg brojeva (poslednji dati broj je "
                                                                    "najveći koji postoji).")
                                  .arg(table),
                              ErrorKind::KeyRangeExhausted, rc);
    throw error;
}

void Statement::reset() { sqlite3_reset(st_); }

std::int64_t Statement::changes() const { return sqlite3_changes64(db_.get()); }

int Statement::columnCount() const { return sqlite3_column_count(st_); }

// One look-up of the column's value, then reads from it: each sqlite3_column_* call
// would find the column again.
db::ValueRef Statement::column(int column) const {
    db::ValueRef v;
    sqlite3_value* value = sqlite3_column_value(st_, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        v.type = db::ValueType::Int;
        v.i = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        v.type = db::ValueType::Real;
        v.d = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT: {
        v.type = db::ValueType::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
        v.s = std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(value)));
        break;
    }
    case SQLITE_BLOB: {
        v.type = db::ValueType::Blob;
        const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
        const int n = sqlite3_value_bytes(value);
        if (p) v.s = std::string_view(p, static_cast<size_t>(n));
        break;
    }
    default:
        break;
    }
    return v;
}

// --- connecting

std::unique_ptr<db::engine::Session> Connect(const QString& path, int busyTimeoutMs) {
    const db::FileKind kind = db::ClassifyFile(path);
    if (kind != db::FileKind::SQLite) throw db::Error(db::FileMessage(kind, path), ErrorKind::CannotOpen);
    try {
        return std::make_unique<Database>(path, busyTimeoutMs);
    } catch (const db::Error& e) {
        if ((e.code() & 0xff) == SQLITE_NOTADB)
            throw db::Error(db::FileMessage(db::FileKind::Unknown, path), ErrorKind::NotADatabase, e.code());
        throw;
    }
}

}  // namespace sqlite
