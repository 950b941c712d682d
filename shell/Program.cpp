#include "shell/Program.h"

#include "controls/Messages.h"
#include "shell/Application.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"

#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <memory>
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

namespace {

// Runs a step once the widget has first been painted: on the event loop, after the
// painting has been handed to the window system.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* widget, std::function<void()> step) : QObject(widget), step_(std::move(step)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                step_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> step_;
};

}  // namespace

void ShowMainWindow(std::function<void()> makeHidden) {
    CreateMainForm();
    // Once: a failure is shown once and ends the loop, whichever asked first.
    auto make = [makeHidden = std::move(makeHidden), tried = std::make_shared<bool>(false)] {
        if (*tried) return;
        *tried = true;
        if (GuardedRun([&] {
                makeHidden();
                return 0;
            }) != 0)
            // Queued: a click may ask before the loop runs.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    };
    Form1->SetBrowserMaker(make);
    new AfterFirstPaint(Form1, make);
    Form1->show();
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
        ShowMainWindow(CreateHiddenForms);
        return app->exec();
    });
    // Closes what is still open (tables, the connection) while the application
    // object still exists.
    DestroyForms();
    return status;
}

}  // namespace shell
