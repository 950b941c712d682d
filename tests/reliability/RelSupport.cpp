/*
 * Drives a second program through pipes, one command and one answer line at a time, and supplies
 * the table helpers used beside it. Ask is Send followed by NextLine, so an answer left unread
 * would be taken for the next command's.
 */
#include "tests/reliability/RelSupport.h"

#include <QTest>

namespace rel {

void MoveToLoan(testing::Desk& desk, qint64 id) {
    const int row = desk.reversi.FindRow(desk.reversi.FieldByName(QStringLiteral("ID"))->Index(), id);
    // A failed check returns from this helper alone; the caller goes on with the current row
    // unmoved.
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("no loan %1").arg(id)));
    desk.reversi.MoveTo(row);
}

void Reopen(testing::Desk& desk) {
    desk.naslovi.Close();
    desk.stavke.Close();
    desk.clanovi.Close();
    desk.reversi.Close();
    desk.OpenAll();
}

LoansOnly::LoansOnly() {
    conn.SetConnectionString(testing::kConnectionString);
    loans.SetConnection(&conn);
    loans.SetTableName(QStringLiteral("Revers"));
}

Peer::Peer(const QString& folder, const QStringList& arguments) {
    process_.setWorkingDirectory(folder);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(REL_PEER_PATH), arguments);
    if (!process_.waitForStarted(-1)) qFatal("rel_peer did not start: %s", qPrintable(process_.errorString()));
}

// A peer still busy with a command finishes it first, then reads "quit".
Peer::~Peer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    // Closing the channel ends the peer's input, so its read loop stops even without "quit".
    process_.closeWriteChannel();
    process_.waitForFinished(-1);
}

QString Peer::NextLine() {
    // Lines already buffered are handed out without waiting.
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(-1)) return QString();
    return QString::fromUtf8(process_.readLine()).trimmed();
}

void Peer::Send(const QString& command) {
    process_.write((command + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(-1);
}

QString Peer::Ask(const QString& command) {
    Send(command);
    return NextLine();
}

}  // namespace rel
