/*
 * Runs the desk's backup and loan slip commands, with the caller supplying the file dialog as
 * choose. The backup works only on a database file: it suggests a name, copies with progress and
 * then remembers the place. Both slip functions load the slip by the loan's id, and printing falls
 * back to the PDF path that saving uses when there is no default printer. An empty string from
 * choose ends the work with nothing written. These functions open a closed connection themselves,
 * while BackupStatus leaves it closed and returns an empty line.
 */
#include "desk/DeskActions.h"

#include "controls/Clock.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Error.h"
#include "desk/Backup.h"
#include "desk/Slip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSettings>

namespace desk {

namespace {
// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct DeskActionsTexts {
    Q_DECLARE_TR_FUNCTIONS(DeskActionsTexts)
};
}  // namespace

QString MakeBackup(QWidget* parent, db::Connection& connection,
                   const std::function<QString(const QString& caption, const QString& suggested)>& choose) {
    if (!connection.Connected()) connection.Open();
    db::engine::Session& session = connection.Handle();
    if (!db::desk::OnFile(session)) {
        ui::ShowMessage(Backup::ServerMessage(session.Location()));
        return QString();
    }
    const QString file = session.Location();
    // This Projekat.ini is the one beside the database file; the slip functions read theirs from
    // the working directory.
    const QSettings ini(QFileInfo(file).absoluteDir().filePath(QStringLiteral("Projekat.ini")), QSettings::IniFormat);
    const QString last = ini.value(QStringLiteral("Rezervna_Kopija/Mesto")).toString();
    // Only the folder of the last copy is reused, the name is made anew: for baza.mdb last copied
    // into D:/kopije, on 5 March 2024 the suggestion is D:/kopije/baza-kopija-2024-03-05.mdb.
    const QDir folder = last.isEmpty() ? QFileInfo(file).absoluteDir() : QFileInfo(last).absoluteDir();
    const QString dest = choose(DeskActionsTexts::tr("Rezervna kopija baze"),
                                folder.filePath(QStringLiteral("%1-kopija-%2.mdb")
                                                    .arg(QFileInfo(file).completeBaseName(), ui::Today().toString(Qt::ISODate))));
    if (dest.isEmpty()) return QString();
    QProgressDialog progress(DeskActionsTexts::tr("Pravi se rezervna kopija…"), DeskActionsTexts::tr("Otkaži"), 0, 100, parent);
    // The callback below runs the event loop in the middle of the copy; being modal keeps the user
    // from working in the parent window meanwhile.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    Backup backup(file, dest);
    backup.SetProgress([&](std::int64_t done, std::int64_t total) {
        // Whole percents, rounded down: 3 of 8 gives 37. A total of 0 shows 0 instead of dividing
        // by it.
        progress.setValue(total > 0 ? int(done * 100 / total) : 0);
        QCoreApplication::processEvents();
        // False once the user has pressed the cancel button, true to go on.
        return !progress.wasCanceled();
    });
    backup.Run();
    progress.setValue(100);
    // Comes after Run, so a copy that fails with an exception is not remembered as the last one.
    Backup::Remember(file, dest);
    ui::ShowMessage(DeskActionsTexts::tr("Rezervna kopija je napravljena i proverena: %1").arg(QDir::toNativeSeparators(QFileInfo(dest).absoluteFilePath())));
    return QFileInfo(dest).absoluteFilePath();
}

QString BackupStatus(db::Connection& connection, bool* old) {
    // Set before the early returns, so a closed connection or a server gives no warning.
    if (old) *old = false;
    if (!connection.Connected()) return QString();
    db::engine::Session& session = connection.Handle();
    if (!db::desk::OnFile(session)) return QString();
    const QDate last = Backup::LastMade(session.Location());
    const bool tooOld = Backup::Overdue(last, ui::Today());
    if (old) *old = tooOld;
    if (!last.isValid()) return DeskActionsTexts::tr("Rezervna kopija baze još nije napravljena.");
    const QString day = last.toString(QStringLiteral("dd.MM.yyyy."));
    return tooOld ? DeskActionsTexts::tr("Poslednja rezervna kopija je starija od nedelju dana (%1).").arg(day)
                  : DeskActionsTexts::tr("Poslednja rezervna kopija: %1").arg(day);
}

namespace {
QString WriteLoanSlipPdf(db::engine::Session& session, const Slip& slip, const QString& caption,
                         const std::function<QString(const QString& caption, const QString& suggested)>& choose) {
    const QString path = choose(caption, QDir::current().filePath(QStringLiteral("potvrda-%1.pdf").arg(slip.loan)));
    if (path.isEmpty()) return QString();
    // The dialog has asked before replacing; the file is written whole or not at all.
    WriteSlipPdf(path, SlipSettings::Read(QDir::currentPath()).paper, Library::Read(session), slip, true);
    return QFileInfo(path).absoluteFilePath();
}
}  // namespace

SlipMade PrintLoanSlip(db::Connection& connection, std::int64_t loan,
                       const std::function<QString(const QString& caption, const QString& suggested)>& choose) {
    if (!connection.Connected()) connection.Open();
    db::engine::Session& session = connection.Handle();
    // Read before a printer or file is chosen, so a loan that cannot be read fails before the user
    // is asked anything.
    const Slip slip = SlipForLoan(session, loan);
    SlipMade made;
    if (QPrinterInfo::defaultPrinter().isNull()) {
        made.pdf = WriteLoanSlipPdf(session, slip, DeskActionsTexts::tr("Potvrda o pozajmici u PDF (nema štampača)"), choose);
        return made;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    PrintSlip(printer, SlipSettings::Read(QDir::currentPath()).paper, Library::Read(session), slip);
    // Reached only when PrintSlip has returned without throwing.
    made.printed = true;
    return made;
}

QString SaveLoanSlipPdf(db::Connection& connection, std::int64_t loan,
                        const std::function<QString(const QString& caption, const QString& suggested)>& choose) {
    if (!connection.Connected()) connection.Open();
    db::engine::Session& session = connection.Handle();
    return WriteLoanSlipPdf(session, SlipForLoan(session, loan), DeskActionsTexts::tr("Potvrda o pozajmici u PDF"), choose);
}

}  // namespace desk
