#include "database/Connection.h"

#include "database/Error.h"
#include "database/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

const QString kEmptyValue = QStringLiteral("\"\"");

// The providers of the connection string that our embedded engine stands in for.
bool isKnownProvider(const QString& provider) {
    return provider.isEmpty() || provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive) ||
           provider.startsWith(QLatin1String("Microsoft.ACE.OLEDB."), Qt::CaseInsensitive) ||
           provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

QString unquote(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        QString inner = value.mid(1, value.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return value;
}

// The version byte of a Jet file header: 0 for Jet 3, 1 for Jet 4.
QString jetVersion(const QString& path) {
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) head = file.read(0x15);
    if (head.size() > 0x14 && head.at(0x14) == 0) return QStringLiteral("Jet 3, Microsoft Access 97");
    if (head.size() > 0x14 && head.at(0x14) == 1) return QStringLiteral("Jet 4, Microsoft Access 2000-2003");
    return QStringLiteral("Microsoft Access 97-2003");
}

QString fileMessage(FileKind kind, const QString& path) {
    switch (kind) {
    case FileKind::Missing:
        return QStringLiteral("Could not find file '%1'.").arg(path);
    case FileKind::Empty:
        return QStringLiteral("The file '%1' is empty: it is not a database.").arg(path);
    case FileKind::Jet:
        return QStringLiteral("The file '%1' is an older Jet-format (%2) database; this program cannot open it.")
            .arg(path, jetVersion(path));
    case FileKind::Ace:
        return QStringLiteral("The file '%1' is an Access-format (ACCDB) database; this program cannot open it.").arg(path);
    case FileKind::Unknown:
        return QStringLiteral("The file '%1' is not a database.").arg(path);
    case FileKind::Unreadable:
        return QStringLiteral("Could not read the file '%1'.").arg(path);
    case FileKind::SQLite:
        break;
    }
    return QString();
}

}  // namespace

FileKind ClassifyFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return FileKind::Missing;
    if (!info.isFile()) return FileKind::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return FileKind::Unreadable;
    const QByteArray head = file.read(100);
    if (head.isEmpty()) return file.size() == 0 ? FileKind::Empty : FileKind::Unreadable;
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return FileKind::SQLite;
    // Jet and ACE files carry their signature at bytes 4-18.
    if (head.size() >= 19) {
        const QByteArray sig = head.mid(4, 15);
        if (sig == QByteArrayLiteral("Standard Jet DB")) return FileKind::Jet;
        if (sig == QByteArrayLiteral("Standard ACE DB")) return FileKind::Ace;
    }
    return FileKind::Unknown;
}

Connection::Connection(QObject* owner) : QObject(owner) {}

Connection::~Connection() = default;

void Connection::SetConnectionString(const QString& text) {
    Params params;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=": a key with no value.
            const qsizetype end = semi < 0 ? n : semi;
            const QString key = text.mid(i, end - i).trimmed();
            if (!key.isEmpty()) params.emplace_back(key, kEmptyValue);
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' ')) ++j;
        QString value;
        if (j < n && text.at(j) == QLatin1Char('"')) {
            // Quoted value: runs to the closing quote; "" inside stands for one quote.
            qsizetype k = j + 1;
            while (k < n) {
                if (text.at(k) == QLatin1Char('"')) {
                    if (k + 1 < n && text.at(k + 1) == QLatin1Char('"')) {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            value = text.mid(j, k - j + 1);
            const qsizetype after = text.indexOf(QLatin1Char(';'), k);
            i = after < 0 ? n : after + 1;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (value.isEmpty()) value = kEmptyValue;
        if (!key.isEmpty()) params.emplace_back(key, value);
    }
    params_ = std::move(params);
}

QString Connection::ConnectionString() const {
    QStringList parts;
    for (const auto& [key, value] : params_) parts.append(key + QLatin1Char('=') + value);
    return parts.join(QLatin1Char(';'));
}

QString Connection::Param(const QString& key) const {
    for (const auto& [k, value] : params_)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return unquote(value);
    return QString();
}

void Connection::SetBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (db_) db_->SetBusyTimeout(milliseconds);
}

void Connection::Open() {
    if (db_) return;
    const QString provider = provider_.isEmpty() ? Param(QStringLiteral("Provider")) : provider_;
    if (!isKnownProvider(provider)) throw Error(QStringLiteral("Provider cannot be found: '%1'.").arg(provider));
    const QString source = Param(QStringLiteral("Data Source"));
    if (source.isEmpty()) throw Error(QStringLiteral("The connection string names no data source."));
    connect(QDir::cleanPath(QDir::current().absoluteFilePath(source)));
}

void Connection::connect(const QString& path) {
    const FileKind kind = ClassifyFile(path);
    if (kind != FileKind::SQLite) throw Error(fileMessage(kind, path), 0);

    struct stat st {};
    const bool known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    auto db = std::make_unique<sqlite::Database>(path);
    db->SetBusyTimeout(busyTimeoutMs_);
    try {
        db->Exec("PRAGMA foreign_keys = ON");
        // The engine reads the file only now; a damaged header fails here rather than
        // at the first table.
        sqlite::Statement probe(*db, "SELECT count(*) FROM sqlite_schema");
        probe.Run();
    } catch (const Error& e) {
        if ((e.code() & 0xff) == SQLITE_NOTADB) throw Error(fileMessage(FileKind::Unknown, path), e.code());
        throw;
    }
    db_.reset();  // a replaced file's old handle goes before the new one is kept
    db_ = std::move(db);
    path_ = path;
    device_ = known ? static_cast<quint64>(st.st_dev) : 0;
    inode_ = known ? static_cast<quint64>(st.st_ino) : 0;
    readOnly_ = sqlite3_db_readonly(db_->get(), "main") == 1;
}

void Connection::Close() {
    db_.reset();
    path_.clear();
}

sqlite::Database& Connection::Handle() {
    if (!db_) throw Error(QStringLiteral("The connection to the database is not open."));
    checkFile();
    return *db_;
}

// Another program may have removed, emptied or replaced the file since it was opened.
// The engine would go on writing into a removed file's storage as if all were well, or
// take an emptied file for an empty database and stay lost after the file comes back;
// so each use looks at the file first. With stat() only: opening and closing the file
// here would drop the engine's locks on it.
void Connection::checkFile() {
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        throw Error(QStringLiteral("The database file '%1' was removed or renamed while it was open. Put it back and try again.")
                        .arg(path_));
    if (static_cast<quint64>(st.st_dev) == device_ && static_cast<quint64>(st.st_ino) == inode_) {
        if (st.st_size == 0)
            throw Error(QStringLiteral("The database file '%1' was emptied while it was open. Put the database back and try again.")
                            .arg(path_));
        // A file that was read-only when it was opened is opened again once it may be
        // written, or what the user typed could never be stored.
        if (readOnly_ && ::access(QFile::encodeName(path_).constData(), W_OK) == 0) connect(path_);
        return;
    }
    // Another file under the name: the program goes on with it if it is a database;
    // if it is not, the old one is kept for when it comes back.
    connect(path_);
}

}  // namespace db
