#include "shell/Application.h"

#include "controls/Messages.h"
#include "controls/ServerWait.h"

#include <QFont>
#include <QLocale>
#include <QTranslator>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    shell::UseInstalledFonts();
    // Serbian is the program's own language; another one the locale asks for comes as a
    // translation where there is one.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("projekat"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        installTranslator(translator);
    ui::ShowServerWaits();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // The last guard: the receiver's frames are still below, so the box waits for them.
    ui::Guarded([&] { handled = QApplication::notify(receiver, event); }, ui::Report::Later);
    return handled;
}

namespace shell {

void UseInstalledFonts() {
    // Closest widths first: Nimbus Sans (fonts-urw-base35) and Liberation Sans are
    // drawn to Helvetica's and Arial's metrics.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("Helvetica")});
}

}  // namespace shell
