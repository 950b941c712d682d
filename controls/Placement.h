#pragma once
// Windows open where they were designed, unless that would put them partly off the
// screen (a small screen, a large scale factor): then they are moved just onto it, so
// that no window opens out of reach.

#include <QPoint>
#include <QRect>

class QWidget;

namespace ui {

// Where a window's frame goes on a screen's available area: where it is when it fits;
// else moved just enough to be wholly on it; a frame larger than the area goes to the
// area's top or left edge, so that its title bar can be reached.
QPoint OnScreen(const QRect& frame, const QRect& available);

// Each time the window is shown, it is moved onto the screen it is on (the one under
// its top left corner, else its own) when it would be partly off it.
void KeepOnScreen(QWidget* window);

}  // namespace ui
