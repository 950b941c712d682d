/*
 * Keeps the connection string as an ordered list of pairs and owns the engine session built from
 * it. SetConnectionString parses the text, Settings turns the pairs into what engine::Connect
 * takes, and Open stores the session that comes back. Handle gives that session out and may
 * replace it on the way, so a reference from an earlier call must not be kept across a later one.
 */
#include "database/Connection.h"

#include "database/ChangeWatch.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineRegistry.h"
#include "database/engine/Error.h"

namespace db {

namespace {

const QString kEmptyValue = QStringLiteral("\"\"");

// Undoes the quoting: "a""b" in quotes reads a"b, and a pair of quotes alone reads as empty. A
// single quote character is too short to be a quoted value and comes back unchanged.
QString unquote(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        QString inner = value.mid(1, value.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return value;
}

}  // namespace

Connection::Connection(QObject* owner) : QObject(owner) {}

Connection::~Connection() = default;

void Connection::SetConnectionString(const QString& text) {
    Params params;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // A semicolon before the next "=" ends a part that has no value. In "A;B=1" the first pass
        // finds eq = 3 and semi = 1, stores A as empty and goes on at 2.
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
            // The quotes stay in the stored value, so ConnectionString writes it back as given and
            // a semicolon inside survives the round trip; Param takes them off. Whatever stands
            // between the closing quote and the next semicolon is skipped.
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
    // The list is replaced as a whole. A session already open is not touched: the new values count
    // from the next connect.
    params_ = std::move(params);
}

QString Connection::ConnectionString() const {
    QStringList parts;
    for (const auto& [key, value] : params_) parts.append(key + QLatin1Char('=') + value);
    return parts.join(QLatin1Char(';'));
}

QString Connection::Param(const QString& key) const {
    // The first of several equal keys wins, and a missing key reads the same as an empty one.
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
    session_ = engine::Connect(Settings());
    desk::PrepareSession(*session_);
}

void Connection::Close() {
    // The watch goes first: it holds a plain pointer to the session and a notifier on its socket.
    changes_.reset();
    session_.reset();
}

ChangeWatch& Connection::Changes() {
    if (!changes_) changes_ = std::make_unique<ChangeWatch>(*this);
    return *changes_;
}

engine::Session& Connection::Handle() {
    if (!session_) throw Error(engine::MessageFor(ErrorKind::NotConnected, QString()), ErrorKind::NotConnected);
    // A non-null result is a new session that takes the old one's place. The trace is carried over
    // while the old session still exists, and the new one is prepared as in Open. ChangeWatch::arm
    // notices the swap by the changed address.
    if (std::unique_ptr<engine::Session> fresh = session_->Check()) {
        fresh->SetTrace(session_->GetTrace());
        session_.reset();  // the old handle goes before the new one is kept
        session_ = std::move(fresh);
        desk::PrepareSession(*session_);
    }
    return *session_;
}

engine::ConnectSettings Connection::Settings() const {
    // A provider set by SetProvider goes before the one in the string.
    return {provider_.isEmpty() ? Param(QStringLiteral("Provider")) : provider_, Param(QStringLiteral("Data Source")), busyTimeoutMs_};
}

QString Connection::FilePath() const { return session_ ? session_->Location() : QString(); }

}  // namespace db
