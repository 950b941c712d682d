#include "shell/Program.h"

#include "controls/Messages.h"
#include "shell/Application.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"

#include <cstdio>
#include <exception>
#include <optional>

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
        app.emplace(argc, argv);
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
