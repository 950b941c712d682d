// Which engine serves the provider a connection string names. The one place above the
// engines that knows them.

#include "database/Connection.h"
#include "database/engine/Engine.h"
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/postgres/ServerSettings.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include <QDir>

namespace db::engine {

namespace {

// The providers of the connection string that the embedded engine stands in for.
bool isEmbeddedProvider(const QString& provider) {
    return provider.isEmpty() || provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive) ||
           provider.startsWith(QLatin1String("Microsoft.ACE.OLEDB."), Qt::CaseInsensitive) ||
           provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::unique_ptr<Session> Connect(const Connection& connection) {
    const QString provider = connection.Provider().isEmpty() ? connection.Param(QStringLiteral("Provider")) : connection.Provider();
    if (isEmbeddedProvider(provider)) {
        // A desk pointed at a server uses it and only it: falling back to a file when
        // the server cannot be reached would split the library's data in two.
        const ServerChoice server = ChooseServer(QDir::currentPath());
        if (server.server) return pg::Connect(server.conninfo, connection.BusyTimeout());
        const QString source = connection.Param(QStringLiteral("Data Source"));
        if (source.isEmpty()) throw Error(QStringLiteral("The connection string names no data source."));
        // A bare file name is looked up in the current directory at the moment of connecting.
        return sqlite::Connect(QDir::cleanPath(QDir::current().absoluteFilePath(source)), connection.BusyTimeout());
    }
    throw Error(QStringLiteral("Provider cannot be found: '%1'.").arg(provider));
}

}  // namespace db::engine
