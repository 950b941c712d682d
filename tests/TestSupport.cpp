/*
 * Sets up the database a suite works on and plays the user for its windows and message boxes.
 * TempDatabase makes either an SQLite file in a temporary folder or a ServerDatabase, as the
 * environment says, points the process at it, and sends later queries to the same engine.
 * WhenShown and AnswerBoxes act from inside the program's own event loops: the one runs steps
 * after a window appears, the other replaces the message answerer and hands out queued answers.
 * What differed from the expectation is collected and read through Mismatch.
 */
#include "tests/TestSupport.h"

#include "tests/CapabilityEngine.h"
#include "tests/ServerSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <deque>
#include <cstdlib>

namespace testing {

// A null string means nothing was thrown. Only exceptions derived from std::exception are caught;
// others pass through to the caller.
QString ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

namespace {

[[noreturn]] void fatal(const QString& what) {
    std::fprintf(stderr, "test support: %s\n", qPrintable(what));
    std::abort();
}

QString readSchema() {
    QFile f(QStringLiteral(PROJEKAT_SCHEMA_FILE));
    if (!f.open(QIODevice::ReadOnly)) fatal(QStringLiteral("cannot read ") + f.fileName());
    return QString::fromUtf8(f.readAll());
}

struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path, bool create) {
        // Without the create flag a wrong path is an error, not a new empty database.
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK)
            fatal(QStringLiteral("cannot open ") + path + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
        // Waits up to five seconds for a lock held by another connection, such as the program's,
        // before a statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
        // SQLite keeps this setting per connection, so each handle has to turn it on for itself.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~Handle() { sqlite3_close(db); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Runs every statement; returns the first column of the first row of the last one.
    QString exec(const QString& sql, QStringList* column = nullptr) {
        const QByteArray text = sql.toUtf8();
        const char* tail = text.constData();
        QString first;
        while (tail && *tail) {
            sqlite3_stmt* st = nullptr;
            const char* next = nullptr;
            // Compiles just the first statement of the text and sets next to what follows it,
            // which drives the loop.
            if (sqlite3_prepare_v2(db, tail, -1, &st, &next) != SQLITE_OK)
                fatal(QStringLiteral("SQL error: ") + QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in ") + sql);
            tail = next;
            // A comment or blank text at the end compiles to no statement and leaves the result as
            // it was.
            if (!st) continue;
            // Each statement starts the result afresh, rows or not: "SELECT 5; DELETE ..." returns
            // an empty string here, where the server's Conn::exec would still return 5.
            first.clear();
            if (column) column->clear();
            bool firstRow = true;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                // SQLite's text is valid only until the next step, so it is copied into a QString
                // at once.
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const QString value = v ? QString::fromUtf8(v) : QString();
                if (firstRow) first = value;
                firstRow = false;
                if (column) column->append(value);
            }
            if (rc != SQLITE_DONE)
                fatal(QStringLiteral("SQL error: ") + QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in ") + sql);
            sqlite3_finalize(st);
        }
        return first;
    }
};

}  // namespace

void CreateDatabase(const QString& path, const QString& extraSql) {
    Handle h(path, true);
    h.exec(readSchema());
    if (!extraSql.isEmpty()) h.exec(extraSql);
}

bool OnServer() { return qgetenv("PROJEKAT_TEST_ENGINE") == "server"; }

// Changes the current folder and, on the server, PROJEKAT_SERVER. Both belong to the whole
// process, so the fixture must exist before the code that reads them, and two at once would get in
// each other's way.
TempDatabase::TempDatabase(const QString& sql) {
    if (!dir_.isValid()) fatal(QStringLiteral("no temporary folder"));
    // Once per suite, so that the run's log says which engine each suite used.
    static bool told = false;
    if (!told) {
        std::printf("engine: %s\n", OnServer() ? qPrintable(QStringLiteral("database server (%1)").arg(TestServer()))
                                     : OnCapabilityEngine() ? qPrintable(QStringLiteral("the file (SQLite) reporting the capabilities %1")
                                                                              .arg(qEnvironmentVariable("PROJEKAT_TEST_ENGINE")))
                                                            : "the file (SQLite)");
        UseCapabilityEngine();
        told = true;
    }
    if (OnServer()) {
        if (TestServer().isEmpty()) {
            // ctest counts the suite as skipped (its SKIP_REGULAR_EXPRESSION).
            std::printf("no test server (PROJEKAT_TEST_SERVER): the suite's server run is skipped\n");
            // _Exit does not flush the streams, so without this the line could be lost when output
            // goes to a pipe.
            std::fflush(stdout);
            std::_Exit(0);
        }
        server_ = std::make_unique<ServerDatabase>(sql);
        qputenv("PROJEKAT_SERVER", server_->ConnInfo().toUtf8());
    } else {
        CreateDatabase(FilePath(), sql);
    }
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
}

TempDatabase::~TempDatabase() {
    // Leaves the folder before the members are destroyed, as dir_ removes it then.
    QDir::setCurrent(oldCwd_);
    if (server_) qunsetenv("PROJEKAT_SERVER");
}

QString TempDatabase::FilePath() const { return dir_.filePath(QStringLiteral("Projekat.mdb")); }

QString TempDatabase::Exec(const QString& sql) const {
    if (server_) return server_->Exec(sql);
    // Opened anew for each call, so it sees what the program has committed, not changes still in
    // an open transaction.
    Handle h(FilePath(), false);
    return h.exec(sql);
}

QStringList TempDatabase::Column(const QString& sql) const {
    if (server_) return server_->Column(sql);
    Handle h(FilePath(), false);
    QStringList rows;
    h.exec(sql, &rows);
    return rows;
}

int TempDatabase::Count(const QString& table) const {
    return Exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
}

struct WhenShown::Impl : QObject {
    QPointer<QWidget> window;
    std::function<void()> steps;
    bool ran = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::Show) {
            // Removed at the first show, so hiding and showing the window again does not repeat
            // the steps.
            window->removeEventFilter(this);
            // Posted: the showing (and a modal window's exec) goes on first.
            QMetaObject::invokeMethod(this, [this] {
                // Set before the steps run, so it tells that they began. The call is bound to this
                // object: if the WhenShown ends first, the queued steps are dropped.
                ran = true;
                steps();
            }, Qt::QueuedConnection);
        }
        return false;
    }
};

