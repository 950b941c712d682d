#include "controls/Clock.h"

namespace ui {

namespace {
QDate fixedToday;  // invalid: the system's date
}

QDate Today() { return fixedToday.isValid() ? fixedToday : QDate::currentDate(); }

void SetToday(const QDate& date) { fixedToday = date; }

}  // namespace ui
