/*
 * Shows one month as a grid and lets the mouse or arrow keys pick a day in it. The held date is
 * the shared state: the offset of the 1st, the day in a cell and the selected cell are computed
 * from it on each call. A click or an arrow key yields a cell for SelectCell, which passes a real
 * day to SetDate, and that schedules the repaint.
 */
#include "controls/TCCalendar.h"

#include "controls/Clock.h"
#include "controls/Messages.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

TCCalendar::TCCalendar(QWidget* parent) : QWidget(parent), date_(ui::Today()) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills just the header and the selected cell; the other cells rely on this
    // automatic background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void TCCalendar::SetDate(const QDate& date) {
    // Refusing invalid dates keeps a real month for Offset and daysInMonth to work on.
    if (!date.isValid() || date == date_) return;
    date_ = date;
    update();
}

int TCCalendar::Offset() const { return QDate(date_.year(), date_.month(), 1).dayOfWeek() - 1; }

int TCCalendar::DayAt(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 1 || row >= kRows) return 0;
    // With the 1st on a Thursday the offset is 3: row 1, column 3 gives 0 + 3 - 3 + 1 = 1, and
    // column 2 gives 0, a blank. At most 6 + 31 = 37 cells are needed, so six weeks hold any
    // month.
    const int day = (row - 1) * kColumns + column - Offset() + 1;
    return day >= 1 && day <= date_.daysInMonth() ? day : 0;
}

QString TCCalendar::CellText(int column, int row) const {
    if (row == 0 && column >= 0 && column < kColumns)
        return QLocale().dayName(column + 1, QLocale::ShortFormat);  // 1 is Monday
    const int day = DayAt(column, row);
    return day ? QString::number(day) : QString();
}

QRect TCCalendar::CellRect(int column, int row) const {
    // Cells share the widget evenly; the remainder goes to the first ones.
    const auto edge = [](int index, int count, int length) { return index * length / count; };
    // Neighbours share one edge formula and so meet without gap or overlap: width 320 has edges at
    // 0, 45, 91 and finally 320.
    const int left = edge(column, kColumns, width());
    const int top = edge(row, kRows, height());
    return QRect(left, top, edge(column + 1, kColumns, width()) - left, edge(row + 1, kRows, height()) - top);
}

bool TCCalendar::CellAt(const QPoint& point, int* column, int* row) const {
    // An empty widget contains no point, so the divisions below never see a zero width or height.
    if (!rect().contains(point)) return false;
    *column = point.x() * kColumns / width();
    *row = point.y() * kRows / height();
    // Integer division can land one cell off near an edge; settle on the cell that holds it.
    if (!CellRect(*column, *row).contains(point)) {
        if (*column > 0 && point.x() < CellRect(*column, *row).left()) --*column;
        if (*row > 0 && point.y() < CellRect(*column, *row).top()) --*row;
    }
    return true;
}

// The inverse of DayAt: day 15 with offset 3 is index 17, so column 3 and, in SelectedRow, row 3.
int TCCalendar::SelectedColumn() const { return (date_.day() - 1 + Offset()) % kColumns; }

int TCCalendar::SelectedRow() const { return (date_.day() - 1 + Offset()) / kColumns + 1; }

bool TCCalendar::SelectCell(int column, int row) {
    const int day = DayAt(column, row);
    if (!day) return false;
    SetDate(QDate(date_.year(), date_.month(), day));
    return true;
}

QSize TCCalendar::sizeHint() const { return QSize(320, 120); }

void TCCalendar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QRect cell = CellRect(column, row);
            const bool selected = row == SelectedRow() && column == SelectedColumn();
            if (row == 0)
                p.fillRect(cell, pal.button());
            else if (selected)
                p.fillRect(cell, pal.highlight());
            p.setPen(selected ? pal.highlightedText().color() : pal.text().color());
            p.drawText(cell, Qt::AlignCenter, CellText(column, row));
            p.setPen(pal.mid().color());
            // A one-pixel pen draws the right and bottom sides one pixel beyond the rectangle's
            // size, hence the reduction.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
    if (hasFocus()) {
        QRect focus = CellRect(SelectedColumn(), SelectedRow()).adjusted(1, 1, -2, -2);
        p.setPen(QPen(pal.highlightedText().color(), 1, Qt::DotLine));
        p.drawRect(focus);
    }
}

void TCCalendar::mousePressEvent(QMouseEvent* event) {
    ui::Guarded([&] {
        int column = 0, row = 0;
        if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), &column, &row))
            SelectCell(column, row);
        QWidget::mousePressEvent(event);
    }, ui::Report::Later);
}

void TCCalendar::keyPressEvent(QKeyEvent* event) {
    ui::Guarded([&] {
        int dc = 0, dr = 0;
        switch (event->key()) {
        case Qt::Key_Left: dc = -1; break;
        case Qt::Key_Right: dc = 1; break;
        case Qt::Key_Up: dr = -1; break;
        case Qt::Key_Down: dr = 1; break;
        // The return skips accept, so a key the base class ignores can travel on to the parent.
        default: QWidget::keyPressEvent(event); return;
        }
        // Like a grid: the move goes to the neighbouring cell only, never wraps, and
        // stops at a cell outside the month.
        SelectCell(SelectedColumn() + dc, SelectedRow() + dr);
        event->accept();
    }, ui::Report::Later);
}
