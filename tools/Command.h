#pragma once
// The subcommands of projekat-db. Each file of commands lists its own; main.cpp
// dispatches on the first argument.

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <span>

namespace tools {

struct Command {
    const char* name;
    const char* usage;    // the arguments after the name
    const char* summary;  // one line for --help
    // args: what follows the name. Returns the exit code: 0 done, 1 failed (the
    // message already written to standard error), 2 wrong arguments.
    int (*run)(const QStringList& args);
};

// init, copy
std::span<const Command> ServerCommands();
// import
std::span<const Command> ImportCommands();
// backup, overdue, letters
std::span<const Command> DeskCommands();
// upgrade
std::span<const Command> UpgradeCommands();
// Whether the command paints pages (and so needs Qt's fonts and a GUI application).
bool PaintingCommand(const QString& name);

// Writes the text and a line end to standard error.
void Complain(const QString& text);
// Whether standard error is a terminal, so progress may be drawn on it.
bool ProgressShown();

// The progress of reading an old file, on standard error: one line that redraws itself
// on a terminal, a line per table elsewhere. The line drawn goes at Done, or when it goes.
class ReadingProgress {
public:
    ReadingProgress() : terminal_(ProgressShown()) {}
    ~ReadingProgress() { Done(); }
    ReadingProgress(const ReadingProgress&) = delete;
    ReadingProgress& operator=(const ReadingProgress&) = delete;
    void operator()(std::int64_t done, std::int64_t total, const QString& table);
    void Done();

private:
    bool terminal_;
    bool drawn_ = false;
    QString last_;
};

// From now on Ctrl+C, SIGTERM and SIGHUP only set Interrupted(): the command stops at
// its next step, so that what it leaves (a scratch folder, a half-written file, an open
// transaction) goes as on any failure, and exits with kInterrupted.
void CatchInterrupts();
std::atomic<bool>& Interrupted();
inline constexpr int kInterrupted = 130;

}  // namespace tools
