#pragma once
// Which engine serves a connection: the one place above the engines that knows them.
// The provider of a connection string names the file's engine (the Jet and ACE OLE DB
// providers and "SQLite" stand for it; empty means it too); a desk pointed at a database
// server (ServerSettings) uses the server's engine in its place, and only it.

#include <QString>

#include <functional>
#include <memory>

namespace db::engine {

class Session;

// What connecting needs, as plain values (Connection reads them from its string).
struct ConnectSettings {
    QString provider;    // as the connection string names it
    QString dataSource;  // the file, a bare name looked up in the current directory
    int busyTimeoutMs = 5000;
};

// The session of the engine the settings name, connected; throws db::Error for a
// provider no engine serves, a file that names none, and every engine's own failures.
std::unique_ptr<Session> Connect(const ConnectSettings& settings);

// The file that Connect would open now (absolute, cleaned), without opening it; empty
// when the desk uses a database server or the settings name no file. Throws as Connect
// does for an unknown provider or unusable server settings.
QString FileToOpen(const ConnectSettings& settings);

// The engine that opens a database file: SQLite's unless a test puts one of its own in
// its place (an empty function puts SQLite's back).
using FileEngine = std::function<std::unique_ptr<Session>(const QString& path, int busyTimeoutMs)>;
void SetFileEngine(FileEngine engine);

}  // namespace db::engine
