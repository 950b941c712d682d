#pragma once
// What the GUI tests do as a user would: keys and text to the focused widget, clicks
// on buttons and grid cells, windows shown and made active; and what a grid shows.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

class QAbstractButton;
class QTableView;

namespace testing {

// Shows the window and makes it the active one; false when it never became active.
bool ShowActive(QWidget* window);
// Gives the window the activation back (a real message box took it), with its focus.
bool Reactivate(QWidget* window);

// A key to the focused widget (a grid, its cell editor, a button).
void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// One key event per character (a surrogate pair is one), to the focused widget at each
// key, with the text a keyboard layout would send: the first key may open a grid's
// cell editor, which takes the rest. Letters beyond Latin-1 go with no key code.
void Type(const QString& text);

void Click(QAbstractButton* button);
// A click in the middle of a cell, on the grid's viewport.
void ClickCell(QTableView* grid, int row, int column);
// Every row a grid shows, its cells joined by "|".
QStringList Rows(const QTableView* grid);

// The child of a window by object name; ends the test run when there is none.
template <class T = QWidget>
T* Child(const QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no %s in %s", name, qPrintable(window->objectName()));
    return w;
}

}  // namespace testing
