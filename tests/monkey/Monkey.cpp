#include "tests/monkey/Monkey.h"

#include "browser/Unit2.h"
#include "controls/Messages.h"
#include "controls/TCCalendar.h"
#include "database/Dataset.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "tests/AwkwardTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Makes WatchForDeath leave the fault signals to the sanitizer runtime and hook into its death
// callback instead.
#define MONKEY_SANITIZED 1
#endif

namespace monkey {

// ---------------------------------------------------------------- the file

StoredFile::StoredFile(const QString& path) {
    // A separate read-only connection sees what other connections have committed, not what they
    // still hold in an open transaction. Without it no comparison is possible, so a failed open
    // ends the process.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "monkey: cannot open %s\n", qPrintable(path));
        std::abort();
    }
}

// The statements go first: sqlite3_close refuses to close a connection that still has unfinalized
// statements.
StoredFile::~StoredFile() {
    for (Cached& c : lookups_) sqlite3_finalize(c.statement);
    sqlite3_close(db_);
}

namespace {

// Makes an SQL identifier of any name by doubling the quotes inside it: a"b becomes "a""b". The
// copy is there because replace changes the string in place.
QString Quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Text goes in quotes so that in a report the word 'NULL' differs from a null and '1' from the
// number 1.
QString ShowValue(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QString) return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return v.toString();
}

// Binds by the value's own type, because SQLite can treat the integer 1 and the text '1' as
// different values. Parameter positions count from 1.
void Bind(sqlite3_stmt* st, int at, const QVariant& v) {
    if (v.isNull()) {
        sqlite3_bind_null(st, at);
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(st, at, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(st, at, v.toDouble());
    } else {
        // Dates are kept as ISO text; anything else as the text it shows.
        const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone at the end of
        // this branch, before the statement is stepped.
        sqlite3_bind_text(st, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

// The null test comes first because sqlite3_column_text gives a null pointer for NULL, which would
// turn into an empty string and look the same as stored empty text.
QString ColumnText(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) == SQLITE_NULL) return QStringLiteral("NULL");
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

}  // namespace

// Gives the statement that counts the rows equal to a given one in every field, for two fields:
// SELECT count(*) FROM "T" WHERE "A" IS ?1 AND "B" IS ?2. IS is used since = never holds between
// two NULLs. The statement belongs to the cache, so a caller resets it but must not finalize it. A
// failed prepare gives null and is not cached, so the next call tries again.
sqlite3_stmt* StoredFile::Lookup(const db::TableDataset& table) {
    const QString name = table.TableName();
    const int fields = table.FieldCount();
    for (const Cached& c : lookups_)
        if (c.table == name && c.fields == fields) return c.statement;
    QStringList terms;
    // Field f is parameter f + 1, and NotStored binds in that same numbering.
    for (int f = 0; f < fields; ++f) terms << Quoted(table.FieldAt(f)->Name()) + QStringLiteral(" IS ?") + QString::number(f + 1);
    const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(Quoted(name), terms.join(QStringLiteral(" AND ")));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return nullptr;
    lookups_.push_back({name, fields, st});
    return st;
}

// Serves the failure report: shows the rows that share one field's value with the missing row, so
// that the differing cell can be seen. An SQL error comes back as the text in place of the rows.
QString StoredFile::RowsWith(const QString& table, const QString& field, const QVariant& value) {
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 IS ?1").arg(Quoted(table), Quoted(field));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return QString::fromUtf8(sqlite3_errmsg(db_));
    Bind(st, 1, value);
    QStringList rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(st); ++c) cells << ColumnText(st, c);
        rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    sqlite3_finalize(st);
    return rows.isEmpty() ? QStringLiteral("no row with that %1").arg(field) : rows.join(QStringLiteral(", "));
}

QStringList StoredFile::NotStored(const db::TableDataset& table) {
    QStringList missing;
    sqlite3_stmt* st = Lookup(table);
    if (!st) return {QStringLiteral("cannot look up %1: %2").arg(table.TableName(), QString::fromUtf8(sqlite3_errmsg(db_)))};
    for (int row = 0; row < table.RecordCount(); ++row) {
        if (table.RowUnread(row)) continue;  // not read yet: shows nothing, claims nothing
        QStringList shown;
        for (int f = 0; f < table.FieldCount(); ++f) {
            const QVariant v = table.ValueAt(row, f);
            Bind(st, f + 1, v);
            shown << table.FieldAt(f)->Name() + QLatin1Char('=') + ShowValue(v);
        }
        const int rc = sqlite3_step(st);
        const bool found = rc == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
        if (rc != SQLITE_ROW)
            missing << QStringLiteral("reading %1 failed: %2").arg(table.TableName(), QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc == SQLITE_ROW && !found)
            missing << QStringLiteral("row %1 (%2); the file holds %3")
                           .arg(row)
                           .arg(shown.join(QStringLiteral(", ")), RowsWith(table.TableName(), table.FieldAt(0)->Name(), table.ValueAt(row, 0)));
    }
    return missing;
}

// Collects what SQLite's own checks complain about; an empty list means no complaint. A sound file
// gives the single row "ok" for integrity_check and no row at all for foreign_key_check, so any
// other row is a finding.
QStringList StoredFile::Damage() {
    QStringList found;
    for (const char* pragma : {"PRAGMA integrity_check", "PRAGMA foreign_key_check"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, pragma, -1, &st, nullptr) != SQLITE_OK) {
            found << QString::fromLatin1(pragma) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_));
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) cells << ColumnText(st, c);
            if (cells != QStringList{QStringLiteral("ok")})
                found << QString::fromLatin1(pragma) + QStringLiteral(": ") + cells.join(QLatin1Char(' '));
        }
        // The loop also ends on an error, and without this test a check broken off halfway would
        // look like one that found nothing.
        if (rc != SQLITE_DONE) found << QString::fromLatin1(pragma) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
    }
    return found;
}

