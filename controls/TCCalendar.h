#pragma once
// A month calendar grid: a header row of the locale's short weekday names, Monday
// first, and six week rows of day numbers. It holds one date; the user picks a day of
// the shown month with the mouse or the arrow keys. Month and year change only through
// SetDate: the calendar never moves to today by itself after it was created.

#include <QDate>
#include <QRect>
#include <QString>
#include <QWidget>

class TCCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 7;  // the header and six weeks

    explicit TCCalendar(QWidget* parent = nullptr);

    int Day() const { return date_.day(); }
    int Month() const { return date_.month(); }
    int Year() const { return date_.year(); }
    QDate CalendarDate() const { return date_; }
    // Holds date and shows its month. An invalid date is ignored.
    void SetDate(const QDate& date);

    // The day shown in a cell, 0 for the header row and for cells outside the month.
    int DayAt(int column, int row) const;
    // What a cell shows: a weekday name, a day number, or nothing.
    QString CellText(int column, int row) const;
    QRect CellRect(int column, int row) const;
    // The cell under a point of the widget, false when none.
    bool CellAt(const QPoint& point, int* column, int* row) const;
    int SelectedColumn() const;
    int SelectedRow() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Selects the cell when it holds a day; other cells cannot be selected.
    bool SelectCell(int column, int row);
    int Offset() const;  // blank cells before the 1st in the first week row

    QDate date_;
};
