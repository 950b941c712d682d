/*
 * Loads an import into a temporary SQLite file beside the target and gives it the target's name
 * once it is complete. The constructor creates and opens that file, Begin creates the tables
 * inside one transaction, and BeginTable, Row and EndTable pass each table's rows through a buffer
 * into multi-row inserts. Finish adds views, indexes and autonumber counters, commits, closes the
 * connection and has two fresh connections check the file; Publish comes after it. Ownership of
 * the file sits in temp_: while that is not empty, Abort, which the destructor also calls, deletes
 * the file.
 */
#include "import/SqliteSink.h"

#include "database/engine/Error.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace imp {

namespace {

// An upper bound only: BeginTable lowers it for wide tables, whose rows would need more parameters
// than one statement may have.
constexpr int kRowsPerInsert = 64;

// "name" with embedded double quotes doubled.
QString q(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QString declaredType(const Column& c) {
    switch (c.kind) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean: return QStringLiteral("INTEGER");
    case ColumnKind::Real: return QStringLiteral("REAL");
    case ColumnKind::Decimal:
        // Read back as numbers by the data layer; the text of each value is exact.
        if (c.oldType == stream::kNumeric && c.precision > 0)
            return QStringLiteral("DECIMAL(%1,%2)").arg(c.precision).arg(c.scale);
        // An amount sent as a 64-bit count of ten-thousandths has up to 19 digits, four of them
        // after the point: 9223372036854775807 stands for 922337203685477.5807.
        return QStringLiteral("DECIMAL(19,4)");
    case ColumnKind::Text:
        // The data layer refuses a longer text typed in; stored values are not checked
        // (SQLite does not hold a VARCHAR to its size), so an old file's longer one stays whole.
        return c.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.size) : QStringLiteral("TEXT");
    case ColumnKind::Date: return QStringLiteral("DATE");
    case ColumnKind::Blob:
    case ColumnKind::Unsupported: return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

QString columnList(const std::vector<QString>& names) {
    QStringList out;
    for (const auto& n : names) out << q(n);
    return out.join(QStringLiteral(", "));
}

// A read-only connection of its own for one check; the failure's text, empty when
// the check passed.
QString check(const QString& path, const char* sql, const std::function<QString(sqlite3_stmt*)>& verdict) {
    // The connection belongs to this call alone, so two checks can run on two threads although it
    // is opened without a mutex.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString out;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        // The verdict sees only the first row, or null when the statement gave none; what a
        // missing row means differs from check to check.
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) out = verdict(rc == SQLITE_ROW ? st : nullptr);
    }
    // An engine error replaces the verdict, so a check that could not run counts as failed. The
    // text is taken before the connection it comes from is closed.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) out = sqlite::MakeError(db, rc).message();
    // The statement goes first, because sqlite3_close refuses a connection that still has one;
    // finalizing null does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString columnText(sqlite3_stmt* st, int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); }

// The whole file, the pages' own bookkeeping included.
QString checkIntegrity(const QString& path) {
    return check(path, "PRAGMA integrity_check", [](sqlite3_stmt* st) {
        const QString result = st ? columnText(st, 0) : QString();
        return result == QLatin1String("ok")
                   ? QString()
                   : QCoreApplication::translate("Import", "Nova baza nije prošla proveru celovitosti (%1); ništa nije "
                                                           "zadržano.").arg(result);
    });
}

QString checkForeignKeys(const QString& path) {
    return check(path, "PRAGMA foreign_key_check", [](sqlite3_stmt* st) {
        if (!st) return QString();
        return QCoreApplication::translate("Import", "Redovi tabele \"%1\" upućuju na redove tabele \"%2\" koji ne "
                                                     "postoje, iako je stara datoteka tu vezu čuvala; datoteka je verovatno oštećena.")
            .arg(columnText(st, 0), columnText(st, 2));
    });
}

}  // namespace

