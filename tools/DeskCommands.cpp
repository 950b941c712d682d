// projekat-db backup, overdue and letters: the desk's nightly work without anyone at it.
#include "tools/Command.h"

#include "database/engine/Error.h"
#include "database/engine/postgres/ServerSettings.h"
#include "desk/Backup.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace tools {

namespace {

// Where a command's DATABASE argument points: a file, or a server's connection string.
struct Database {
    bool server = false;
    QString file;      // absolute, when not server
    QString conninfo;  // when server
};

bool looksLikeConninfo(const QString& arg) {
    return arg.contains(QLatin1Char('=')) || arg.startsWith(QLatin1String("postgresql://")) ||
           arg.startsWith(QLatin1String("postgres://"));
}

// None given: what a desk started here would use (the server it is pointed at, else the
// file "Projekat.mdb" here).
Database chooseDatabase(const QString& arg) {
    Database d;
    if (arg.isEmpty()) {
        const db::ServerChoice choice = db::ChooseServer(QDir::currentPath());
        if (choice.server) {
            d.server = true;
            d.conninfo = choice.conninfo;
            return d;
        }
        d.file = QDir::current().absoluteFilePath(QStringLiteral("Projekat.mdb"));
        return d;
    }
    if (looksLikeConninfo(arg)) {
        db::CheckConnectionString(arg, QStringLiteral("the command line"));
        d.server = true;
        d.conninfo = arg;
        return d;
    }
    d.file = QFileInfo(arg).absoluteFilePath();
    return d;
}

int runBackup(const QStringList& args) {
    QStringList files;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            Complain(QStringLiteral("unknown option '%1'; see projekat-db backup --help").arg(a));
            return 2;
        }
        files << a;
    }
    if (files.isEmpty() || files.size() > 2) {
        Complain(QStringLiteral("usage: projekat-db backup [FILE] DEST"));
        return 2;
    }
    const Database source = chooseDatabase(files.size() == 2 ? files[0] : QString());
    if (source.server) {
        Complain(desk::Backup::ServerMessage(source.conninfo));
        return 1;
    }
    const QString dest = files.back();
    CatchInterrupts();
    desk::Backup backup(source.file, dest);
    const bool terminal = ProgressShown();
    backup.SetProgress([terminal](std::int64_t done, std::int64_t total) {
        if (terminal && total > 0) std::fprintf(stderr, "\r%3d%%", static_cast<int>(done * 100 / total));
        return !Interrupted().load();
    });
    try {
        backup.Run();
    } catch (const db::Error& e) {
        if (terminal) std::fprintf(stderr, "\r    \r");
        Complain(e.message());
        return Interrupted().load() ? kInterrupted : 1;
    }
    if (terminal) std::fprintf(stderr, "\r    \r");
    std::printf("%s\n", QStringLiteral("Rezervna kopija je napravljena i proverena: %1")
                            .arg(QDir::toNativeSeparators(QFileInfo(dest).absoluteFilePath()))
                            .toLocal8Bit()
                            .constData());
    try {
        desk::Backup::Remember(source.file, dest);
    } catch (const db::Error& e) {
        Complain(e.message());
    }
    return 0;
}

const Command kCommands[] = {
    {"backup", "[FILE] DEST",
     "copies the database file FILE (default: Projekat.mdb here) to DEST while desks keep working on it,\n"
     "  checks the copy and only then names it DEST; an existing DEST is never overwritten.\n"
     "  A database server's copy is made with pg_dump instead",
     runBackup},
};

}  // namespace

std::span<const Command> DeskCommands() { return kCommands; }

}  // namespace tools
