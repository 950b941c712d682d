// Two programs on one database file: the test's own tables and a peer process.

#include "tests/TestSupport.h"
#include "tests/reliability/RelSupport.h"

#include "database/engine/Engine.h"

#include <QSet>
#include <QTest>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>

using db::DataSetState;

namespace {

enum class Op { NewLoan, ChangeLoan, DeleteLoan };

// One store on loan 2 (or a new loan) through the desk's loans table.
void start(testing::Desk& desk, Op op) {
    switch (op) {
    case Op::NewLoan:
        desk.reversi.Append();
        desk.reversi.FieldByName(QStringLiteral("ID_Clana"))->SetValue(3);
        desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("9.10.2024"));
        break;
    case Op::ChangeLoan:
        rel::MoveToLoan(desk, 2);
        desk.reversi.Edit();
        desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("9.10.2024"));
        break;
    case Op::DeleteLoan:
        rel::MoveToLoan(desk, 3);
        break;
    }
}

void finish(testing::Desk& desk, Op op) {
    if (op == Op::DeleteLoan)
        desk.reversi.Delete();
    else
        desk.reversi.Post();
}

// What the file holds after the store went through.
void verifyStored(const testing::TempDatabase& file, Op op) {
    switch (op) {
    case Op::NewLoan:
        QCOMPARE(file.Exec(QStringLiteral("SELECT count(*) FROM Revers WHERE ID_Clana = 3 AND Datum = '2024-10-09'")),
                 QStringLiteral("1"));
        QCOMPARE(file.Count(QStringLiteral("Revers")), 4);
        break;
    case Op::ChangeLoan:
        QCOMPARE(file.Exec(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 2")), QStringLiteral("2024-10-09"));
        break;
    case Op::DeleteLoan:
        QCOMPARE(file.Exec(QStringLiteral("SELECT count(*) FROM Revers WHERE ID = 3")), QStringLiteral("0"));
        QCOMPARE(file.Count(QStringLiteral("Revers")), 2);
        break;
    }
}

void addOpRows() {
    QTest::addColumn<Op>("op");
    QTest::newRow("new loan") << Op::NewLoan;
    QTest::newRow("changed loan") << Op::ChangeLoan;
    QTest::newRow("deleted loan") << Op::DeleteLoan;
}

// Opens `ready` once: at the desk's first wait for a lock held elsewhere, or at
// whatever else calls Ready() first.
struct LockWaits : db::engine::Trace {
    std::latch ready{1};
    std::once_flag once;
    void Ready() {
        std::call_once(once, [this] { ready.count_down(); });
    }
    void LockWaited() override { Ready(); }
};

}  // namespace

Q_DECLARE_METATYPE(Op)

class SharedFile : public QObject {
    Q_OBJECT

private slots:
    // A write meeting the peer's lock waits for it and then goes through. The store runs
    // on a thread of its own, and the peer lets go only once the store waits for it: on
    // the file its engine says when; a server waits on its own side, unseen, so there
    // the store has only begun.
    void writeWaitsForShortLock_data() { addOpRows(); }
    void writeWaitsForShortLock() {
        QFETCH(Op, op);
        LockWaits waits;  // outlives the desk, whose closing still runs statements
        testing::Desk desk;
        const testing::TempDatabase& file = desk.file;
        desk.conn.SetBusyTimeout(600000);  // the wait itself is not what is measured
        desk.OpenAll();
        start(desk, op);
        desk.conn.Handle().SetTrace(&waits);
        rel::Peer peer(file.Folder());
        QCOMPARE(peer.Ask(QStringLiteral("hold")), QStringLiteral("held"));
        const bool seen = !testing::OnServer();
        std::atomic<bool> releaseAsked = false;
        bool endedAfterRelease = false;
        QString failure;
        std::thread store([&] {
            if (!seen) waits.Ready();
            try {
                finish(desk, op);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            endedAfterRelease = releaseAsked;
            waits.Ready();  // a store that never waited must not leave this side waiting
        });
        waits.ready.wait();
        releaseAsked = true;
        const QString released = peer.Ask(QStringLiteral("release"));
        store.join();
        desk.conn.Handle().SetTrace(nullptr);
        QCOMPARE(released, QStringLiteral("released"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(endedAfterRelease, "the store went through while the peer held the lock");
        QCOMPARE(desk.reversi.State(), DataSetState::Browse);
        verifyStored(file, op);
    }

    // A lock that outlasts the wait: a clear "busy" failure, the pending record kept
    // as it was, and the same store goes through once the lock is gone.
    void writeFailsBusyAndRetries_data() { addOpRows(); }
    void writeFailsBusyAndRetries() {
        QFETCH(Op, op);
        testing::Desk desk;
        const testing::TempDatabase& file = desk.file;
        desk.conn.SetBusyTimeout(150);
        desk.OpenAll();
        start(desk, op);
        const DataSetState pendingState = desk.reversi.State();
        const int rows = desk.reversi.RecordCount();
        rel::Peer peer(file.Folder());
        QCOMPARE(peer.Ask(QStringLiteral("hold")), QStringLiteral("held"));
        try {
            finish(desk, op);
            QFAIL("the store went through a held lock");
        } catch (const db::Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("zauzeta")), qPrintable(e.message()));
        }
        QCOMPARE(desk.reversi.State(), pendingState);
        QCOMPARE(desk.reversi.RecordCount(), rows);
        if (op != Op::DeleteLoan) {
            QVERIFY(desk.reversi.Modified());
            QCOMPARE(desk.reversi.FieldByName(QStringLiteral("Datum"))->Text(), QStringLiteral("9.10.2024"));
        }
        QCOMPARE(peer.Ask(QStringLiteral("release")), QStringLiteral("released"));
        QCOMPARE(file.Count(QStringLiteral("Revers")), 3);  // nothing was half stored
        finish(desk, op);
        QCOMPARE(desk.reversi.State(), DataSetState::Browse);
        verifyStored(file, op);
    }

    // What the peer changed or deleted since this program read the row is reported on
    // store, and the peer's value stays; a change of another field merges.
    void peerChangeIsNotOverwritten_data() {
        QTest::addColumn<QString>("peerCommand");
        QTest::addColumn<bool>("deleteHere");
        QTest::addColumn<QString>("field");  // the field this program changes
        QTest::addColumn<QString>("expectError");
        QTest::addColumn<QString>("storedDatum");  // Datum of loan 3 in the file afterwards
        QTest::addColumn<QString>("storedMember");  // "-": the row is gone
        const QString changed = QStringLiteral("set Revers 3 Datum 1.1.2001");
        const QString deleted = QStringLiteral("delete Revers 3");
        QTest::newRow("changed, same field edited") << changed << false << "Datum" << "promenio" << "2001-01-01" << "";
        QTest::newRow("deleted, edited") << deleted << false << "Datum" << "obrisao" << "" << "-";
        QTest::newRow("changed, deleted here") << changed << true << "" << "promenio" << "2001-01-01" << "";
        QTest::newRow("deleted, deleted here") << deleted << true << "" << "obrisao" << "" << "-";
        QTest::newRow("changed, other field edited") << changed << false << "ID_Clana" << "" << "2001-01-01" << "1";
    }
    void peerChangeIsNotOverwritten() {
        QFETCH(QString, peerCommand);
        QFETCH(bool, deleteHere);
        QFETCH(QString, field);
        QFETCH(QString, expectError);
        QFETCH(QString, storedDatum);
        QFETCH(QString, storedMember);
        testing::Desk desk;
        const testing::TempDatabase& file = desk.file;
        desk.OpenAll();
        rel::MoveToLoan(desk, 3);
        rel::Peer peer(file.Folder());
        QCOMPARE(peer.Ask(peerCommand), QStringLiteral("ok"));
        if (!deleteHere) {
            desk.reversi.Edit();
            desk.reversi.FieldByName(field)->SetText(field == QLatin1String("Datum") ? QStringLiteral("2.2.2002")
                                                                                    : QStringLiteral("1"));
        }
        try {
            deleteHere ? desk.reversi.Delete() : desk.reversi.Post();
            QVERIFY2(expectError.isEmpty(), "the store went over the peer's change");
        } catch (const db::ConflictError& e) {
            QVERIFY2(!expectError.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expectError), qPrintable(e.message()));
            // Still pending (or still there) as it was, so the user can decide.
            QCOMPARE(desk.reversi.State(), deleteHere ? DataSetState::Browse : DataSetState::Edit);
            QCOMPARE(desk.reversi.FieldByName(QStringLiteral("ID"))->Text(), QStringLiteral("3"));
        }
        const QString where = QStringLiteral(" FROM Revers WHERE ID = 3");
        QCOMPARE(file.Exec(QStringLiteral("SELECT Datum") + where), storedDatum);
        const bool gone = storedMember == QLatin1String("-");
        QCOMPARE(file.Exec(QStringLiteral("SELECT ID_Clana") + where), gone ? QString() : storedMember);
        QCOMPARE(file.Count(QStringLiteral("Revers")), gone ? 2 : 3);
        // Reopened, the tables show what is stored.
        desk.reversi.Cancel();
        rel::Reopen(desk);
        const int row = desk.reversi.FindRow(0, 3);
        QCOMPARE(row >= 0, !gone);
        if (row >= 0) QCOMPARE(desk.reversi.TextAt(row, 2), QStringLiteral("1.1.2001"));
    }

    // Tables open and idle, even with a record pending, hold no lock: the peer stores
    // at once (no busy wait allowed); a reopen shows what it stored.
    void idleOpenTablesLetPeerStore() {
        testing::Desk desk;
        const testing::TempDatabase& file = desk.file;
        desk.OpenAll();
        rel::MoveToLoan(desk, 1);  // the whole cascade has read: member, two items, a title
        QCOMPARE(desk.stavke.RecordCount(), 2);
        QCOMPARE(desk.naslovi.RecordCount(), 1);
        desk.clanovi.Edit();
        desk.clanovi.FieldByName(QStringLiteral("Adresa"))->SetText(QStringLiteral("pending here"));

        rel::Peer peer(file.Folder());
        QCOMPARE(peer.Ask(QStringLiteral("timeout 0")), QStringLiteral("ok"));
        const QString stored = peer.Ask(QStringLiteral("loan 1 9.9.2024"));
        QVERIFY2(stored.startsWith(QLatin1String("ok ")), qPrintable(stored));
        const QString newId = stored.mid(3);
        QCOMPARE(peer.Ask(QStringLiteral("set Clan 1 Ime Nada")), QStringLiteral("ok"));
        QCOMPARE(peer.Ask(QStringLiteral("hold")), QStringLiteral("held"));
        QCOMPARE(peer.Ask(QStringLiteral("release")), QStringLiteral("released"));

        // A static cursor: nothing of it shows until the tables are reopened.
        QCOMPARE(desk.reversi.RecordCount(), 3);
        desk.clanovi.Cancel();
        QCOMPARE(desk.clanovi.FieldByName(QStringLiteral("Ime"))->Text(), QStringLiteral("Petar"));
        rel::Reopen(desk);
        QCOMPARE(desk.reversi.RecordCount(), 4);
        rel::MoveToLoan(desk, newId.toLongLong());
        QCOMPARE(desk.reversi.FieldByName(QStringLiteral("Datum"))->Text(), QStringLiteral("9.9.2024"));
        QCOMPARE(desk.clanovi.FieldByName(QStringLiteral("Ime"))->Text(), QStringLiteral("Nada"));
        QCOMPARE(desk.stavke.RecordCount(), 0);

        // And this side stores while the peer sits idle with its own reads done.
        QCOMPARE(peer.Ask(QStringLiteral("count Revers")), QStringLiteral("ok 4"));
        desk.conn.SetBusyTimeout(0);
        desk.stavke.Append();
        desk.stavke.FieldByName(QStringLiteral("ID_Naslova"))->SetValue(12);
        desk.stavke.Post();
        QCOMPARE(peer.Ask(QStringLiteral("count Stavke_Reversa")), QStringLiteral("ok 4"));
    }

    // Two desks storing loans, each with an item, at the same time: a store meeting the
    // other's lock waits its turn, and none is lost or stored twice. In rounds (the
    // peer's batch asked for, ours stored while it runs), since two loops storing flat
    // out could starve one another: the engine's wait on a lock is no queue.
    void bothDesksStoreAtOnce() {
        testing::Desk desk;
        desk.conn.SetBusyTimeout(600000);  // a round's stores of the peer at most
        desk.OpenAll();
        rel::Peer peer(desk.file.Folder());
        QCOMPARE(peer.Ask(QStringLiteral("timeout 600000")), QStringLiteral("ok"));
        constexpr int kRounds = 10, kPerRound = 4, kEach = kRounds * kPerRound;
        QStringList ours, theirs;
        for (int round = 0; round < kRounds; ++round) {
            peer.Send(QStringLiteral("loans %1").arg(kPerRound));
            for (int i = 0; i < kPerRound; ++i) try {
                const int n = round * kPerRound + i;
                desk.reversi.Append();
                desk.reversi.FieldByName(QStringLiteral("ID_Clana"))->SetValue(1 + n % 3);
                desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("%1.11.2025").arg(1 + n % 28));
                desk.reversi.Post();
                ours << desk.reversi.FieldByName(QStringLiteral("ID"))->Text();
                desk.stavke.Append();
                desk.stavke.FieldByName(QStringLiteral("ID_Naslova"))->SetValue(12);
                desk.stavke.Post();
            } catch (const db::Error& e) {
                QFAIL(qPrintable(QStringLiteral("store %1 of round %2: %3 (code %4)").arg(i).arg(round).arg(e.message()).arg(e.code())));
            }
            for (QString line = peer.NextLine(); line != QLatin1String("done"); line = peer.NextLine()) {
                QVERIFY2(!line.isEmpty() && line.toLongLong() > 0, qPrintable(QStringLiteral("the peer: ") + line));
                theirs << line;
            }
        }
        QCOMPARE(theirs.size(), kEach);
        QCOMPARE(ours.size(), kEach);
        QCOMPARE(QSet<QString>(ours.cbegin(), ours.cend()).unite(QSet<QString>(theirs.cbegin(), theirs.cend())).size(),
                 2 * kEach);

        QCOMPARE(desk.reversi.RecordCount(), 3 + kEach);  // what this side stored, at once
        rel::Reopen(desk);
        QCOMPARE(desk.reversi.RecordCount(), 3 + 2 * kEach);
        const int id = desk.reversi.FieldByName(QStringLiteral("ID"))->Index();
        for (const QString& loan : std::as_const(theirs) + ours)
            QVERIFY2(desk.reversi.FindRow(id, loan.toLongLong()) >= 0, qPrintable(loan));
        const auto items = [&desk](const QStringList& loans) {
            return desk.file.Exec(QStringLiteral("SELECT count(*) FROM Stavke_Reversa WHERE ID_Reversa IN (%1)")
                                      .arg(loans.join(QLatin1Char(','))));
        };
        QCOMPARE(items(ours), QString::number(kEach));
        QCOMPARE(items(theirs), QString::number(kEach));
        QCOMPARE(desk.file.Count(QStringLiteral("Stavke_Reversa")), 3 + 2 * kEach);
        QCOMPARE(desk.file.Exec(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(SharedFile)
#include "test_rel_shared.moc"