// Read-only is enough for fsync and is the only way a folder can be opened. A path that cannot be
// opened is passed over without an error.
void SyncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The kernel tests for an existing target and renames in one step, so a file that appears at the
// last moment is not overwritten, as it could be with a separate check beforehand.
void RenameNoReplace(const QString& from, const QString& target) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return;
    int e = errno;
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        // A file system without the flag: a new link fails the same way on an existing name.
        if (::link(a.constData(), b.constData()) == 0) {
            ::unlink(a.constData());
            return;
        }
        // The link's own error replaces the first one, so an existing target gives the same
        // message by either route.
        e = errno;
    }
    if (e == EEXIST)
        throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' već postoji i ne zamenjuje se. Navedite novu datoteku.").arg(target));
    throw db::Error(QCoreApplication::translate("Import", "Nova baza ne može da dobije ime '%1': %2.").arg(target, errnoText(e)));
}

// Leaves an empty file open under the temporary name; SQLite takes a file of zero length as an
// empty database.
SqliteSink::SqliteSink(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    const QFileInfo info(target_);
    const QString dir = info.absolutePath();
    // Beside the target, so that the final rename stays on one file system; a name no
    // one else uses, created here and now.
    static std::atomic<int> counter{0};
    // Only a name already taken leads to another try, with the next counter value; any other
    // error, or too many taken names, ends in the exception. For "shop.db" in process 4242 the
    // first candidate is ".shop.db.4242-1.part".
    for (int attempt = 0;; ++attempt) {
        const QString candidate = QDir(dir).filePath(
            QStringLiteral(".%1.%2-%3.part").arg(info.fileName()).arg(::getpid()).arg(++counter));
        // O_EXCL makes creating the file the test for a free name, so two imports cannot end up
        // with the same one. Mode 0666 leaves the permissions to the umask, as for an ordinary new
        // file.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp_ = candidate;
            break;
        }
        if (errno != EEXIST || attempt > 100)
            throw db::Error(QCoreApplication::translate("Import", "Nova baza ne može da se napravi u fascikli '%1': %2.")
                                .arg(QDir::toNativeSeparators(dir), errnoText(errno)));
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(temp_).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The destructor does not run when a constructor throws, so the handle and the file are
    // cleared up by hand. The error is built first because its text comes from the handle.
    if (rc != SQLITE_OK) {
        const db::Error error = sqlite::MakeError(db_, rc);
        close();
        QFile::remove(temp_);
        throw error;
    }
    // Errors now carry their detailed code, which is why broken masks the code before comparing
    // it.
    sqlite3_extended_result_codes(db_, 1);
}

SqliteSink::~SqliteSink() { Abort(); }

// The flag is kept by address and read while statements run, so it must stay alive until the
// connection closes or SetCancel is called with null.
void SqliteSink::SetCancel(const std::atomic<bool>* cancel) {
    cancel_ = cancel;
    if (!cancel_) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // SQLite calls this about every 10000 steps of its virtual machine; a nonzero answer
    // interrupts the running statement, which then fails and reaches the caller as an exception.
    // The cast only fits the void pointer of the interface: the flag is just read.
    sqlite3_progress_handler(
        db_, 10000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(cancel_));
}

void SqliteSink::exec(const QString& sql) {
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite::Throw(db_, rc);
}

// Rows that the old file's own keys and unique indexes should have kept out: a damaged
// file, said so, rather than the engine's words alone.
void SqliteSink::broken(int rc, const QString& table) {
    // The low byte is the primary code: 2067 (unique) and 1299 (not null) both give 19,
    // SQLITE_CONSTRAINT. Other failures, such as a full disk or an interrupt, keep the engine's
    // own message.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        throw db::Error(QCoreApplication::translate("Import", "Redovi tabele \"%1\" ponavljaju ključ ili ostavljaju kolonu "
                                                              "ključa praznom (%2), što ključevi stare datoteke ne dozvoljavaju; "
                                                                   "datoteka je verovatno oštećena.")
                            .arg(table, QString::fromUtf8(sqlite3_errmsg(db_))));
    sqlite::Throw(db_, rc);
}

