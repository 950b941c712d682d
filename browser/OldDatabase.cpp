/*
 * Takes a database file that is still in an old Access format and, if the user agrees, has it
 * converted under its own name before anyone opens it. The path is classify, lock, wait if another
 * desk holds the lock, classify again, ask, convert, report. The conversion runs on a worker
 * thread while a local event loop keeps the progress window alive, and the worker touches that
 * window only through calls queued to the window's thread. Expected failures are turned into
 * messages here, so the caller gets only a yes or no on whether to open the file.
 */
#include "browser/OldDatabase.h"

#include "controls/Messages.h"
#include "database/engine/FileKind.h"
#include "database/engine/Error.h"
#include "import/InPlace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

namespace ui {

namespace {

// Empty until set, and watch() then does nothing.
ProgressWatcher& watcher() {
    static ProgressWatcher w;
    return w;
}

void watch(QProgressDialog& dialog) {
    // A copy: the watcher may replace itself while it runs.
    if (const ProgressWatcher w = watcher()) w(dialog);
}

bool isOld(db::FileKind kind) { return kind == db::FileKind::Jet || kind == db::FileKind::Ace; }

// Only the file name, without its folder, goes into the messages.
QString quoted(const QString& path) { return QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'); }

void prepare(QProgressDialog& dialog, const QString& label) {
    dialog.setWindowTitle(ApplicationTitle());
    dialog.setLabelText(label);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    // A bar that reaches its maximum would otherwise reset and close the window, yet at 100 the
    // keys and checks are still to come.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(420);
}

// Until the other desk lets go of the file; false when the user stopped waiting.
bool waitForOtherDesk(imp::ConversionLock& lock, const QString& path) {
    QProgressDialog dialog(QApplication::activeWindow());
    prepare(dialog, QCoreApplication::translate("OldDatabase", "Drugi program upravo prebacuje bazu %1 u novi oblik.\nSačekajte da završi...")
                        .arg(quoted(path)));
    // An equal minimum and maximum give a busy bar, as the other desk's progress is not known
    // here.
    dialog.setRange(0, 0);
    QEventLoop loop;
    bool got = false;
    QTimer poll;
    // The lock is polled from the event loop, not in a blocking wait, so that the window keeps
    // painting and Cancel is heard.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (lock.TryLock()) {
            got = true;
            loop.quit();
        }
    });
    // Cancel leaves the loop with got still false, which is how the caller tells it from a lock
    // obtained.
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start(200);
    dialog.show();
    watch(dialog);
    // Tried once more before waiting, so a lock freed meanwhile does not cost the first 200 ms.
    if (!lock.TryLock()) loop.exec();
    else got = true;
    return got;
}

QString summary(const imp::Conversion& c, const QString& path) {
    QString text = QCoreApplication::translate("OldDatabase", "Baza %1 je prebačena u novi oblik (tabela: %2, redova: %3).")
                       .arg(quoted(path))
                       .arg(c.report.tables.size())
                       .arg(c.report.Rows());
    if (c.report.Changed() > 0)
        text += QCoreApplication::translate("OldDatabase", " Vrednosti koje nisu mogle ostati iste: %1.").arg(c.report.Changed());
    if (c.report.Orphans() > 0)
        text += QCoreApplication::translate("OldDatabase", " Redova koji upućuju na nepostojeći red: %1 (preneti su kakvi su bili).").arg(c.report.Orphans());
    text += QCoreApplication::translate("OldDatabase", "\nOriginal je sačuvan kao %1.").arg(quoted(c.keptAs));
    if (!c.reportPath.isEmpty()) text += QCoreApplication::translate("OldDatabase", "\nIzveštaj je u datoteci %1.").arg(quoted(c.reportPath));
    return text;
}

