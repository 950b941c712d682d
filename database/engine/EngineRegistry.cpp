#include "database/engine/EngineRegistry.h"

#include "database/engine/Engine.h"
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/postgres/ServerSettings.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include <QCoreApplication>
#include <QDir>

namespace db::engine {

namespace {

// The providers of the connection string that the embedded engine stands in for.
bool isEmbeddedProvider(const QString& provider) {
    return provider.isEmpty() || provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive) ||
           provider.startsWith(QLatin1String("Microsoft.ACE.OLEDB."), Qt::CaseInsensitive) ||
           provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

FileEngine& fileEngine() {
    static FileEngine engine;
    return engine;
}

void checkProvider(const QString& provider) {
    if (!isEmbeddedProvider(provider))
        throw Error(QCoreApplication::translate("Engine", "Dobavljač podataka \"%1\" ne postoji: baza se otvara samo preko "
                                                          "dobavljača Microsoft.Jet.OLEDB, Microsoft.ACE.OLEDB ili SQLite.")
                        .arg(provider));
}

// A bare file name is looked up in the current directory at the moment of connecting.
QString absoluteFile(const QString& source) { return QDir::cleanPath(QDir::current().absoluteFilePath(source)); }

}  // namespace

void SetFileEngine(FileEngine engine) { fileEngine() = std::move(engine); }

std::unique_ptr<Session> Connect(const ConnectSettings& settings) {
    checkProvider(settings.provider);
    // A desk pointed at a server uses it and only it: falling back to a file when the
    // server cannot be reached would split the library's data in two.
    const ServerChoice server = ChooseServer(QDir::currentPath());
    if (server.server) return pg::Connect(server.conninfo, settings.busyTimeoutMs);
    if (settings.dataSource.isEmpty())
        throw Error(QCoreApplication::translate("Engine", "Niska za vezu ne navodi izvor podataka (Data Source)."));
    const QString path = absoluteFile(settings.dataSource);
    if (const FileEngine& engine = fileEngine()) return engine(path, settings.busyTimeoutMs);
    return sqlite::Connect(path, settings.busyTimeoutMs);
}

QString FileToOpen(const ConnectSettings& settings) {
    checkProvider(settings.provider);
    if (ChooseServer(QDir::currentPath()).server || settings.dataSource.isEmpty()) return QString();
    return absoluteFile(settings.dataSource);
}

}  // namespace db::engine
