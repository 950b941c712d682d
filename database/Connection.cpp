#include "database/Connection.h"

#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"

#include <QFile>
#include <QFileInfo>

namespace db {

namespace {

const QString kEmptyValue = QStringLiteral("\"\"");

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

}  // namespace

QString FileMessage(FileKind kind, const QString& path) {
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
    if (session_) session_->SetBusyTimeout(milliseconds);
}

void Connection::Open() {
    if (session_) return;
    session_ = engine::Connect(*this);
    desk::PrepareSession(*session_);
}

void Connection::Close() { session_.reset(); }

engine::Session& Connection::Handle() {
    if (!session_) throw Error(engine::MessageFor(ErrorKind::NotConnected, QString()), ErrorKind::NotConnected);
    if (std::unique_ptr<engine::Session> fresh = session_->Check()) {
        fresh->SetTrace(session_->GetTrace());
        session_.reset();  // the old handle goes before the new one is kept
        session_ = std::move(fresh);
        desk::PrepareSession(*session_);
    }
    return *session_;
}

QString Connection::FilePath() const { return session_ ? session_->Location() : QString(); }

}  // namespace db