// Writes each row as a line of the table's name and its cells, joined by '|'. Tables come by name
// and rows by rowid, so the same contents give the same text and two dumps can be compared.
QString StoredFile::Dump() {
    QStringList lines;
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables << ColumnText(st, 0);
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Quoted(t));
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells{t};
            for (int c = 0; c < sqlite3_column_count(st); ++c) cells << ColumnText(st, c);
            lines << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
    }
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the user

namespace {

// The keys the windows react to, as a user presses them.
struct KeyPress {
    int key;
    Qt::KeyboardModifiers mods;
    // Used for the log only; the event is made from key and mods.
    const char* name;
};
const KeyPress kKeys[] = {
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Return, Qt::NoModifier, "Enter"},
    {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
    {Qt::Key_Escape, Qt::NoModifier, "Esc"},
    {Qt::Key_Escape, Qt::NoModifier, "Esc"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Insert, Qt::NoModifier, "Insert"},
    {Qt::Key_Delete, Qt::NoModifier, "Delete"},
    {Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete"},
    {Qt::Key_F2, Qt::NoModifier, "F2"},
    {Qt::Key_F2, Qt::NoModifier, "F2"},
    {Qt::Key_F4, Qt::NoModifier, "F4"},
    {Qt::Key_Down, Qt::AltModifier, "Alt+Down"},
    {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    // the desk window's
    {Qt::Key_F3, Qt::NoModifier, "F3"},
    {Qt::Key_F5, Qt::NoModifier, "F5"},
    {Qt::Key_F12, Qt::NoModifier, "F12"},
    {Qt::Key_1, Qt::ControlModifier, "Ctrl+1"},
    {Qt::Key_2, Qt::ControlModifier, "Ctrl+2"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
};

// What a clerk types: dates good and bad, numbers, names; and the texts that trip
// careless handling of input, which every suite takes from one list.
const char* const kTexts[] = {
    "4.3.2026", "29.2.2024", "31.12.1999", "1.1.2000", "15.06.2026", "2026-03-04",
    "32.1.2026", "29.2.2025", "1.13.2026", "0.0.0", "12.2026", "31.4.2026", "..",
    "0", "1", "2", "3", "7", "13", "42", "-1", "3.5", "1e3", " 5 ",
    "9223372036854775807", "9223372036854775808", "99999999999999999999",
    "Čedomir", "Ćirić", "Šćepan Šarić", "Žarko Žugić", "Đurđa Đurić", "čćšžđ ČĆŠŽĐ", "Vuk Karadžić",
    // the desk's: titles' codes of the sample, letters of its members' names
    "N-0001", "N-0002", "N-0017", "pet", "jov", "dj",
};

// Built once, on the first call, and constant afterwards. TypeText picks by index, so the order
// and number of texts are part of what a seed replays.
const QStringList& Texts() {
    static const QStringList texts = [] {
        QStringList all;
        for (const char* t : kTexts) all << QString::fromUtf8(t);
        for (const testing::AwkwardText& t : testing::AwkwardTexts())
            if (t.typeable) all << t.text;
        return all;
    }();
    return texts;
}

// Names a widget for the log, with the nearest named ancestor below the window in front. Names
// starting with "qt_" are passed over as Qt's own: an unnamed line edit inside the viewport of a
// grid named Grid becomes Grid>QLineEdit.
QString Describe(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    // A viewport or a cell editor is known by the grid it belongs to.
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            name = p->objectName() + QLatin1Char('>') + name;
            break;
        }
    }
    return name;
}

// Null is allowed: Check passes it for a dataset whose parent is not a widget.
QString WindowName(const QWidget* w) {
    if (!w) return QStringLiteral("none");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Finds who gets a key meant for this window: the widget with the application's focus if it lies
// in the window, else the one the window itself remembers, else the window. The result is never
// null for a window that exists.
QWidget* FocusTarget(QWidget* window) {
    QWidget* f = QApplication::focusWidget();
    if (f && f->window() == window) return f;
    f = window->focusWidget();
    if (f && f->isVisible()) return f;
    return window;
}

}  // namespace

// Press and release as two events. The press may open a modal window inside which the
// rest of the run goes on: then the release goes only to a widget still there and
// in the window now on top, and the second click of a double-click is not made, as
// the window that opened would have taken it.
void Monkey::PressRelease(QWidget* target, Qt::KeyboardModifiers mods, QPoint at, bool twice) {
    // The handlers of a press may delete the target; the guarded pointer then turns null, where
    // the plain one would dangle.
    QPointer<QWidget> guard(target);
    // Step raises turns_ on each run, so a different value later means that an event loop ran
    // inside the press or the release.
    const int before = turns_;
    // Ranks the windows as Step does: an open popup first, then the modal window, then Form1.
    auto reachable = [&] {
        if (!guard || !guard->isVisible()) return false;
        QWidget* top = QApplication::activePopupWidget();
        if (!top) top = QApplication::activeModalWidget();
        if (!top) top = Form1;
        return guard->window() == top;
    };
    QTest::mousePress(target, Qt::LeftButton, mods, at);
    if (!reachable()) return;
    QTest::mouseRelease(target, Qt::LeftButton, mods, at);
    // The widget may be reachable again after a modal window opened and closed meanwhile; the turn
    // count still tells that this happened.
    if (!twice || turns_ != before || !reachable()) return;
    // Qt delivers the second press of a double-click as a double-click event, so a release has to
    // follow it as well.
    QTest::mouseDClick(target, Qt::LeftButton, mods, at);
    if (!reachable()) return;
    QTest::mouseRelease(target, Qt::LeftButton, mods, at);
}

namespace {

// Lets the log out once, even if both the sanitizer's callback and the abort handler run.
std::atomic<bool> g_printed{false};
std::uint64_t g_seed = 0;
// Borrowed from the caller of WatchForDeath, who must keep the string alive until StopWatching.
// Null means there is nothing to print.
const std::string* g_log = nullptr;

// Runs in a process that is already failing, so it formats into a stack buffer and uses write(2),
// which needs neither the heap nor stdio's locks and buffers.
void PrintDeath() {
    if (!g_log || g_printed.exchange(true)) return;
    char head[128];
    const int n = std::snprintf(head, sizeof head, "\nmonkey: the run of seed %llu died; its actions (MONKEY_SEED=%llu replays it):\n",
                                static_cast<unsigned long long>(g_seed), static_cast<unsigned long long>(g_seed));
    if (n > 0 && ::write(2, head, size_t(n)) < 0) return;
    if (::write(2, g_log->data(), g_log->size()) < 0) return;
}

// With the default action restored and the signal raised again, the process still dies of that
// signal, and whoever started it sees the true cause.
void OnSignal(int sig) {
    PrintDeath();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

// Keeps a pointer, not a copy, so that a death prints all that was noted up to that moment.
// Clearing g_printed lets a later run in the same process print its own log.
void WatchForDeath(std::uint64_t seed, const std::string* log) {
    g_seed = seed;
    g_log = log;
    g_printed = false;
#ifdef MONKEY_SANITIZED
    // The sanitizers own the fault signals; they call this after their report.
    __sanitizer_set_death_callback(PrintDeath);
    // An abort is by default not a fault the sanitizer reports, so it gets the handler in this
    // build too.
    std::signal(SIGABRT, OnSignal);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnSignal);
#endif
}

// To be called before the log is destroyed. The handlers stay installed, but without a log they
// print nothing and only pass the signal on.
void StopWatching() { g_log = nullptr; }

Monkey::Monkey(std::uint64_t seed, int actions, StoredFile* file, bool echo)
    : rng_(seed), actions_(actions), file_(file), echo_(echo) {
    // Room for 64 bytes an action, so 1000 actions reserve 64000. Appending within that room does
    // not move the buffer, which PrintDeath may read at any moment.
    log_.reserve(std::size_t(actions) * 64);
}

// Callers note an action before they carry it out, so after a crash the last action in the log is
// the one that was running. A line starts with the action's number, or with "end" once WindDown
// has begun closing windows. The echo is flushed so that it is out before a crash.
void Monkey::Note(const QString& what) {
    const std::string line = (done_ <= actions_ && !windDown_ ? std::to_string(done_) : std::string("end")) + ' ' +
                             what.toStdString() + '\n';
    log_ += line;
    if (echo_) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
}

// Set while Run is in its loop and null otherwise, which is how Heard knows whether there is a log
// to write to.
Monkey* Monkey::current_ = nullptr;

void Monkey::Heard(const QString& message) {
    // Another thread's message (Qt's test watchdog) would race with the run's own notes.
    if (current_ && QThread::currentThread() == current_->thread()) current_->Note(QStringLiteral("(Qt says: %1)").arg(message));
}

// Returns once WindDown has quit the loop; the outcome is then in failure_, which stays empty if
// no check failed.
void Monkey::Run() {
    current_ = this;
    // Every box the program shows comes here, from inside the code that shows it.
    ui::SetMessageAnswerer([this](const ui::MessageBoxShown& box) { return Answer(box); });
    Form1->show();
    Form1->activateWindow();
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop_ = &loop;
    // Queued, so that the first Step runs inside loop.exec(): a quit() called before the loop runs
    // would have no effect.
    QMetaObject::invokeMethod(this, [this] { Step(); }, Qt::QueuedConnection);
    loop.exec();
    loop_ = nullptr;
    current_ = nullptr;
    ui::ResetMessageSeam();
    if (failure_.isEmpty()) Check("at the end");
}

// Draws the answer before the box is shown and returns that answer however the box is closed. The
// box's exec() runs further Steps, and one of them finds the box on top and clicks the chosen
// button.
QMessageBox::StandardButton Monkey::Answer(const ui::MessageBoxShown& shown) {
    ++boxes_;
    QList<QMessageBox::StandardButton> buttons;
    // Standard buttons are single bits, so doubling b visits each one. Yes and No together give a
    // list of two, from which Below(2) picks; the list follows the bit order, so a seed picks the
    // same button again.
    for (unsigned b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (shown.buttons.testFlag(QMessageBox::StandardButton(b))) buttons << QMessageBox::StandardButton(b);
    const QMessageBox::StandardButton answer =
        buttons.isEmpty() ? QMessageBox::Ok : buttons.at(int(Below(std::uint64_t(buttons.size()))));
    // A real box, so that its modal loop runs as the user's would: the focus leaves the
    // window, and whatever was posted meanwhile runs inside it. The next step answers
    // it once it has become the active window, as a user can only answer it then.
    QMessageBox box(shown.icon, shown.title, shown.text, shown.buttons, QApplication::activeWindow());
    if (shown.defaultButton != QMessageBox::NoButton) box.setDefaultButton(shown.defaultButton);
    // Marks the box as one whose answer is settled. Step looks for this property and leaves boxes
    // without it to ActOnBox.
    box.setProperty("monkeyAnswer", int(answer));
    QAbstractButton* button = box.button(answer);
    Note(QStringLiteral("box '%1': %2").arg(shown.text.left(80), button ? button->text() : QStringLiteral("?")));
    box.exec();
    return answer;
}

// Records the first mismatch and ignores later ones, which may only follow from it. A recorded
// failure also makes Step turn to closing the windows.
void Monkey::Check(const char* when) {
    if (!failure_.isEmpty() || !Form2) return;
    // The tables the user changes. The editor's member list is left out: it is read at
    // every showing and, like any static cursor, does not see what the browser stores
    // while the editor is open.
    const db::TableDataset* tables[] = {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi};
    for (const db::TableDataset* t : tables) {
        // A dataset that is not active or reports something pending is passed over, as it need not
        // agree with the file at this moment.
        if (!t->Active() || t->Pending()) continue;
        const QStringList missing = file_->NotStored(*t);
        if (missing.isEmpty()) continue;
        // Step counts an action up only after its check, so done_ is the action last started: a
        // mismatch left by action 12 is reported with the number 12.
        failure_ = QStringLiteral("%1 action %2: %3.%4 shows as stored what the file does not hold: %5")
                       .arg(QString::fromLatin1(when))
                       .arg(done_)
                       .arg(WindowName(t->parent() ? qobject_cast<QWidget*>(t->parent()) : nullptr), t->objectName(),
                            missing.join(QStringLiteral("; ")));
        Note(QStringLiteral("CHECK FAILED: ") + failure_);
        return;
    }
}

void Monkey::Step() {
    if (finished_) return;
    ++turns_;
    QWidget* top = Top();
    Check("before");
    // Posted first: when the action opens a modal window, its loop runs the next step.
    QMetaObject::invokeMethod(this, [this] { Step(); }, Qt::QueuedConnection);
    // A box the answerer opened: its answer is given once the box is active. A box the
    // platform never activates is answered all the same, after a fixed number of turns.
    if (const QVariant answer = top->property("monkeyAnswer"); answer.isValid()) {
        if (QApplication::activeWindow() != top && ++boxTurns_ < 20) return;
        if (boxTurns_ >= 20) Note(QStringLiteral("(the box never became active)"));
        boxTurns_ = 0;
        auto* box = qobject_cast<QMessageBox*>(top);
        if (QAbstractButton* b = box->button(QMessageBox::StandardButton(answer.toInt())))
            b->click();
        else
            box->reject();
        return;
    }
    if (done_ >= actions_ || !failure_.isEmpty()) return WindDown(top);
    if (Returning()) {
        // A modal window was closed but its loop has not returned to the action that
        // opened it: a user's next click comes after that.
        if (++waits_ < 1000) return;
        failure_ = QStringLiteral("a closed window's loop does not return");
        Note(QStringLiteral("CHECK FAILED: ") + failure_);
        return;
    }
    waits_ = 0;
    ++done_;
    ++suspended_;
    Act(top);
    --suspended_;
}

QWidget* Monkey::Top() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return Form1;
}

// An action that opened a dialog gives suspended_ 1 and one visible modal window, so the run goes
// on. Once the dialog is hidden, 1 > 0 holds until its loop returns and the action ends.
bool Monkey::Returning() const {
    // Every action still running here is inside the modal loop of a window it opened.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) ++shown;
    return suspended_ > shown;
}

void Monkey::Act(QWidget* top) {
    // Qt's own file and printer dialogs would write where the user points them, anywhere
    // on the machine: they are cancelled, which the program must take as well.
    if (qobject_cast<QFileDialog*>(top) || qobject_cast<QPrintDialog*>(top) || qobject_cast<QPrintPreviewDialog*>(top)) {
        Note(QStringLiteral("cancels %1").arg(WindowName(top)));
        static_cast<QDialog*>(top)->reject();
        return;
    }
    if (qobject_cast<QMessageBox*>(top))
        ActOnBox(top);
    else if (top == QApplication::activePopupWidget())
        ActOnPopup(top);
    else
        ActOnWindow(top);
}

// Closes one window a turn, so that its loop can return before the next is dealt with. Form1 does
// not count as open: the loop quits when no popup or modal window is left.
void Monkey::WindDown(QWidget* top) {
    const bool open = QApplication::activePopupWidget() || QApplication::activeModalWidget();
    // After more than 100 attempts a remaining window is hidden by force. The counter stays above
    // the limit, so any window beneath it is hidden on a later turn, and then the run ends.
    if (!open || windDown_ > 100) {
        if (open) {
            failure_ = QStringLiteral("the windows did not close: %1 stays").arg(WindowName(top));
            Note(QStringLiteral("CHECK FAILED: ") + failure_);
            // Hidden, its modal loop ends, so that the run can report.
            top->hide();
            return;
        }
        // Set before the quit, so that the Step already queued does nothing.
        finished_ = true;
        loop_->quit();
        return;
    }
    ++windDown_;
    if (top == QApplication::activePopupWidget()) {
        Note(QStringLiteral("closes the list %1").arg(WindowName(top)));
        top->close();
    } else if (auto* box = qobject_cast<QMessageBox*>(top)) {
        // Prefers the button Esc would press, then Ok, then whichever comes first. A box without
        // any button can only be hidden.
        QAbstractButton* b = box->escapeButton();
        if (!b) b = box->button(QMessageBox::Ok);
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
        Note(QStringLiteral("answers '%1' with %2").arg(box->text().left(80), b ? b->text() : QStringLiteral("nothing")));
        if (b) b->click(); else box->hide();
    } else if (auto* dialog = qobject_cast<QDialog*>(top)) {
        Note(QStringLiteral("closes %1").arg(WindowName(top)));
        // Takes the same way out as Esc, so a dialog that overrides reject() has its own closing
        // code run.
        dialog->reject();
    } else {
        Note(QStringLiteral("closes %1").arg(WindowName(top)));
        top->close();
    }
}

void Monkey::ActOnBox(QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    // Not shown through the program's message functions, so answered as a user would.
    if (box->property("monkeySeen").isNull()) {
        // A box may stay open over several turns, for instance when Esc has no button to press;
        // the mark keeps it from being counted again.
        box->setProperty("monkeySeen", true);
        ++boxes_;
    }
    const QString text = box->text().left(80);
    const QList<QAbstractButton*> buttons = box->buttons();
    // Six in ten click a random button, two press Enter and two Esc. A box without buttons gets
    // Enter in place of the click.
    const auto r = Below(10);
    if (r < 6 && !buttons.isEmpty()) {
        QAbstractButton* b = buttons.at(int(Below(std::uint64_t(buttons.size()))));
        Note(QStringLiteral("box '%1': clicks %2").arg(text, b->text()));
        PressRelease(b, Qt::NoModifier, b->rect().center(), false);
    } else if (r < 8) {
        Note(QStringLiteral("box '%1': Enter").arg(text));
        SendKey(box, Qt::Key_Return, Qt::NoModifier, QString());
    } else {
        Note(QStringLiteral("box '%1': Esc").arg(text));
        SendKey(box, Qt::Key_Escape, Qt::NoModifier, QString());
    }
}

void Monkey::ActOnPopup(QWidget* popup) {
    if (Chance(50)) {
        static const KeyPress keys[] = {{Qt::Key_Up, Qt::NoModifier, "Up"},         {Qt::Key_Down, Qt::NoModifier, "Down"},
                                        {Qt::Key_PageDown, Qt::NoModifier, "PageDown"}, {Qt::Key_Home, Qt::NoModifier, "Home"},
                                        {Qt::Key_End, Qt::NoModifier, "End"},       {Qt::Key_Return, Qt::NoModifier, "Enter"},
                                        {Qt::Key_Escape, Qt::NoModifier, "Esc"}};
        const KeyPress& k = keys[Below(std::size(keys))];
        Note(QStringLiteral("list %1: %2").arg(WindowName(popup), QString::fromLatin1(k.name)));
        QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(k.key), QString(), k.mods);
        return;
    }
    // At least 1 is passed to Below, so that a popup with no width or height still gives a valid
    // range.
    const QPoint p(int(Below(std::uint64_t(qMax(1, popup->width())))), int(Below(std::uint64_t(qMax(1, popup->height())))));
    QWidget* target = popup->childAt(p);
    if (!target) target = popup;
    Note(QStringLiteral("list %1: click %2 at %3,%4").arg(WindowName(popup), Describe(target)).arg(p.x()).arg(p.y()));
    // The point was drawn in the popup's coordinates, and the event needs those of the child under
    // it.
    PressRelease(target, Qt::NoModifier, target->mapFrom(popup, p), false);
}

void Monkey::ActOnWindow(QWidget* window) {
    if (window == Form1 && Chance(50)) {
        // The loan browser, or the desk window now and then.
        auto* button = Form1->findChild<QAbstractButton*>(Chance(25) ? QStringLiteral("Button2") : QStringLiteral("Button1"));
        Note(QStringLiteral("%1: clicks %2").arg(WindowName(window), button->text()));
        PressRelease(button, Qt::NoModifier, button->rect().center(), false);
        return;
    }
    const auto r = Below(100);
    if (r < 34)
        Click(window, false);
    else if (r < 38)
        Click(window, true);
    else if (r < 78)
        PressKey(window);
    else if (r < 98 || window == Form1)
        TypeText(window);
    else {
        // The close box.
        Note(QStringLiteral("%1: closes the window").arg(WindowName(window)));
        QPointer<QWidget> alive(window);
        const bool closed = window->close();
        if (alive && window->isVisible()) Note(QStringLiteral("(%1 stays open%2)").arg(WindowName(window), closed ? QStringLiteral(" though closed") : QString()));
    }
}

// Gives a point in the window's coordinates, mostly on a control that reacts to the mouse. One
// time in five it may be anywhere, so that labels and gaps are clicked too.
QPoint Monkey::PickPoint(QWidget* window) {
    QList<QWidget*> targets;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // findChildren also returns children that are windows of their own, such as an open
        // dialog, and a point of theirs would mean nothing in this window.
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled()) continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<TCCalendar*>(w))
            targets << w;
    }
    auto inside = [this](const QRect& r) {
        return QPoint(r.left() + int(Below(std::uint64_t(qMax(1, r.width())))), r.top() + int(Below(std::uint64_t(qMax(1, r.height())))));
    };
    if (targets.isEmpty() || Chance(20)) return inside(window->rect());
    QWidget* w = targets.at(int(Below(std::uint64_t(targets.size()))));
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        QWidget* port = view->viewport();
        const QAbstractItemModel* model = view->model();
        const int rows = model ? model->rowCount() : 0;
        const int columns = model ? model->columnCount() : 0;
        if (columns > 0 && Chance(80)) {
            // A cell, or the empty space just under the last row.
            const int row = int(Below(std::uint64_t(rows + 1)));
            const int column = int(Below(std::uint64_t(columns)));
            // With 3 rows, a draw of 3 takes the rectangle of row 2 and moves it down by its
            // height. With no rows the index is invalid and the rectangle empty, so the pick falls
            // through to any point of the viewport, as it does for a cell scrolled out of sight.
            QRect cell = view->visualRect(model->index(qMin(row, rows - 1), column));
            if (row == rows) cell.translate(0, rows ? cell.height() : 0);
            if (cell.isValid() && port->rect().contains(cell.center())) return port->mapTo(window, cell.center());
        }
        return port->mapTo(window, inside(port->rect()));
    }
    return w->mapTo(window, inside(w->rect()));
}

