#pragma once
// Every message box of the program goes through here, so that they look alike and
// tests can answer them. The boxes are real modal QMessageBoxes unless a test has
// put an answer in place of the user (the answering seam below).

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace ui {

// The application's title: the executable's file name up to its first ".", every
// character after the first in lower case. Caption of every box.
QString ApplicationTitle();

// The text the standard error display shows for a message: a full stop is appended
// when the last character sorts after ".".
QString ErrorDisplayText(const QString& message);

// The standard error display: the message, the title as caption, OK, the error icon.
void ShowException(const std::exception& error);
void ShowError(const QString& message);
// The plain message box: the text, OK, the title as caption, no icon.
void ShowMessage(const QString& text);
// "Delete record?" with OK and Cancel; true for OK.
bool ConfirmDelete();
// A question with "Da" and "Ne" (Yes and No), Yes the default (Enter accepts); true for Yes.
bool AskYesNo(const QString& text);
// The same with the default button given: No for a question a stray Enter must not answer.
// prepare, when given, runs on the real box just before it opens (not when a test answers).
// details, when given, is the box's "Show Details..." text.
bool AskYesNo(const QString& text, QMessageBox::StandardButton defaultButton, const QString& details = {},
              const std::function<void(QMessageBox&)>& prepare = {});

// The Serbian texts of the standard buttons ("Da", "Ne", "U redu", "Otkaži"): Qt has no
// Serbian translation of its own on every system. The loan windows keep Qt's.
QString ButtonText(QMessageBox::StandardButton button);
// While one lives, every box shown gets the Serbian button texts: the desk holds one
// while it is open, for its own messages and the errors shown over it.
class SerbianButtons {
public:
    SerbianButtons();
    ~SerbianButtons();
    SerbianButtons(const SerbianButtons&) = delete;
    SerbianButtons& operator=(const SerbianButtons&) = delete;
};

// --- Answering seam, for tests -------------------------------------------------
// A box about to be shown, as the user would see it.
struct MessageBoxShown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString detailedText;  // behind the box's details button; empty: none
    // The buttons' texts in place of Qt's own; empty for Qt's.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
    // Runs on the real box just before it opens.
    std::function<void(QMessageBox&)> prepare;
};
// Returns the button the user would have pressed.
using MessageAnswerer = std::function<QMessageBox::StandardButton(const MessageBoxShown&)>;

// Each box takes, in this order: the oldest queued answer; else the answerer's; else,
// with neither, it opens as a real modal box. Every box answered so is logged.
void SetNextAnswer(QMessageBox::StandardButton answer);
// An empty function removes it. Returns the one it replaces.
MessageAnswerer SetMessageAnswerer(MessageAnswerer answerer);
// Queued answers no box has taken yet: a test that expected a box sees it never came.
qsizetype UnusedAnswers();
// The boxes answered in place of the user since the last call, oldest first.
QList<MessageBoxShown> TakeAnsweredMessages();
// Back to real boxes: no queued answers, no answerer, an empty log.
void ResetMessageSeam();
// The real box, as every box is when no answer stands in for the user: modal over the
// active window, its default button set. Returns the button pressed. An answerer may
// open it too, to let the box take the focus and the activation as it would.
QMessageBox::StandardButton ExecMessageBox(const MessageBoxShown& shown);

// The standard error display, once the event being handled is over: a box runs an
// event loop of its own, in which the widget whose handler failed may be destroyed
// (a cell editor losing the focus to the box) or re-entered, and Qt would go on in it
// afterwards. The text is taken now, as the failure left it; a text already waiting (or showing)
// is not queued twice. Without an application object it shows at once.
void ShowErrorLater(const QString& message);
// Shows what ShowErrorLater queued, oldest first, now.
void ShowQueuedErrors();

// When the error display of a guarded body opens: Now for a finished gesture (a
// button's click, a menu's command); Later inside a widget's own event handling.
enum class Report { Now, Later };

// Runs a body that Qt called into (a slot, an event override) so that no exception
// unwinds through Qt's frames: what it throws is shown in the standard error display.
// Returns false when the body threw.
template <class F>
bool Guarded(F&& body, Report when = Report::Now) noexcept {
    QString message;
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    if (when == Report::Later)
        ShowErrorLater(message);
    else
        ShowError(message);
    return false;
}

}  // namespace ui
