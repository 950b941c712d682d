#pragma once

#include <QApplication>

// The application object. Our slots and event overrides guard themselves; notify()
// is the last resort for an exception that still gets this far, so that it is shown
// and the event loop goes on instead of unwinding through Qt.
class Application : public QApplication {
    Q_OBJECT
public:
    // Also maps the windows' font family to an installed one (UseInstalledFonts).
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace shell {

// The windows are designed in "MS Sans Serif", which Linux desks do not have; the
// fallback Qt picks by itself is wider and clips the labels at their designed sizes.
// Maps the family to the first installed sans of the same widths. Once, before any
// window is made.
void UseInstalledFonts();

}  // namespace shell
