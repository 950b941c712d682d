#pragma once
// The one connection of the program to its data: the database file, or the database
// server a desk is pointed at (engine/postgres/ServerSettings.h).
//
// States: not connected -> connected (Open, or the first table that opens) ->
// stays connected until Close or destruction, also while no table is open
// (keep-connection). A failed Open leaves it not connected; the next Open tries again.
//
// The connection string is kept as an ordered key/value list, the way it was written;
// empty values are stored as two double quotes. Which engine serves it is the engine
// registry's choice (engine/EngineRegistry.h): the provider it names stands for the
// file's engine (SQLite), "Data Source" being a bare file name looked up in the current
// directory at the moment of connecting, unless the desk uses a server. What the string
// asks of the file is kept: opened shared (other copies of the program may hold it too;
// a lock held by one of them is waited for a few seconds), never created, foreign keys
// enforced. Before SQLite sees a file it is classified (engine/FileKind.h).

#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace db {

class ChangeWatch;

namespace engine {
class Session;
struct ConnectSettings;
}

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
    // What the engine registry is given to connect: the provider, the data source and
    // the busy timeout, as plain values.
    engine::ConnectSettings Settings() const;

    bool Connected() const { return session_ != nullptr; }
    // Connects if not connected; throws db::Error with a clear message on failure.
    void Open();
    // Disconnects. The tables using the connection must be closed first.
    void Close();

    // The engine's session, checked for use (see engine::Session::Check); throws
    // db::Error when not connected.
    engine::Session& Handle();
    // What other connections commit, followed by the open datasets (ChangeWatch.h);
    // made with the first one.
    ChangeWatch& Changes();

    // Where the data is, as the engine says it (engine::Session::Location): the absolute
    // path of the file in use, or the server's host and database; empty when not
    // connected.
    QString FilePath() const;

private:

    Params params_;
    QString provider_;
    bool loginPrompt_ = true;
    bool keepConnection_ = true;
    int busyTimeoutMs_ = 5000;
    std::unique_ptr<engine::Session> session_;
    std::unique_ptr<ChangeWatch> changes_;
};

}  // namespace db