// Can be called repeatedly: Finish closes the connection and the destructor comes here again
// through Abort, finding null pointers.
void SqliteSink::close() noexcept {
    finalize();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteSink::Begin(const Schema& schema) {
    // A copy, because BeginTable, the error messages and Finish look tables up in it long after
    // this call.
    schema_ = schema;
    // A file no one else sees until it is complete: no journal, no syncs on the way.
    exec(QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
                        "PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY; PRAGMA foreign_keys = OFF"));
    // Set before the first table, so the limit covers the whole load; zero leaves the engine's own
    // limit.
    if (maxPages_ > 0) exec(QStringLiteral("PRAGMA max_page_count = %1").arg(maxPages_));
    exec(QStringLiteral("BEGIN"));
    for (const Table& t : schema_.tables) {
        const int autoKey = t.AutonumberKey();
        std::vector<QString> pk;
        // Names are gathered in the key's order, which may differ from the table's column order,
        // and the PRIMARY KEY clause below keeps it.
        for (const auto& ix : t.indexes)
            if (ix.kind == stream::kPrimaryKey)
                for (const auto& k : ix.keys) pk.push_back(t.columns[static_cast<size_t>(k.first)].name);
        QStringList parts;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const Column& c = t.columns[i];
            QString def = q(c.name) + QLatin1Char(' ');
            // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY,
            // so this key is declared inline and the separate clause below is left out for it.
            if (static_cast<int>(i) == autoKey) {
                def += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            } else {
                def += declaredType(c);
                // Has to be said outright: SQLite otherwise lets NULL into the primary key columns
                // of an ordinary table.
                if (std::find(pk.begin(), pk.end(), c.name) != pk.end()) def += QStringLiteral(" NOT NULL");
                if (c.kind == ColumnKind::Boolean) def += QStringLiteral(" DEFAULT 0");
            }
            parts << def;
        }
        if (autoKey < 0 && !pk.empty()) parts << QStringLiteral("PRIMARY KEY (%1)").arg(columnList(pk));
        // Foreign keys go into CREATE TABLE because SQLite cannot add them to an existing table.
        // The parent may be created later, as its existence is not checked here.
        for (const Relation& r : schema_.relations) {
            if (r.child != t.name || !r.enforced) continue;
            std::vector<QString> mine, theirs;
            for (const auto& [c, p] : r.columns) mine.push_back(c), theirs.push_back(p);
            // Deleting wins over emptying: a relation with both cascadeDelete and cascadeNull set
            // gets CASCADE.
            const QString onDelete = r.cascadeDelete ? QStringLiteral("CASCADE")
                                     : r.cascadeNull ? QStringLiteral("SET NULL")
                                                     : QStringLiteral("RESTRICT");
            parts << QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3) ON DELETE %4 ON UPDATE %5")
                         .arg(columnList(mine), q(r.parent), columnList(theirs), onDelete,
                              r.cascadeUpdate ? QStringLiteral("CASCADE") : QStringLiteral("RESTRICT"));
        }
        exec(QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(q(t.name), parts.join(QStringLiteral(",\n  "))));
    }
}

void SqliteSink::BeginTable(size_t table) {
    const Table& t = schema_.tables.at(table);
    current_ = table;
    const int columns = static_cast<int>(t.columns.size());
    // Many rows to a statement: what the engine does once per statement (an
    // autonumber's bookkeeping above all) is done once for them all.
    const int variables = sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    // With a limit of 999 parameters, 10 columns allow 99 rows, cut to 64; 20 columns allow 49;
    // 1200 columns give 0, raised to 1. The inner max avoids dividing by zero.
    rowsPerInsert_ = std::max(1, std::min(kRowsPerInsert, variables / std::max(1, columns)));
    finalize();
    auto prepare = [&](int rows, sqlite3_stmt*& st) {
        QStringList marks;
        for (int i = 0; i < columns; ++i) marks << QStringLiteral("?");
        const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList all;
        for (int r = 0; r < rows; ++r) all << row;
        // No column list, so each row's values must come in the order of the schema's columns.
        const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES %2").arg(q(t.name), all.join(QLatin1Char(','))).toUtf8();
        const int rc = sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK) sqlite::Throw(db_, rc);
    };
    // The one-row statement is needed for every table, for the rows left over when the last batch
    // is not full.
    prepare(1, insert_);
    if (rowsPerInsert_ > 1) prepare(rowsPerInsert_, insertMany_);
}

