#pragma once
// The one place the windows learn today's date. Tests fix the day here, so that what
// depends on "today" (the calendar's first date, the date the editor takes from it)
// does not change across a midnight or a month's end.

#include <QDate>

namespace ui {

// The system's date, unless a day was fixed.
QDate Today();
// A valid date fixes today from now on; an invalid one goes back to the system's.
void SetToday(const QDate& date);

}  // namespace ui
