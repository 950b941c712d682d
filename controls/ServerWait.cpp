#include "controls/ServerWait.h"

#include "database/engine/Engine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

namespace ui {

namespace {

constexpr int kShownAfterMs = 500;
// The window goes once no wait has been told of for this long (the wait is over).
constexpr int kHiddenAfterMs = 300;

QProgressDialog* waitWindow() {
    static QPointer<QProgressDialog> window;
    if (!window) {
        window = new QProgressDialog(QCoreApplication::translate("ServerWait", "Čekam odgovor servera baze podataka..."),
                                     QCoreApplication::translate("ServerWait", "Odustani"), 0, 0);
        window->setObjectName(QStringLiteral("ServerWait"));
        window->setWindowModality(Qt::ApplicationModal);
        window->setMinimumDuration(0);
        window->setAutoClose(false);
        window->setAutoReset(false);
        auto* hide = new QTimer(window);
        hide->setObjectName(QStringLiteral("ServerWaitHide"));
        hide->setSingleShot(true);
        QObject::connect(hide, &QTimer::timeout, window, [w = window.data()] {
            w->hide();
            w->reset();
        });
    }
    return window;
}

}  // namespace

void ShowServerWaits() {
    db::engine::SetWaitObserver([](int waitedMs) {
        if (waitedMs < kShownAfterMs || !QCoreApplication::instance()) return true;
        QProgressDialog* window = waitWindow();
        if (!window->isVisible()) window->show();
        window->findChild<QTimer*>(QStringLiteral("ServerWaitHide"))->start(kHiddenAfterMs);
        // Only this window takes input meanwhile (it is modal): the rest is drawn.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !window->wasCanceled();
    });
}

}  // namespace ui
