#pragma once
// Every message box of the program goes through here, so that they look alike and
// tests can watch them. The boxes are real modal QMessageBoxes; tests find them with
// QApplication::activeModalWidget().

#include <QString>

#include <exception>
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

// Runs a body that Qt called into (a slot, an event override) so that no exception
// unwinds through Qt's frames: what it throws is shown in the standard error display.
// Returns false when the body threw.
template <class F>
bool Guarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

}  // namespace ui
