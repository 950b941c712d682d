#pragma once
// A seeded random user of the program's real windows: clicks, keys and texts sent
// in-process with QTest, message boxes answered at random, a fixed number of actions.
//
// Every action is a queued call, posted before the action runs, so that the next
// one also runs from inside a modal loop the action opens (a message box, the
// browser, the editor): nothing waits on time, and the same seed gives the same
// actions. A box the program shows is answered where the program asks for it (its
// message answerer), with a button chosen at random, in a real box whose own loop
// runs. Before each action the rows the open tables show as stored are looked up in
// the file.

#include "controls/Messages.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class QEventLoop;
class QVariant;
class QWidget;
struct sqlite3;
struct sqlite3_stmt;

namespace db {
class TableDataset;
}

namespace monkey {

// The database file as another program sees it, read-only.
class StoredFile {
public:
    explicit StoredFile(const QString& path);
    ~StoredFile();
    StoredFile(const StoredFile&) = delete;
    StoredFile& operator=(const StoredFile&) = delete;

    // The rows an open dataset shows as stored (it has no pending record) that the
    // file does not hold with those values, one text each.
    QStringList NotStored(const db::TableDataset& table);
    // What integrity_check and foreign_key_check report beyond "ok".
    QStringList Damage();
    // Every row of every table, for comparing two runs.
    QString Dump();

private:
    sqlite3_stmt* Lookup(const db::TableDataset& table);
    // The file's rows whose field holds value, as text.
    QString RowsWith(const QString& table, const QString& field, const QVariant& value);
    sqlite3* db_ = nullptr;
    struct Cached {
        QString table;
        int fields = 0;
        sqlite3_stmt* statement = nullptr;
    };
    std::vector<Cached> lookups_;
};

class Monkey : public QObject {
public:
    Monkey(std::uint64_t seed, int actions, StoredFile* file, bool echo);

    // Shows the main window, runs the actions, then closes every window the actions
    // left open. Returns when all is closed again (or could not be closed).
    void Run();

    // Empty when every check held; else what failed first.
    const QString& Failure() const { return failure_; }
    // One line per action, numbered, to read or to compare with another run.
    const std::string& Log() const { return log_; }
    int Boxes() const { return boxes_; }
    // Puts a warning into the log of the run going on, beside the action that caused it.
    static void Heard(const QString& message);

private:
    void Step();
    void Check(const char* when);
    QMessageBox::StandardButton Answer(const ui::MessageBoxShown& shown);
    bool Returning() const;
    // The window in front: a popup, else the modal window on top, else the main window.
    static QWidget* Top();
    void Act(QWidget* top);
    void WindDown(QWidget* top);
    void ActOnBox(QWidget* box);
    void ActOnPopup(QWidget* popup);
    void ActOnWindow(QWidget* window);

    void Click(QWidget* window, bool twice);
    void PressRelease(QWidget* target, Qt::KeyboardModifiers mods, QPoint at, bool twice);
    QPoint PickPoint(QWidget* window);
    void PressKey(QWidget* window);
    void TypeText(QWidget* window);
    void SendKey(QWidget* window, int key, Qt::KeyboardModifiers mods, const QString& text);

    void Note(const QString& what);
    std::uint64_t Below(std::uint64_t n) { return n ? rng_() % n : 0; }
    bool Chance(int percent) { return Below(100) < std::uint64_t(percent); }

    static Monkey* current_;
    std::mt19937_64 rng_;
    int actions_;
    int done_ = 0;
    int windDown_ = 0;
    int suspended_ = 0;  // actions waiting for a modal loop they opened
    int waits_ = 0;
    int boxTurns_ = 0;
    int turns_ = 0;  // steps run, waits included
    bool finished_ = false;
    StoredFile* file_;
    bool echo_;
    QEventLoop* loop_ = nullptr;
    QString failure_;
    std::string log_;
    int boxes_ = 0;
};

// What a crash prints: the seed and the actions so far, from a signal or sanitizer
// death callback. Set while a run goes on.
void WatchForDeath(std::uint64_t seed, const std::string* log);
void StopWatching();

}  // namespace monkey
