/*
 * Drives widgets through QtTest's simulated keys and clicks and reads a grid's contents from its
 * model. Key and Type go to whichever widget has the focus, so a window must be active first,
 * which ShowActive and Reactivate wait for.
 */
#include "tests/GuiSupport.h"

#include <QAbstractButton>
#include <QTableView>

namespace testing {

bool ShowActive(QWidget* window) {
    window->show();
    return Reactivate(window);
}

bool Reactivate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void Key(Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(QApplication::focusWidget(), key, mods); }

void Type(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // NUL and characters from U+0100 up don't fit the one-byte key call and are sent as text
        // below.
        if (c.unicode() > 0 && c.unicode() < 0x100) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            continue;
        }
        // U+1F600 is two QChars, so n is 2 and i skips the second half; a lone surrogate goes by
        // itself.
        const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void ClickCell(QTableView* grid, int row, int column) {
    // visualRect is in viewport coordinates. Nothing scrolls here, so the cell must already be in
    // view.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
}

QStringList Rows(const QTableView* grid) {
    QStringList rows;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        // Empty cells keep their place: "1", "" and "x" give "1||x".
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace testing
