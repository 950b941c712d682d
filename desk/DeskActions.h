#pragma once
// What the desk window does with the reports beside opening their windows: the backup of
// its file, and the slip of a loan. Each asks what it must (a file name), shows progress
// on long work, and reports in a message; failures throw db::Error for the caller's guard.

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace db {
class Connection;
}

namespace desk {

// Asks where (suggesting a dated name beside the last copy, else beside the file) and
// makes the copy with progress; on a server says that the server's copy is pg_dump's.
// choose: the file dialog, a seam for tests. Returns the copy's path, empty when none was made.
QString MakeBackup(QWidget* parent, db::Connection& connection,
                   const std::function<QString(const QString& caption, const QString& suggested)>& choose);
// The line the desk shows about the last copy, and whether it is a warning (none, or
// older than a week). Empty on a server.
QString BackupStatus(db::Connection& connection, bool* old = nullptr);

// What became of a slip: printed, or written to pdf; neither when no file was chosen.
struct SlipMade {
    bool printed = false;
    QString pdf;
};
// Prints the slip of a loan on the desk's paper (Projekat.ini here) to the desk's default
// printer; without one, asks for a PDF file (choose) and writes it there.
SlipMade PrintLoanSlip(db::Connection& connection, std::int64_t loan,
                       const std::function<QString(const QString& caption, const QString& suggested)>& choose);
// Writes the slip of a loan, on the desk's paper, to a PDF file the user chooses (choose:
// the save dialog, which asks before replacing a file). Returns the path, empty when none
// was chosen; a file that cannot be written throws, and nothing is left of it.
QString SaveLoanSlipPdf(db::Connection& connection, std::int64_t loan,
                        const std::function<QString(const QString& caption, const QString& suggested)>& choose);

}  // namespace desk
