// projekat-db import OLD [NEW]: an old Jet/ACE file into a new database file.

#include "tools/Command.h"

#include "import/Importer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace tools {

namespace {

// One line that redraws itself on a terminal; a line per table elsewhere.
class Progress {
public:
    Progress() : terminal_(ProgressShown()) {}
    void operator()(std::int64_t done, std::int64_t total, const QString& table) {
        if (!terminal_) {
            if (!table.isEmpty() && table != last_) std::fprintf(stderr, "Reading table %s\n", table.toLocal8Bit().constData());
            last_ = table;
            return;
        }
        const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / total)) : 0;
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%  %-30s", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(30 - filled), ' ').c_str(), percent,
                     table.left(30).toLocal8Bit().constData());
        drawn_ = true;
    }
    void Done() {
        if (drawn_) std::fprintf(stderr, "\r%60s\r", "");
        drawn_ = false;
    }

private:
    bool terminal_;
    bool drawn_ = false;
    QString last_;
};

int runImport(const QStringList& args) {
    QStringList files;
    imp::Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--code-page")) {
            if (i + 1 >= args.size()) {
                Complain(QStringLiteral("--code-page needs a name, e.g. CP1250"));
                return 2;
            }
            options.charset = args[++i];
        } else if (a.startsWith(QLatin1String("--code-page="))) {
            options.charset = a.mid(12);
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            Complain(QStringLiteral("unknown option '%1'; see projekat-db import --help").arg(a));
            return 2;
        } else {
            files << a;
        }
    }
    if (files.isEmpty() || files.size() > 2) {
        Complain(QStringLiteral("usage: projekat-db import [--code-page NAME] OLD [NEW]"));
        return 2;
    }
    const QString target = files.size() == 2 ? files[1] : QDir::current().filePath(QStringLiteral("Projekat.mdb"));

    CatchInterrupts();
    options.cancel = &Interrupted();
    Progress progress;
    options.progress = [&](std::int64_t done, std::int64_t total, const QString& table) { progress(done, total, table); };

    try {
        const imp::Report report = imp::ImportFile(files[0], target, options);
        progress.Done();
        const QString text = report.Text();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        const QString reportPath = imp::WriteReport(report);
        if (!reportPath.isEmpty())
            std::printf("\nThis report is kept in %s\n", QDir::toNativeSeparators(reportPath).toLocal8Bit().constData());
        else
            Complain(QStringLiteral("the report could not be kept beside '%1'").arg(report.target));
        return 0;
    } catch (const imp::CancelledError& e) {
        progress.Done();
        Complain(e.message());
        return kInterrupted;
    } catch (const db::Error& e) {
        progress.Done();
        Complain(e.message());
        return Interrupted().load() ? kInterrupted : 1;
    }
}

const Command kCommands[] = {
    {"import", "[--code-page NAME] OLD [NEW]",
     "brings the Jet 3, Jet 4 or ACE (Microsoft Access) file OLD over into the new database file NEW\n"
     "  (default: Projekat.mdb here; an existing file is never overwritten; OLD is only read).\n"
     "  --code-page names the code page of a Jet 3 file's text when the file's own is wrong (e.g. CP1250).\n"
     "  The report is printed and kept beside NEW as NAME.import.txt. Interrupted (Ctrl+C): exit 130, nothing written",
     runImport},
};

}  // namespace

std::span<const Command> ImportCommands() { return kCommands; }

}  // namespace tools
