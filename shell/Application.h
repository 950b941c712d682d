#pragma once

#include <QApplication>

// The application object. Our slots and event overrides guard themselves; notify()
// is the last resort for an exception that still gets this far, so that it is shown
// and the event loop goes on instead of unwinding through Qt.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
