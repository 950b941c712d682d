// projekat-db import OLD [NEW]: an old Jet/ACE file into a new database file.

#include "tools/Command.h"

#include "import/Importer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace tools {

namespace {

// The arguments of import and check: the files named, and the options into options;
// false (the complaint made) when they are wrong.
bool parseArguments(const QStringList& args, const char* command, bool importing, QStringList& files, imp::Options& options) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--code-page")) {
            if (i + 1 >= args.size()) {
                Complain(QStringLiteral("--code-page needs a name, e.g. CP1250"));
                return false;
            }
            options.charset = args[++i];
        } else if (a.startsWith(QLatin1String("--code-page="))) {
            options.charset = a.mid(12);
        } else if (importing && a == QLatin1String("--accept-losses")) {
            options.acceptLosses = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            Complain(QStringLiteral("unknown option '%1'; see projekat-db %2 --help").arg(a, QLatin1String(command)));
            return false;
        } else {
            files << a;
        }
    }
    if (!files.isEmpty() && files.size() <= (importing ? 2 : 1)) return true;
    Complain(importing ? QStringLiteral("usage: projekat-db import [--code-page NAME] [--accept-losses] OLD [NEW]")
                       : QStringLiteral("usage: projekat-db check [--code-page NAME] OLD"));
    return false;
}

// Runs work on an old file with Ctrl+C caught and the reading's progress shown; its
// failures become a message and the exit code.
int reading(imp::Options& options, const std::function<int(ReadingProgress&)>& work) {
    CatchInterrupts();
    options.cancel = &Interrupted();
    ReadingProgress progress;
    options.progress = [&](std::int64_t done, std::int64_t total, const QString& table) { progress(done, total, table); };
    try {
        const int code = work(progress);
        progress.Done();
        return code;
    } catch (const imp::CancelledError& e) {
        progress.Done();
        Complain(e.message());
        return kInterrupted;
    } catch (const imp::LossError& e) {
        progress.Done();
        Complain(e.message());
        for (const QString& line : e.report().LossLines()) Complain(QStringLiteral("lost: %1").arg(line));
        Complain(QStringLiteral("--accept-losses brings over what could be read, with these losses in its report"));
        return 1;
    } catch (const db::Error& e) {
        progress.Done();
        Complain(e.message());
        return Interrupted().load() ? kInterrupted : 1;
    }
}

int runImport(const QStringList& args) {
    QStringList files;
    imp::Options options;
    if (!parseArguments(args, "import", true, files, options)) return 2;
    const QString target = files.size() == 2 ? files[1] : QDir::current().filePath(QStringLiteral("Projekat.mdb"));
    return reading(options, [&](ReadingProgress& progress) {
        const imp::Report report = imp::ImportFile(files[0], target, options);
        progress.Done();
        // The losses accepted come first, before the tables' figures scroll them away.
        for (const QString& line : report.LossLines()) Complain(QStringLiteral("lost: %1").arg(line));
        std::fputs(report.Text().toLocal8Bit().constData(), stdout);
        const QString reportPath = imp::WriteReport(report);
        if (!reportPath.isEmpty())
            std::printf("\nThis report is kept in %s\n", QDir::toNativeSeparators(reportPath).toLocal8Bit().constData());
        else
            Complain(QStringLiteral("the report could not be kept beside '%1'").arg(report.target));
        return 0;
    });
}

// projekat-db check OLD: the report of an import, with nothing written.
int runCheck(const QStringList& args) {
    QStringList files;
    imp::Options options;
    if (!parseArguments(args, "check", false, files, options)) return 2;
    return reading(options, [&](ReadingProgress& progress) {
        const imp::Report report = imp::CheckFile(files[0], options);
        progress.Done();
        std::fputs(report.Text().toLocal8Bit().constData(), stdout);
        if (report.Losses() == 0) return 0;
        Complain(QStringLiteral("the file '%1' holds more than can be read: %2 loss(es)").arg(report.source).arg(report.Losses()));
        return 1;
    });
}

const Command kCommands[] = {
    {"import", "[--code-page NAME] [--accept-losses] OLD [NEW]",
     "brings the Jet 3, Jet 4 or ACE (Microsoft Access) file OLD over into the new database file NEW\n"
     "  (default: Projekat.mdb here; an existing file is never overwritten; OLD is only read).\n"
     "  --code-page names the code page of a Jet 3 file's text when the file's own is wrong (e.g. CP1250).\n"
     "  Rows or values the file holds but that cannot be read fail the import (exit 1, nothing written);\n"
     "  --accept-losses brings over what can be read and lists the losses first.\n"
     "  The report is printed and kept beside NEW as NAME.import.txt. Interrupted (Ctrl+C): exit 130, nothing written",
     runImport},
    {"check", "[--code-page NAME] OLD",
     "reads the Jet 3, Jet 4 or ACE file OLD as import does and prints its report, writing nothing.\n"
     "  Exit 0: it would come over whole; 1: with losses (listed first) or not at all",
     runCheck},
};

}  // namespace

std::span<const Command> ImportCommands() { return kCommands; }

}  // namespace tools
