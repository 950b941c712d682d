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
    // Options may stand before, between or after the file names. What is left over goes into files
    // in the order given, so OLD is files[0] and NEW, if named, files[1].
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--code-page")) {
            if (i + 1 >= args.size()) {
                Complain(QStringLiteral("--code-page traži ime kodne strane, npr. CP1250"));
                return false;
            }
            // The increment also steps the loop past the name, which would otherwise be counted as
            // a file.
            options.charset = args[++i];
        } else if (a.startsWith(QLatin1String("--code-page="))) {
            // 12 is the length of "--code-page=", so "--code-page=CP1250" leaves "CP1250".
            options.charset = a.mid(12);
        } else if (importing && a == QLatin1String("--accept-losses")) {
            options.acceptLosses = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // With importing false, --accept-losses ends up here too, since check has no use for
            // it. A lone "-" fails the size test above and is taken as a file name.
            Complain(QStringLiteral("nepoznata opcija '%1'; vidite projekat-db %2 --help").arg(a, QLatin1String(command)));
            return false;
        } else {
            files << a;
        }
    }
    // Import takes one or two files, check exactly one; none or too many get the usage line.
    if (!files.isEmpty() && files.size() <= (importing ? 2 : 1)) return true;
    Complain(importing ? QStringLiteral("upotreba: projekat-db import [--code-page NAME] [--accept-losses] OLD [NEW]")
                       : QStringLiteral("upotreba: projekat-db check [--code-page NAME] OLD"));
    return false;
}

// Runs work on an old file with Ctrl+C caught and the reading's progress shown; its
// failures become a message and the exit code.
int reading(imp::Options& options, const std::function<int(ReadingProgress&)>& work) {
    CatchInterrupts();
    // The importer watches the same flag that the last catch below reads.
    options.cancel = &Interrupted();
    ReadingProgress progress;
    // The callback holds a reference to the local progress, so options must not serve another
    // reading once this function has returned.
    options.progress = [&](std::int64_t done, std::int64_t total, const QString& table) { progress(done, total, table); };
    try {
        const int code = work(progress);
        // Both callers' work has already ended the progress before printing its report, so Done
        // has to bear a second call.
        progress.Done();
        return code;
    } catch (const imp::CancelledError& e) {
        progress.Done();
        Complain(e.message());
        return kInterrupted;
    } catch (const imp::LossError& e) {
        progress.Done();
        Complain(e.message());
        for (const QString& line : e.report().LossLines()) Complain(QStringLiteral("izgubljeno: %1").arg(line));
        Complain(QStringLiteral("--accept-losses prebacuje ono što može da se pročita, s ovim gubicima u izveštaju"));
        return 1;
    } catch (const db::Error& e) {
        progress.Done();
        Complain(e.message());
        // The error's own message is shown either way, but a failure that comes with the interrupt
        // flag set exits as an interruption, not as 1.
        return Interrupted().load() ? kInterrupted : 1;
    }
}

int runImport(const QStringList& args) {
    QStringList files;
    imp::Options options;
    if (!parseArguments(args, "import", true, files, options)) return 2;
    // The default target is in the current directory, not beside OLD.
    const QString target = files.size() == 2 ? files[1] : QDir::current().filePath(QStringLiteral("Projekat.mdb"));
    // options is captured by reference because reading sets its cancel flag and progress callback
    // only after this lambda is made.
    return reading(options, [&](ReadingProgress& progress) {
        const imp::Report report = imp::ImportFile(files[0], target, options);
        progress.Done();
        // The losses accepted come first, before the tables' figures scroll them away.
        for (const QString& line : report.LossLines()) Complain(QStringLiteral("izgubljeno: %1").arg(line));
        std::fputs(report.Text().toLocal8Bit().constData(), stdout);
        const QString reportPath = imp::WriteReport(report);
        // An empty path means the report could not be saved. That is only complained of: the
        // import itself is done, so the exit code stays 0, as it does with accepted losses.
        if (!reportPath.isEmpty())
            std::printf("\nOvaj izveštaj je sačuvan u %s\n", QDir::toNativeSeparators(reportPath).toLocal8Bit().constData());
        else
            Complain(QStringLiteral("izveštaj ne može da se sačuva pored '%1'").arg(report.target));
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
        // Unlike an import with accepted losses, a check that finds even one loss exits with 1, so
        // a script can tell whether the whole file would come over.
        if (report.Losses() == 0) return 0;
        Complain(QStringLiteral("datoteka '%1' sadrži više nego što može da se pročita (gubitaka: %2)").arg(report.source).arg(report.Losses()));
        return 1;
    });
}

// The help texts promise exit codes, the default file name and what is written; change them
// together with the functions above.
const Command kCommands[] = {
    {"import", "[--code-page NAME] [--accept-losses] OLD [NEW]",
     "prebacuje Jet 3, Jet 4 ili ACE (Microsoft Access) datoteku OLD u novu datoteku baze NEW\n"
     "  (podrazumevano: Projekat.mdb ovde; postojeća datoteka se nikad ne zamenjuje; OLD se samo čita).\n"
     "  --code-page navodi kodnu stranu teksta Jet 3 datoteke kad je njena sopstvena pogrešna (npr. CP1250).\n"
     "  Redovi ili vrednosti koje datoteka ima, a koji ne mogu da se pročitaju, obaraju prebacivanje (izlaz 1,\n"
     "  ništa nije upisano); --accept-losses prebacuje ono što može da se pročita i prvo navodi gubitke.\n"
     "  Izveštaj se ispisuje i čuva pored NEW kao NAME.import.txt. Prekinuto (Ctrl+C): izlaz 130, ništa upisano",
     runImport},
    {"check", "[--code-page NAME] OLD",
     "čita Jet 3, Jet 4 ili ACE datoteku OLD kao import i ispisuje njen izveštaj, ne upisujući ništa.\n"
     "  Izlaz 0: prešla bi cela; 1: s gubicima (navedeni prvi) ili nikako",
     runCheck},
};

}  // namespace

// The span points into a static array, so it stays valid for as long as the program runs.
std::span<const Command> ImportCommands() { return kCommands; }

}  // namespace tools
