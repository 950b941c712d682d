#include "shell/Application.h"

#include "controls/Messages.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    ui::Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
