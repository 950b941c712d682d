#pragma once
// What the reliability tests share: a second program on the same file.

#include "tests/DeskFixture.h"

#include <QProcess>
#include <QString>

namespace rel {

// The loans table of the desk on the loan with this ID (fails the test when none).
void MoveToLoan(testing::Desk& desk, qint64 id);
// Closes and opens the four tables again, details first and masters first.
void Reopen(testing::Desk& desk);

// The loans table alone, closed, on a connection of its own: what another copy of
// the program would read.
struct LoansOnly {
    LoansOnly();
    db::Connection conn;
    db::TableDataset loans;
};

// The peer program (rel_peer) running in a folder; one command, one answer line.
class Peer {
public:
    explicit Peer(const QString& folder, const QStringList& arguments = {});
    ~Peer();
    // Sends a command without waiting for its answer.
    void Send(const QString& command);
    // Sends a command and waits for its answer line.
    QString Ask(const QString& command);
    // The next line the peer prints, waiting as long as it takes (ctest's timeout ends a
    // hang); empty once the peer has ended.
    QString NextLine();
    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

}  // namespace rel
