#pragma once
// What the tests share: a temporary folder holding a fresh database made from the
// project's schema, raw SQL on it through a second handle, and ways to go on in a
// modal window and to answer the message boxes that a click opens.

#include "controls/Messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;
struct sqlite3;

namespace testing {

class ServerDatabase;

// What the call throws, as the error display would take it; empty when it throws nothing.
QString ErrorOf(const std::function<void()>& call);

// Whether this run of the suite is on the database server (PROJEKAT_TEST_ENGINE=server,
// set by ctest for the second run of a suite) rather than on the file.
bool OnServer();
// Skips the current test on the server: for what only the file has (its bytes, its
// locks, SQLite's own SQL).
#define FILE_ONLY(why) \
    do { \
        if (testing::OnServer()) QSKIP("on the file only: " why); \
    } while (false)

// A temporary folder with "Projekat.mdb" made from data/schema.sql, the current
// directory while the fixture lives (the program looks the file up there). On the
// server, a database of its own made from data/schema-pg.sql instead, named to the
// program through PROJEKAT_SERVER; no file is made, and Exec and friends reach the
// server (bare table and column names of the schema are quoted for it).
class TempDatabase {
public:
    // sql runs after the schema, e.g. INSERTs of the case's rows.
    explicit TempDatabase(const QString& sql = QString());
    ~TempDatabase();
    QString Folder() const { return dir_.path(); }
    QString FilePath() const;
    // Runs SQL through a separate connection (another program, as far as the program
    // knows); fails the test through QFAIL-like abort on error. Returns the first
    // column of the first row of the last statement, or empty.
    QString Exec(const QString& sql) const;
    // The first column of every row of a query, as text ("" for NULL).
    QStringList Column(const QString& sql) const;
    int Count(const QString& table) const;

    // The server database on the server, else nullptr.
    ServerDatabase* Server() const { return server_.get(); }

private:
    QTemporaryDir dir_;
    QString oldCwd_;
    std::unique_ptr<ServerDatabase> server_;
};

// Runs the SQL of the schema file into a new database at path.
void CreateDatabase(const QString& path, const QString& extraSql = QString());

// Runs steps once, on the window's next showing, from the event loop it is shown in
// (a modal window's own) once the showing has been handled: the window's Show event
// starts them, nothing polls. Make it before what opens the window; the steps must
// close it, or the test hangs until ctest's timeout.
class WhenShown {
public:
    WhenShown(QWidget* window, std::function<void()> steps);
    ~WhenShown();
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;
    bool Ran() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Answers the program's message boxes in place of the user while it lives, through
// the boxes' own seam: each box takes the next expected answer; a box nobody expected
// gets its default button and counts as a mismatch, and so does an expected box that
// never came. With Real, each box still opens as a real modal box (taking the
// activation and the focus as it would for the user) and is answered once active:
// for a box in the middle of what the user does, which goes on afterwards.
class AnswerBoxes {
public:
    enum Mode { Seam, Real };
    explicit AnswerBoxes(Mode mode = Seam);
    ~AnswerBoxes();
    AnswerBoxes(const AnswerBoxes&) = delete;
    AnswerBoxes& operator=(const AnswerBoxes&) = delete;
    AnswerBoxes& Expect(QMessageBox::StandardButton answer = QMessageBox::Ok);
    // The boxes answered so far, oldest first.
    const QList<ui::MessageBoxShown>& Shown() const;
    QStringList Texts() const;
    // Shows what is waiting to be shown (boxes put off until the event being handled
    // is over); then empty when exactly the expected boxes came, else what did not.
    QString Mismatch();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace testing

// Fails the test at once, saying which box was missing or came unasked.
#define QVERIFY_BOXES(answers)                              \
    do {                                                    \
        const QString mismatch_ = (answers).Mismatch();     \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_)); \
    } while (false)
