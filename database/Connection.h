#pragma once
// The one connection of the program to its database file.
//
// States: not connected -> connected (Open, or the first table that opens) ->
// stays connected until Close or destruction, also while no table is open
// (keep-connection). A failed Open leaves it not connected; the next Open tries again.
//
// The connection string is kept as an ordered key/value list, the way it was written;
// empty values are stored as two double quotes. The provider it names maps to the
// embedded SQLite engine; "Data Source" is a bare file name looked up in the current
// directory at the moment of connecting. What the string asks of the file is kept:
// opened shared (other copies of the program may hold it too; a lock held by one of
// them is waited for a few seconds), never created, foreign keys enforced.
//
// Before the engine sees the file it is classified (missing, empty, SQLite, an older
// Jet-format or later ACE-format database, anything else), since SQLite's own open
// succeeds on any file; each case fails with its own message and nothing is written.

#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace db {

namespace engine {
class Session;
}

enum class FileKind { Missing, Empty, SQLite, Jet, Ace, Unknown, Unreadable };

// Reads at most the first 100 bytes of the file; never creates or writes it.
FileKind ClassifyFile(const QString& path);
// Why a file of the kind cannot be opened as a database; empty for an SQLite file.
QString FileMessage(FileKind kind, const QString& path);

class Connection : public QObject {
public:
    using Params = std::vector<std::pair<QString, QString>>;

    explicit Connection(QObject* owner = nullptr);
    ~Connection() override;

    // "Key=Value;Key=Value;..." in the given order; empty values written as "".
    void SetConnectionString(const QString& text);
    QString ConnectionString() const;
    const Params& ConnectionParams() const { return params_; }
    // The value of a key (case-insensitive), with a "" value read as empty.
    QString Param(const QString& key) const;

    void SetProvider(const QString& provider) { provider_ = provider; }
    QString Provider() const { return provider_; }
    void SetLoginPrompt(bool on) { loginPrompt_ = on; }
    bool LoginPrompt() const { return loginPrompt_; }
    void SetKeepConnection(bool on) { keepConnection_ = on; }
    bool KeepConnection() const { return keepConnection_; }
    // How long a statement waits on a lock held by another program before failing.
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const { return busyTimeoutMs_; }

    bool Connected() const { return session_ != nullptr; }
    // Connects if not connected; throws db::Error with a clear message on failure.
    void Open();
    // Disconnects. The tables using the connection must be closed first.
    void Close();

    // The engine's session, checked for use (see engine::Session::Check); throws
    // db::Error when not connected.
    engine::Session& Handle();
    // Where the data is (the absolute path of the file in use), empty when not connected.
    QString FilePath() const;

private:

    Params params_;
    QString provider_;
    bool loginPrompt_ = true;
    bool keepConnection_ = true;
    int busyTimeoutMs_ = 5000;
    std::unique_ptr<engine::Session> session_;
};

}  // namespace db
