#pragma once
// What the tests share: a temporary folder holding a fresh database made from the
// project's schema, raw SQL on it through a second handle, and a way to answer the
// modal windows and message boxes that a click opens.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;
struct sqlite3;

namespace testing {

// A temporary folder with "Projekat.mdb" made from data/schema.sql, the current
// directory while the fixture lives (the program looks the file up there).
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

private:
    QTemporaryDir dir_;
    QString oldCwd_;
};

// Runs the SQL of the schema file into a new database at path.
void CreateDatabase(const QString& path, const QString& extraSql = QString());

// Calls handler on the next modal widget that becomes active (a message box, a modal
// window), from the event loop, once. Use before the click that opens it. The handler
// must close it (e.g. click a button), or the test hangs until ctest's timeout.
void WhenModal(std::function<void(QWidget*)> handler);

// Text of a QMessageBox, or empty when the widget is none.
QString MessageText(QWidget* box);
// Clicks the button with that text (e.g. "OK", "Cancel") in a QMessageBox.
void ClickButton(QWidget* box, const QString& text);

// Records every message box shown from now until destruction: its title and text,
// answering each with its default button (OK). For code paths that show a box in
// the middle of a test.
class MessageWatcher {
public:
    MessageWatcher();
    ~MessageWatcher();
    const QStringList& Texts() const;
    const QStringList& Titles() const;
    // Answer the coming boxes with Cancel instead of OK.
    void AnswerCancel(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace testing
