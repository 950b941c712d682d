#include "shell/Program.h"

#include "controls/Messages.h"
#include "shell/Application.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace shell {

namespace {
void report(const QString& message) {
    if (QApplication::instance())
        ui::ShowError(message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(ui::ErrorDisplayText(message)));
}
}  // namespace

int GuardedRun(const std::function<int()>& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error"));
    }
    return 1;
}

int Main(int argc, char** argv) {
    std::optional<Application> app;
    const int status = GuardedRun([&] {
        // The first text measured makes fontconfig read its configuration and map its
        // font lists: a quarter of the work before the main window shows. It is read
        // here on another core while the application connects to the display and
        // loads its plugins, and Qt finds it read.
        std::jthread fonts;
        try {
            fonts = std::jthread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to be had: the first text reads it.
        }
        app.emplace(argc, argv);
        if (fonts.joinable()) fonts.join();
        CreateForms();
        Form1->show();
        return app->exec();
    });
    // Closes what is still open (tables, the connection) while the application
    // object still exists.
    DestroyForms();
    return status;
}

}  // namespace shell
