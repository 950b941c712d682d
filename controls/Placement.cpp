/*
 * Moves a window back onto its screen each time it is shown. KeepOnScreen attaches an event filter
 * that gets a position from OnScreen, which treats the two axes separately, and moves the window
 * only if that differs from its present one. Nothing is resized.
 */
#include "controls/Placement.h"

#include "controls/Messages.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// The near edge has the last word: on 0 to 1920, a length of 300 at 1800 goes to 1620, while a
// length of 2000 gives -80 and then 0.
int Along(int at, int length, int first, int span) {
    if (at + length > first + span) at = first + span - length;
    return std::max(at, first);
}

class OnScreenKeeper : public QObject {
public:
    // The window is also the parent, so the filter is deleted with it.
    explicit OnScreenKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            Guarded([&] { Place(); }, Report::Later);
            // Once more when the window is up: only then is its frame known.
            QMetaObject::invokeMethod(this, [this] { Guarded([&] { Place(); }, Report::Later); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Place() {
        if (!window_->isVisible()) return;
        const QRect frame = window_->frameGeometry();
        QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
        if (!screen) screen = window_->screen();
        if (!screen) return;
        const QPoint at = OnScreen(frame, screen->availableGeometry());
        // A window's position is its frame's.
        if (at != frame.topLeft()) window_->move(at);
    }
    QWidget* window_;
};

}  // namespace

QPoint OnScreen(const QRect& frame, const QRect& available) {
    return {Along(frame.x(), frame.width(), available.x(), available.width()),
            Along(frame.y(), frame.height(), available.y(), available.height())};
}

void KeepOnScreen(QWidget* window) { new OnScreenKeeper(window); }

}  // namespace ui