WhenShown::WhenShown(QWidget* window, std::function<void()> steps) : d_(std::make_unique<Impl>()) {
    d_->window = window;
    d_->steps = std::move(steps);
    window->installEventFilter(d_.get());
}

WhenShown::~WhenShown() {
    // The window may have been destroyed before this object; the QPointer is null then.
    if (d_->window) d_->window->removeEventFilter(d_.get());
}

bool WhenShown::Ran() const { return d_->ran; }

namespace {
// Answers the first message box shown once it is the active window, from its own
// event loop.
struct AnswerOnShow : QObject {
    QMessageBox::StandardButton answer;
    explicit AnswerOnShow(QMessageBox::StandardButton a) : answer(a) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        // Installed on the application, the filter sees the events of all objects and lets
        // everything but a message box being shown go by.
        if (!box || event->type() != QEvent::Show) return false;
        // Taken off before the answer is given, so a box opened as a result of the click is not
        // answered by this filter.
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(box, [box, a = answer] {
            if (!QTest::qWaitForWindowActive(box)) fatal(QStringLiteral("the box never became active: ") + box->text());
            if (QAbstractButton* b = box->button(a)) b->click();
            else fatal(QStringLiteral("no such button in box: ") + box->text());
        }, Qt::QueuedConnection);
        return false;
    }
};

// The program's own real box, answered as the user would once it is active.
QMessageBox::StandardButton answerRealBox(const ui::MessageBoxShown& shown, QMessageBox::StandardButton answer) {
    AnswerOnShow answering(answer);
    qApp->installEventFilter(&answering);
    const QMessageBox::StandardButton pressed = ui::ExecMessageBox(shown);
    // Needed in case no box was shown; if the filter has already removed itself, this does
    // nothing.
    qApp->removeEventFilter(&answering);
    return pressed;
}
}  // namespace

struct AnswerBoxes::Impl {
    std::deque<QMessageBox::StandardButton> expected;
    QList<ui::MessageBoxShown> shown;
    QStringList unexpected;
    ui::MessageAnswerer before;
};

AnswerBoxes::AnswerBoxes(Mode mode) : d_(std::make_unique<Impl>()) {
    // The lambda holds a plain pointer to Impl, which stays valid because the destructor puts the
    // earlier answerer back before Impl is freed.
    d_->before = ui::SetMessageAnswerer([d = d_.get(), mode](const ui::MessageBoxShown& box) {
        d->shown.append(box);
        // An unexpected box still gets an answer, so the test does not hang on it. After
        // Expect(Yes) and Expect(No), a third box gets its default button, or Ok if it has none,
        // and its text is noted for Mismatch.
        QMessageBox::StandardButton answer = box.defaultButton != QMessageBox::NoButton ? box.defaultButton : QMessageBox::Ok;
        if (d->expected.empty()) {
            d->unexpected.append(box.text);
        } else {
            answer = d->expected.front();
            d->expected.pop_front();
        }
        return mode == Real ? answerRealBox(box, answer) : answer;
    });
}

// Puts back the answerer found at construction, so nested objects have to end in reverse order.
AnswerBoxes::~AnswerBoxes() { ui::SetMessageAnswerer(std::move(d_->before)); }

AnswerBoxes& AnswerBoxes::Expect(QMessageBox::StandardButton answer) {
    d_->expected.push_back(answer);
    return *this;
}

const QList<ui::MessageBoxShown>& AnswerBoxes::Shown() const { return d_->shown; }

QStringList AnswerBoxes::Texts() const {
    QStringList texts;
    for (const ui::MessageBoxShown& box : d_->shown) texts.append(box.text);
    return texts;
}

QString AnswerBoxes::Mismatch() {
    // Delivers what is already posted first, so that a box a queued call is about to raise is
    // counted.
    QCoreApplication::sendPostedEvents();
    QStringList problems;
    for (const QString& text : std::as_const(d_->unexpected)) problems.append(QStringLiteral("unexpected box \"%1\"").arg(text));
    if (!d_->expected.empty())
        problems.append(QStringLiteral("%1 expected box(es) never came; the boxes shown: [%2]")
                            .arg(d_->expected.size())
                            .arg(Texts().join(QStringLiteral("; "))));
    // Both lists are emptied, so the next call reports only what happened since. Shown() and
    // Texts() keep the whole history.
    d_->unexpected.clear();
    d_->expected.clear();
    return problems.join(QStringLiteral("; "));
}

}  // namespace testing