void SqliteSink::Row(const std::vector<Value>& values) {
    for (const Value& v : values) {
        // The bytes are valid only during this call, so they are copied. An offset is kept rather
        // than a pointer, because the buffer may move as it grows.
        held_.push_back({v.type, v.i, v.d, heldBytes_.size(), v.bytes.size()});
        heldBytes_.append(v.bytes);
    }
    if (++heldRows_ == rowsPerInsert_) writeHeld();
}

void SqliteSink::writeHeld() {
    if (heldRows_ == 0) return;
    // Every row holds the same number of values, so row r starts at r * columns: with 64 rows of 5
    // columns there are 320 values and row 2 starts at 10.
    const size_t columns = held_.size() / static_cast<size_t>(heldRows_);
    auto run = [&](sqlite3_stmt* st, size_t first, size_t count) {
        for (size_t k = 0; k < count * columns; ++k) {
            const Held& v = held_[first * columns + k];
            const int at = static_cast<int>(k) + 1;
            const char* bytes = heldBytes_.data() + v.offset;
            int rc = SQLITE_OK;
            switch (v.type) {
            case Value::Null: rc = sqlite3_bind_null(st, at); break;
            case Value::Int: rc = sqlite3_bind_int64(st, at, v.i); break;
            case Value::Real: rc = sqlite3_bind_double(st, at, v.d); break;
            case Value::Text:
                // A null pointer would bind NULL: an empty text stays an empty text.
                rc = sqlite3_bind_text(st, at, v.size == 0 ? "" : bytes, static_cast<int>(v.size), SQLITE_STATIC);
                break;
            case Value::Blob:
                // An empty blob needs the same care as an empty text: a null pointer would turn it
                // into NULL.
                rc = v.size == 0 ? sqlite3_bind_zeroblob(st, at, 0) : sqlite3_bind_blob(st, at, bytes, static_cast<int>(v.size), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK) sqlite::Throw(db_, rc);
        }
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) broken(rc, schema_.tables[current_].name);
    };
    const size_t rows = static_cast<size_t>(heldRows_);
    // With 150 rows and batches of 64, Row triggers two full batches and EndTable writes the last
    // 22 one by one. When a batch is a single row, insertMany_ is null and insert_ does all the
    // work.
    if (heldRows_ == rowsPerInsert_ && insertMany_) run(insertMany_, 0, rows);
    else
        for (size_t r = 0; r < rows; ++r) run(insert_, r, 1);
    held_.clear();
    heldBytes_.clear();
    heldRows_ = 0;
}

void SqliteSink::finalize() noexcept {
    for (sqlite3_stmt** st : {&insert_, &insertMany_}) {
        if (*st) sqlite3_finalize(*st);
        *st = nullptr;
    }
}

void SqliteSink::EndTable(size_t) {
    // The held rows must go out before finalize, since writing them uses the prepared statements.
    writeHeld();
    finalize();
}

// The saved select queries, each as a view that the engine takes and can read from;
// the others are named in the report.
void SqliteSink::createViews(Report& report, QSet<QString>& names) {
    for (const View& v : schema_.views) {
        const QString said = QCoreApplication::translate("Import", "upit \"%1\" (select)").arg(v.name);
        // Tables and views share one set of names in SQLite, whatever their case, so the
        // comparison is in lower case.
        if (names.contains(v.name.toLower())) {
            report.notes << said + QCoreApplication::translate("Import", ": tabela ima njegovo ime; nije prebačen");
            continue;
        }
        exec(QStringLiteral("SAVEPOINT view"));
        int rc = sqlite3_exec(db_, QStringLiteral("CREATE VIEW %1 AS %2").arg(q(v.name), v.sql).toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            // CREATE VIEW does not resolve the tables and columns its SQL names; preparing a
            // SELECT on the view does, without reading a row. A view that selects from another
            // therefore needs that one earlier in the list.
            rc = sqlite3_prepare_v2(db_, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(q(v.name)).toUtf8().constData(), -1, &st, nullptr);
            sqlite3_finalize(st);
        }
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
            exec(QStringLiteral("ROLLBACK TO view"));
            report.notes << said + QCoreApplication::translate("Import", ": njegov SQL se ovde ne prima (%1); nije prebačen").arg(why);
        } else {
            // Taken names are recorded so that the index names made later in Finish keep clear of
            // the views.
            names.insert(v.name.toLower());
            report.views << v.name;
        }
        exec(QStringLiteral("RELEASE view"));
    }
}