// The conversion on a thread of its own, so that the window stays alive and Cancel
// works; each step waits until the window has shown it, so a Cancel pressed then is
// seen by the next step.
std::optional<imp::Conversion> convert(const imp::ConversionLock& lock, const QString& path, const imp::Options& base) {
    QProgressDialog dialog(QApplication::activeWindow());
    prepare(dialog, QCoreApplication::translate("OldDatabase", "Prebacivanje baze %1 u novi oblik...").arg(quoted(path)));
    dialog.setRange(0, 100);
    // Set in the window's thread and read through options.cancel by the conversion, hence atomic.
    std::atomic<bool> cancel{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel = true;
        dialog.setLabelText(QCoreApplication::translate("OldDatabase", "Prekidanje..."));
    });
    // The copy takes pointers and references to locals of this call, so it must not be kept beyond
    // it.
    imp::Options options = base;
    options.cancel = &cancel;
    options.progress = [&](std::int64_t done, std::int64_t total, const QString& table) {
        // The worker blocks until the window's thread has run the step, which keeps the captured
        // references valid. Called from the window's own thread, this would deadlock.
        QMetaObject::invokeMethod(
            &dialog,
            [&, done, total, table] {
                if (cancel) return;
                // 150 of 600 rows gives 25; a count beyond the total stays at 100, and a total of
                // zero shows 0 instead of dividing by it.
                dialog.setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / total)) : 0);
                // No table name and no rows done yet leaves the first label standing.
                if (!table.isEmpty())
                    dialog.setLabelText(QCoreApplication::translate("OldDatabase", "Prebacivanje baze %1 u novi oblik: tabela %2...").arg(quoted(path), table));
                else if (done > 0)  // the rows are in; keys and checks follow
                    dialog.setLabelText(QCoreApplication::translate("OldDatabase", "Provera nove baze %1...").arg(quoted(path)));
                watch(dialog);
            },
            Qt::BlockingQueuedConnection);
    };
    QEventLoop loop;
    std::optional<imp::Conversion> result;
    std::exception_ptr error;
    dialog.show();
    watch(dialog);
    std::thread worker([&] {
        // An exception leaving a thread's function would end the program, so it is carried over to
        // the window's thread.
        try {
            result = imp::ConvertInPlace(lock, options);
        } catch (...) {
            error = std::current_exception();
        }
        // Queued, so a worker that finishes before the loop starts still ends it; a direct quit at
        // that moment would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // This loop also serves the worker's blocking progress calls; joining without it would hang
    // both threads.
    loop.exec();
    // result and error are plain variables, safe to read only after this join.
    worker.join();
    dialog.hide();
    if (error) {
        // Rethrown to be sorted by type; handlers are tried in order, so the general one comes
        // last.
        try {
            std::rethrow_exception(error);
        } catch (const imp::CancelledError&) {
            ShowMessage(QCoreApplication::translate("OldDatabase", "Prebacivanje baze je prekinuto; datoteka %1 je ostala kakva je bila.").arg(quoted(path)));
        } catch (const imp::LossError& e) {
            // Half a database in place of the desk's would be worse than none: nothing is kept.
            const QStringList lost = e.report().LossLines();
            QString text = QCoreApplication::translate("OldDatabase",
                                                       "Baza %1 nije prebačena u novi oblik: deo podataka u njoj ne može da se "
                                                       "pročita (datoteka je verovatno oštećena). Datoteka %1 je ostala kakva je "
                                                       "bila i ništa novo nije sačuvano.\nNije pročitano:")
                               .arg(quoted(path));
            // With 8 lost lines, five are listed and the next line adds that there are 3 more.
            for (qsizetype i = 0; i < lost.size() && i < 5; ++i) text += QStringLiteral("\n  ") + lost[i];
            if (lost.size() > 5) text += QCoreApplication::translate("OldDatabase", "\n  ... (još %1)").arg(lost.size() - 5);
            text += QCoreApplication::translate("OldDatabase",
                                                "\nOno što može da se pročita prebacuje alat: projekat-db import --accept-losses %1 NOVA.mdb")
                        .arg(quoted(path));
            ShowError(text);
        } catch (const std::exception& e) {
            ShowError(QCoreApplication::translate("OldDatabase", "Greška prilikom prebacivanja baze u novi oblik; datoteka %1 je ostala kakva je bila. "
                                                                 "Poruka sistema: %2")
                          .arg(quoted(path), QString::fromUtf8(e.what())));
        }
        return std::nullopt;
    }
    return result;
}

}  // namespace

// Returns the previous watcher, so a test can put it back.
ProgressWatcher SetProgressWatcher(ProgressWatcher w) { return std::exchange(watcher(), std::move(w)); }

bool BringOverOldDatabase(const QString& path, const imp::Options& options) {
    const db::FileKind kind = db::ClassifyFile(path);
    if (!isOld(kind)) return true;
    // Optional, because the constructor may throw while the lock has to outlive the try block.
    std::optional<imp::ConversionLock> lock;
    try {
        lock.emplace(path);
    } catch (const db::Error&) {
        return true;  // the open says what is wrong with the file
    }
    // The waiting window appears only when the first try fails.
    if (!lock->TryLock() && !waitForOtherDesk(*lock, path)) return false;
    // The other desk may have brought it over meanwhile: that file is opened then.
    if (!lock->StillNamed() || !isOld(db::ClassifyFile(path))) return true;
    const QString format = kind == db::FileKind::Ace ? QStringLiteral("ACE") : QStringLiteral("Jet");
    if (!AskYesNo(QCoreApplication::translate("OldDatabase", "Datoteka %1 je stara Access baza (%2), koju ovaj program ne može da otvori.\n"
                                                             "Da li da je prebacim u novi oblik? Original ostaje sačuvan kao %3.")
                      .arg(quoted(path), format, quoted(imp::KeptName(path)))))
        return true;
    const std::optional<imp::Conversion> done = convert(*lock, path, options);
    // Released before the summary is shown, so another desk polling for it need not wait until
    // this user has read the message.
    lock->Unlock();
    // convert() has already told the user why.
    if (!done) return false;
    ShowMessage(summary(*done, path));
    return true;
}

}  // namespace ui
