// projekat-db: setting up and moving the desk's database.
#include "tools/Command.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <string>
#include <exception>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tools {

void Complain(const QString& text) { std::fprintf(stderr, "projekat-db: %s\n", text.toLocal8Bit().constData()); }

// Asks about stderr because the progress is written there; redirecting stdout alone does not turn
// the bar off.
bool ProgressShown() { return ::isatty(STDERR_FILENO) == 1; }

// Without a terminal, a line is printed only when the table name changes, which last_ tracks, so a
// log is not filled with repeated steps. On a terminal, one line is redrawn in place.
void ReadingProgress::operator()(std::int64_t done, std::int64_t total, const QString& table) {
    if (!terminal_) {
        if (!table.isEmpty() && table != last_) std::fprintf(stderr, "Čita se tabela %s\n", table.toLocal8Bit().constData());
        last_ = table;
        return;
    }
    // A total of zero gives 0 percent instead of a division by zero, and the cap at 100 also keeps
    // the count of blanks below from going negative.
    const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / total)) : 0;
    // The bar has 30 cells: 50 of 200 rows is 25 percent, which gives 7 filled cells and 23
    // blanks.
    const int filled = percent * 30 / 100;
    // The carriage return goes back to the line's start without a new line. The name is cut and
    // padded to 30 characters so that a shorter one overwrites a longer one.
    std::fprintf(stderr, "\r[%s%s] %3d%%  %-30s", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(30 - filled), ' ').c_str(), percent, table.left(30).toLocal8Bit().constData());
    drawn_ = true;
}

// Prints nothing if no bar was drawn, so it can also be called after output without a terminal, or
// twice.
void ReadingProgress::Done() {
    if (drawn_) std::fprintf(stderr, "\r%60s\r", "");
    drawn_ = false;
}

// The one flag shared by the signal handler and whoever polls for an interruption.
std::atomic<bool>& Interrupted() {
    static std::atomic<bool> interrupted{false};
    return interrupted;
}

void CatchInterrupts() {
    // A handler may interrupt any instruction, so the flag must not depend on a lock that the
    // interrupted code could be holding.
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    struct sigaction action {};
    // The handler only sets the flag, so these signals no longer end the process by themselves:
    // after this call, long work has to poll Interrupted() and stop.
    action.sa_handler = [](int) { Interrupted().store(true); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace tools

namespace {

// The order here is the order in the help text, and main runs the first command whose name
// matches.
std::vector<tools::Command> allCommands() {
    std::vector<tools::Command> all;
    for (const auto& c : tools::ImportCommands()) all.push_back(c);
    for (const auto& c : tools::ServerCommands()) all.push_back(c);
    for (const auto& c : tools::DeskCommands()) all.push_back(c);
    for (const auto& c : tools::UpgradeCommands()) all.push_back(c);
    return all;
}

void usage(std::FILE* out) {
    std::fprintf(out, "Upotreba: projekat-db KOMANDA [ARGUMENTI]\n\nKomande:\n");
    for (const auto& c : allCommands()) std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
    std::fprintf(out,
                 "\nCONNINFO je niska za vezu biblioteke libpq, na primer \"service=biblioteka\" ili\n"
                 "\"host=db1 dbname=biblioteka user=admin\"; lozinke idu u datoteku lozinki ili\n"
                 "datoteku servisa biblioteke libpq, nikad na komandnu liniju.\n"
                 "Izlazni kod: 0 urađeno, 1 nije uspelo (razlog na standardnoj grešci), 2 pogrešni argumenti.\n");
}

}  // namespace

// The command name is read from the raw argv because it decides which application class to build,
// before Qt can supply the arguments.
int main(int argc, char** argv) {
    // A command that paints pages needs Qt's fonts, and a night's job has no screen.
    const bool painting = argc > 1 && tools::PaintingCommand(QString::fromLocal8Bit(argv[1]));
    // Must be set before QGuiApplication is constructed, which picks its platform then; a value
    // already in the environment is kept.
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        painting ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        usage(stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        usage(stdout);
        return 0;
    }
    for (const auto& c : allCommands()) {
        if (name != QLatin1String(c.name)) continue;
        // A help flag anywhere after the command name wins, so "upgrade --help FILE" prints the
        // usage and leaves the file alone.
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            std::printf("Upotreba: projekat-db %s %s\n  %s\n", c.name, c.usage, c.summary);
            return 0;
        }
        // The command's own return value becomes the exit code, while an exception becomes one
        // line on stderr and code 1.
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            tools::Complain(QString::fromUtf8(e.what()));
            return 1;
        }
    }
    tools::Complain(QStringLiteral("nepoznata komanda '%1'; vidite projekat-db --help").arg(name));
    return 2;
}