void SqliteSink::Finish(Report& report) {
    QSet<QString> names;
    for (const Table& t : schema_.tables) names.insert(t.name.toLower());
    createViews(report, names);
    for (const Table& t : schema_.tables) {
        for (const Index& ix : t.indexes) {
            // The primary key already came with CREATE TABLE in Begin.
            if (ix.kind == stream::kPrimaryKey) continue;
            // Index names are per table in the old file and per database here.
            QString name = t.name + QLatin1Char('_') + ix.name;
            // Joined names can meet: table "A" with index "B_C" and table "A_B" with index "C"
            // both give "A_B_C", so the second becomes "A_B_C_2".
            for (int n = 2; names.contains(name.toLower()); ++n) name = QStringLiteral("%1_%2_%3").arg(t.name, ix.name).arg(n);
            names.insert(name.toLower());
            QStringList keys;
            for (const auto& [c, desc] : ix.keys)
                keys << q(t.columns[static_cast<size_t>(c)].name) + (desc ? QStringLiteral(" DESC") : QString());
            const QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                    .arg(ix.kind == stream::kUniqueIndex ? QStringLiteral("UNIQUE ") : QString(), q(name),
                                         q(t.name), keys.join(QStringLiteral(", ")));
            const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
            // Unique indexes are built after the rows are in, so duplicates in the old data come
            // to light here and not in Row.
            if (rc != SQLITE_OK) broken(rc, t.name);
        }
        // The next autonumber continues where the old file's would have: numbers of
        // deleted rows are not handed out again.
        const int key = t.AutonumberKey();
        // The engine adds a table's counter row only on its first insert, so an empty table needs
        // the INSERT; the UPDATE then raises the counter but does not lower it. With 120 from the
        // old file and 100 as the highest row, the next number is 121; with 90 it is 101.
        if (key >= 0) {
            const QByteArray name = t.name.toUtf8();
            for (const char* sql : {"INSERT INTO sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE NOT EXISTS "
                                    "(SELECT 1 FROM sqlite_sequence WHERE name = ?2)",
                                    "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2"}) {
                sqlite3_stmt* st = nullptr;
                int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
                if (rc != SQLITE_OK) sqlite::Throw(db_, rc);
                sqlite3_bind_int64(st, 1, t.lastAutonumber);
                sqlite3_bind_text(st, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                rc = sqlite3_step(st);
                sqlite3_finalize(st);
                if (rc != SQLITE_DONE) sqlite::Throw(db_, rc);
            }
        }
    }
    exec(QStringLiteral("COMMIT"));
    // Exclusive locking holds the file until the connection closes, so the checks could not read
    // it before this.
    close();
    // The checks read the committed file, each over a connection of its own and at
    // the same time; the file is still under its own name, so a failure leaves
    // nothing behind.
    QString integrity;
    std::thread checker([&] { integrity = checkIntegrity(temp_); });
    const QString foreignKeys = checkForeignKeys(temp_);
    // The join comes before any throw below: destroying a running thread object would end the
    // program, and integrity may be read only once the thread is done.
    checker.join();
    if (!integrity.isEmpty()) throw db::Error(integrity);
    if (!foreignKeys.isEmpty()) throw db::Error(foreignKeys);
    // The load ran with syncing off, so the contents are flushed here, before Publish can give the
    // file its final name.
    SyncPath(temp_);
    finished_ = true;
}

void SqliteSink::Publish() {
    // If this throws, temp_ still names the file and Abort removes it. Once it succeeds, temp_ is
    // cleared so that nothing deletes the published database.
    RenameNoReplace(temp_, target_);
    temp_.clear();
    // The new name is an entry of the folder, so the folder is flushed as well.
    SyncPath(QFileInfo(target_).absolutePath());
}

// After Publish or Release temp_ is empty and only the connection, if still open, is closed.
void SqliteSink::Abort() noexcept {
    close();
    if (!temp_.isEmpty()) {
        ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
    }
}

}  // namespace imp