void Monkey::Click(QWidget* window, bool twice) {
    const QPoint p = PickPoint(window);
    // The widget under the point gets the click, which need not be the control PickPoint chose: it
    // may be a child of it or something lying over it.
    QWidget* target = window->childAt(p);
    if (!target) target = window;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    // One click in 20 is made with Shift and one with Ctrl.
    const auto m = Below(20);
    if (m == 0) mods = Qt::ShiftModifier;
    if (m == 1) mods = Qt::ControlModifier;
    const QPoint at = target->mapFrom(window, p);
    Note(QStringLiteral("%1: %2%3 %4 at %5,%6")
             .arg(WindowName(window), QString::fromLatin1(mods == Qt::ShiftModifier ? "Shift+" : mods == Qt::ControlModifier ? "Ctrl+" : ""),
                  QString::fromLatin1(twice ? "double-click" : "click"), Describe(target))
             .arg(at.x())
             .arg(at.y()));
    PressRelease(target, mods, at, twice);
}

void Monkey::PressKey(QWidget* window) {
    // The table has 24 keys, so r runs from 0 to 27: 0 to 23 pick a key, 24 and 25 a random
    // letter, 26 and 27 a random digit.
    const auto r = Below(std::size(kKeys) + 4);
    if (r < std::size(kKeys)) {
        const KeyPress& k = kKeys[r];
        Note(QStringLiteral("%1: %2 on %3").arg(WindowName(window), QString::fromLatin1(k.name), Describe(FocusTarget(window))));
        SendKey(window, k.key, k.mods, QString());
        return;
    }
    // A letter or a digit.
    const bool letter = r < std::size(kKeys) + 2;
    const QChar c = letter ? QChar(char16_t(u'a' + Below(26))) : QChar(char16_t(u'0' + Below(10)));
    Note(QStringLiteral("%1: key %2 on %3").arg(WindowName(window), QString(c), Describe(FocusTarget(window))));
    // Qt's codes for letters and digits are those of the upper-case characters, so typing 'a'
    // sends key 'A' with the text "a".
    SendKey(window, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

void Monkey::TypeText(QWidget* window) {
    const QString& text = Texts().at(int(Below(std::uint64_t(Texts().size()))));
    Note(QStringLiteral("%1: types \"%2\" into %3").arg(WindowName(window), text, Describe(FocusTarget(window))));
    QPointer<QWidget> alive(window);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A key may end in the window being closed from a box it opened, or open
        // another on top of it (a space on a button): the rest is not typed, as a user
        // would not type on into a window no longer in front.
        if (!alive || !alive->isVisible() || Top() != window) return;
        // One key per character, as a keyboard sends it: a pair of surrogates together.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QString key = text.mid(i, pair ? 2 : 1);
        if (pair) ++i;
        SendKey(window, pair ? int(Qt::Key_unknown) : int(key.at(0).toUpper().unicode()), Qt::NoModifier, key);
    }
}

// Finds the focus afresh for each key, so when a key moves the focus, the rest of a typed text
// goes to the new widget, as it would from a keyboard.
void Monkey::SendKey(QWidget* window, int key, Qt::KeyboardModifiers mods, const QString& text) {
    // Keys without a text of their own carry what a keyboard sends with them (Tab, Enter, Esc).
    QString sent = text;
    // keyToAscii gives 0 for keys such as the arrows, which are then sent without text.
    if (sent.isEmpty())
        if (const char a = QTest::keyToAscii(Qt::Key(key))) sent = QString(QChar::fromLatin1(a));
    QTest::sendKeyEvent(QTest::Click, FocusTarget(window), Qt::Key(key), sent, mods);
}

}  // namespace monkey
