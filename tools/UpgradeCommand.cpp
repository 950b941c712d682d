// projekat-db upgrade: the desk's additions to a database that lacks them, asking
// nothing; on a server by its owner, who alone may alter the tables.
#include "database/DeskSchema.h"
#include "database/engine/Error.h"
#include "database/engine/FileKind.h"
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/postgres/ServerSettings.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "tools/Command.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace tools {

namespace {

// A connection string has a key=value pair or a URI; anything else names a file.
bool isConninfo(const QString& target) {
    return target.contains(QLatin1Char('=')) || target.startsWith(QLatin1String("postgres://")) ||
           target.startsWith(QLatin1String("postgresql://"));
}

int runUpgrade(const QStringList& args) {
    if (args.size() != 1) {
        Complain(QStringLiteral("usage: projekat-db upgrade CONNINFO|FILE"));
        return 2;
    }
    const QString& target = args.at(0);
    std::unique_ptr<db::engine::Session> session;
    if (isConninfo(target)) {
        db::CheckConnectionString(target, QStringLiteral("the command line"));
        session = pg::Connect(target, 5000);
    } else {
        const db::FileKind kind = db::ClassifyFile(target);
        if (kind == db::FileKind::Jet || kind == db::FileKind::Ace)
            throw db::Error(QStringLiteral("%1 is an Access file: bring it over first (projekat-db import), then upgrade the new file.")
                                .arg(target));
        if (kind != db::FileKind::SQLite) throw db::Error(db::FileMessage(kind, target));
        session = sqlite::Connect(QFileInfo(target).absoluteFilePath(), 5000);
    }
    db::engine::Session& s = *session;
    if (db::desk::Upgraded(s)) {
        std::printf("%s has the desk's tables and columns already: nothing was changed.\n",
                    s.Location().toLocal8Bit().constData());
        return 0;
    }
    db::desk::Check(s);
    QElapsedTimer timer;
    timer.start();
    if (db::desk::OnFile(s)) {
        const QString copy = db::desk::BackUp(s);
        std::printf("Copy of the file before the upgrade: %s\n", copy.toLocal8Bit().constData());
    }
    const QStringList added = db::desk::Upgrade(s);
    std::printf("Upgraded %s in %.1f s: %s.\n", s.Location().toLocal8Bit().constData(), timer.elapsed() / 1000.0,
                added.isEmpty() ? "nothing was missing any more" : added.join(QLatin1String(", ")).toLocal8Bit().constData());
    return 0;
}

const Command kCommands[] = {
    {"upgrade", "CONNINFO|FILE",
     "adds what the desk window needs (members' cards, due dates, renewals, rules, closed days)\n"
     "  to a server database (run by its owner) or a desk file, in one transaction; a file is\n"
     "  copied first beside it as NAME.pre-pult.mdb (never over an existing copy)",
     runUpgrade},
};

}  // namespace

std::span<const Command> UpgradeCommands() { return kCommands; }

}  // namespace tools
