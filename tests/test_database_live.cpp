// What another desk stores shows on this one while it is idle: rows changed, stored and
// deleted elsewhere in the linked tables, the record being edited kept and marked, the
// current record kept, news taken in with a statement's answer, and an idle desk that
// asks nothing. The other desk is a connection of its own (the fixture's Exec); the
// watch is run through its seam once the news is there (the server's socket readable,
// waited for with a limit; the file looked at at once), or by the event loop.
#include "tests/DeskFixture.h"

#include "controls/DataGridModel.h"

#include "database/ChangeWatch.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"

#include <QtTest>

#include <poll.h>

using db::DataSetState;
using db::OtherChange;
using testing::Desk;
using testing::Recorder;
using testing::Texts;

namespace {

bool onServer(const Desk& d) { return d.file.Server() != nullptr; }

// Waits, with a limit, until the server's notice has come to the desk's socket; the
// file has nothing to wait for.
bool newsArrived(db::Connection& conn) {
    const int fd = conn.Handle().ChangeSocket();
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
}

// The news taken by the watch.
void takeNews(db::Connection& conn) {
    QVERIFY(newsArrived(conn));
    conn.Changes().CheckNow();
}

// Statements run and rows read through the engine's seam.
struct Work : db::engine::Trace {
    int runs = 0, rows = 0;
    QStringList sql;
    void Executed(std::string_view s) override {
        ++runs;
        sql << QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    void RowRead(std::string_view) override { ++rows; }
};

QString text(db::TableDataset& t, const char* field) { return t.FieldByName(QString::fromLatin1(field))->Text(); }

}  // namespace

class TestDatabaseLive : public QObject {
    Q_OBJECT
private slots:
    void othersStoresShowInEveryGrid();
    void editedRecordKeepsTheUsersValues_data();
    void editedRecordKeepsTheUsersValues();
    void currentRecordStaysOrMovesAsADelete();
    void pendingItemHoldsItsItemAndItsLoan();
    void pagedLoansReadOnlyTheRowsChanged();
    void newsDuringAStatementIsNotLost();
    void newConnectionLooksAgainAtEverything();
    void idleDeskAsksNothing();
    void upgradedServerTellsToo();
};

void TestDatabaseLive::othersStoresShowInEveryGrid() {
    Desk d;
    d.OpenAll();
    Recorder loans(&d.dsReversi), items(&d.dsStavke);
    DataGridModel grid;
    grid.SetDataSource(&d.dsReversi);
    QSignalSpy painted(&grid, &QAbstractItemModel::dataChanged);
    QCOMPARE(text(d.reversi, "ID"), QStringLiteral("1"));
    d.file.Exec(QStringLiteral("UPDATE Revers SET Datum = '2024-05-06' WHERE ID = 2; DELETE FROM Revers WHERE ID = 3;"
                               "INSERT INTO Revers (ID, ID_Clana, Datum) VALUES (4, 3, '2024-05-07');"
                               "UPDATE Clan SET Ime = 'Pera' WHERE ID = 1;"
                               "INSERT INTO Stavke_Reversa (ID_Reversa, ID_Naslova) VALUES (1, 12);"
                               "UPDATE Naslov SET Naziv = 'Na Drini' WHERE ID = 10;"));
    takeNews(d.conn);
    QCOMPARE(Texts(d.reversi, "ID"), QStringList({"1", "2", "4"}));
    QCOMPARE(Texts(d.reversi, "Datum"), QStringList({"5.3.2024", "6.5.2024", "7.5.2024"}));
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Pera"));
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList({"10", "11", "12"}));
    QCOMPARE(text(d.naslovi, "Naziv"), QStringLiteral("Na Drini"));
    // The grids hear of it as of rows inserted, removed and changed; nothing moved.
    QVERIFY(loans.events.contains(QStringLiteral("removed:2+1")));
    QVERIFY(loans.events.contains(QStringLiteral("inserted:2+1")));
    QVERIFY(!loans.events.contains(QStringLiteral("moved")));
    QVERIFY(loans.events.contains(QStringLiteral("rows changed:1+1")));
    QVERIFY(items.events.contains(QStringLiteral("inserted:2+1")));
    // The grid draws the row changed again.
    QVERIFY(std::any_of(painted.begin(), painted.end(), [](const QList<QVariant>& a) {
        return a.at(0).toModelIndex().row() <= 1 && a.at(1).toModelIndex().row() >= 1;
    }));
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.data(grid.index(1, 2)).toString(), QStringLiteral("6.5.2024"));
    // Another loan's items, read when it is shown, are those of now.
    d.file.Exec(QStringLiteral("UPDATE Stavke_Reversa SET Datum_Vracanja = '2024-06-01' WHERE ID_Reversa = 2"));
    takeNews(d.conn);
    d.reversi.MoveTo(1);
    QCOMPARE(Texts(d.stavke, "Datum_Vracanja"), QStringList({"1.6.2024"}));
    d.reversi.MoveTo(0);
    d.file.Exec(QStringLiteral("DELETE FROM Stavke_Reversa WHERE ID_Reversa = 1 AND ID_Naslova = 11"));
    takeNews(d.conn);
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList({"10", "12"}));
}

void TestDatabaseLive::editedRecordKeepsTheUsersValues_data() {
    QTest::addColumn<int>("loan");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("message");
    QTest::newRow("changed") << 1 << QStringLiteral("UPDATE Revers SET Datum = '2024-12-12' WHERE ID = 1")
                             << int(OtherChange::Changed) << QStringLiteral("promenio drugi korisnik");
    QTest::newRow("deleted") << 3 << QStringLiteral("DELETE FROM Revers WHERE ID = 3") << int(OtherChange::Deleted)
                             << QStringLiteral("obrisao drugi korisnik");
}

void TestDatabaseLive::editedRecordKeepsTheUsersValues() {
    QFETCH(int, loan);
    QFETCH(QString, other);
    QFETCH(int, mark);
    QFETCH(QString, message);
    Desk d;
    d.OpenAll();
    DataGridModel grid;
    grid.SetDataSource(&d.dsReversi);
    d.reversi.MoveTo(loan - 1);
    d.reversi.Edit();
    d.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("1.1.2025"));
    d.file.Exec(other);
    takeNews(d.conn);
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    QCOMPARE(text(d.reversi, "ID"), QString::number(loan));
    QCOMPARE(text(d.reversi, "Datum"), QStringLiteral("1.1.2025"));
    QCOMPARE(int(d.reversi.ChangedElsewhere(d.reversi.RecNo())), mark);
    QCOMPARE(d.reversi.ChangedElsewhere(d.reversi.RecNo() == 0 ? 1 : 0), OtherChange::None);
    // The grid's indicator marks it, its tooltip says what happened.
    QCOMPARE(grid.headerData(d.reversi.RecNo(), Qt::Vertical).toString(), QStringLiteral("!"));
    QVERIFY(grid.headerData(d.reversi.RecNo(), Qt::Vertical, Qt::ToolTipRole).toString().contains(message));
    // The store's guard decides, and the user's values stay.
    try {
        d.reversi.Post();
        QFAIL("the other desk's change was overwritten");
    } catch (const db::ConflictError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    QCOMPARE(text(d.reversi, "Datum"), QStringLiteral("1.1.2025"));
    // Given up, the record shows what the other desk did.
    d.reversi.Cancel();
    QCOMPARE(d.reversi.ChangedElsewhere(d.reversi.RecNo()), OtherChange::None);
    QCOMPARE(grid.headerData(d.reversi.RecNo(), Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    if (OtherChange(mark) == OtherChange::Changed) {
        QCOMPARE(text(d.reversi, "Datum"), QStringLiteral("12.12.2024"));
    } else {
        QCOMPARE(Texts(d.reversi, "ID"), QStringList({"1", "2"}));
        QCOMPARE(text(d.reversi, "ID"), QStringLiteral("2"));
    }
    QCOMPARE(d.file.Column(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 1")),
             QStringList{OtherChange(mark) == OtherChange::Changed ? "2024-12-12" : "2024-03-05"});
}

void TestDatabaseLive::currentRecordStaysOrMovesAsADelete() {
    Desk d;
    d.OpenAll();
    d.reversi.MoveTo(1);
    Recorder loans(&d.dsReversi);
    d.file.Exec(QStringLiteral("DELETE FROM Stavke_Reversa WHERE ID_Reversa = 1; DELETE FROM Revers WHERE ID = 1;"
                               "INSERT INTO Revers (ID, ID_Clana) VALUES (5, 1)"));
    takeNews(d.conn);
    QCOMPARE(Texts(d.reversi, "ID"), QStringList({"2", "3", "5"}));
    QCOMPARE(text(d.reversi, "ID"), QStringLiteral("2"));
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Ana"));
    QVERIFY(!loans.events.contains(QStringLiteral("moved")));
    // The current loan deleted elsewhere goes; the next one is current, as after a
    // Delete, and its member and items follow.
    d.file.Exec(QStringLiteral("DELETE FROM Stavke_Reversa WHERE ID_Reversa = 2; DELETE FROM Revers WHERE ID = 2"));
    takeNews(d.conn);
    QCOMPARE(Texts(d.reversi, "ID"), QStringList({"3", "5"}));
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(text(d.reversi, "ID"), QStringLiteral("3"));
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.clanovi.RecordCount(), 0);
    QVERIFY(loans.events.contains(QStringLiteral("moved")));
    // The last one deleted: the one before it is current.
    d.reversi.MoveTo(1);
    d.file.Exec(QStringLiteral("DELETE FROM Revers WHERE ID = 5"));
    takeNews(d.conn);
    QCOMPARE(text(d.reversi, "ID"), QStringLiteral("3"));
    QCOMPARE(d.reversi.RecordCount(), 1);
}

// An item being edited keeps the user's values and is marked; its loan, changed
// elsewhere meanwhile, is held too (its items would be read again under the pending
// one), and shows the other desk's values once the item is given up.
void TestDatabaseLive::pendingItemHoldsItsItemAndItsLoan() {
    Desk d;
    d.OpenAll();
    DataGridModel items;
    items.SetDataSource(&d.dsStavke);
    d.stavke.Edit();
    d.stavke.FieldByName(QStringLiteral("Datum_Vracanja"))->SetText(QStringLiteral("3.3.2025"));
    d.file.Exec(QStringLiteral("UPDATE Stavke_Reversa SET Datum_Vracanja = '2024-09-09' WHERE ID_Reversa = 1 AND ID_Naslova = 10;"
                               "UPDATE Revers SET Datum = '2024-08-08' WHERE ID = 1"));
    takeNews(d.conn);
    QCOMPARE(d.stavke.State(), DataSetState::Edit);
    QCOMPARE(text(d.stavke, "Datum_Vracanja"), QStringLiteral("3.3.2025"));
    QCOMPARE(d.stavke.ChangedElsewhere(0), OtherChange::Changed);
    QCOMPARE(items.headerData(0, Qt::Vertical).toString(), QStringLiteral("!"));
    QCOMPARE(text(d.reversi, "Datum"), QStringLiteral("5.3.2024"));
    QCOMPARE(d.reversi.ChangedElsewhere(0), OtherChange::Changed);
    d.stavke.Cancel();
    QCOMPARE(text(d.stavke, "Datum_Vracanja"), QStringLiteral("9.9.2024"));
    d.conn.Changes().CheckNow();
    QCOMPARE(text(d.reversi, "Datum"), QStringLiteral("8.8.2024"));
    QCOMPARE(d.reversi.ChangedElsewhere(0), OtherChange::None);
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList({"10", "11"}));
}

// A paged loans table: the rows another desk changed are read by key, one statement,
// and a loan stored elsewhere goes into the page read where its key puts it, or waits
// for its unread run.
void TestDatabaseLive::pagedLoansReadOnlyTheRowsChanged() {
    Desk d(QStringLiteral("INSERT INTO Clan (ID, Ime) VALUES (1, 'Petar');"
                          "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 40) "
                          "INSERT INTO Revers (ID, ID_Clana) SELECT 2 * i, 1 FROM s;"));
    d.reversi.SetPageSize(4);
    d.reversi.SetFirstPageSize(4);
    d.reversi.Open();
    d.reversi.ReadRows(0, 3);
    QCOMPARE(Texts(d.reversi, "ID").mid(0, 4), QStringList({"2", "4", "6", "8"}));
    QVERIFY(d.reversi.RowUnread(4));
    Work work;
    d.conn.Handle().SetTrace(&work);
    d.file.Exec(QStringLiteral("UPDATE Revers SET Datum = '2024-01-02' WHERE ID IN (4, 50, 60);"
                               "INSERT INTO Revers (ID, ID_Clana) VALUES (5, 1), (41, 1)"));
    takeNews(d.conn);
    d.conn.Handle().SetTrace(nullptr);
    QCOMPARE(Texts(d.reversi, "ID").mid(0, 5), QStringList({"2", "4", "5", "6", "8"}));
    QCOMPARE(text(d.reversi, "ID"), QStringLiteral("2"));
    QCOMPARE(d.reversi.TextAt(1, d.reversi.FieldByName(QStringLiteral("Datum"))->Index()), QStringLiteral("2.1.2024"));
    // One statement: on the server the rows named on the page read (4 and 5; 41, 50 and
    // 60 wait for their run), on the file (which says only that something changed) the
    // run of rows shown, 2 to 8, with 5 among them.
    QCOMPARE(work.runs, 1);
    QCOMPARE(work.rows, onServer(d) ? 2 : 5);
    // 41 waits in its run, and shows when that is read.
    d.reversi.ReadRows(0, d.reversi.RecordCount() - 1);
    QStringList all = Texts(d.reversi, "ID");
    all.removeAll(QString());  // a run grown by it, unread yet
    QCOMPARE(all.size(), 42);
    QCOMPARE(all.mid(19, 4), QStringList({"38", "40", "41", "42"}));
}

void TestDatabaseLive::newsDuringAStatementIsNotLost() {
    Desk d;
    if (!onServer(d)) QSKIP("the file is looked at on a timer, never told");
    d.OpenAll();
    d.file.Exec(QStringLiteral("UPDATE Clan SET Ime = 'Pera' WHERE ID = 1"));
    QVERIFY(newsArrived(d.conn));
    // A statement of the desk's own takes the notice in with its answer, and the socket
    // says nothing more.
    const auto st = d.conn.Handle().Prepare("SELECT 1");
    QVERIFY(st->Step());
    st->Reset();
    pollfd p{d.conn.Handle().ChangeSocket(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 0), 0);
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Petar"));
    // The event loop's next turn takes it.
    QCoreApplication::processEvents();
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Pera"));
}

// What was stored while the desk had no connection (its server process ended) is not
// told: the new connection has the desk read again what it shows.
void TestDatabaseLive::newConnectionLooksAgainAtEverything() {
    Desk d;
    if (!onServer(d)) QSKIP("a file is not connected to");
    d.OpenAll();
    const auto pid = d.conn.Handle().Prepare("SELECT pg_backend_pid()");
    QVERIFY(pid->Step());
    const QString backend = QString::number(pid->Column(0).i);
    pid->Reset();
    d.file.Exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(backend));
    d.file.Exec(QStringLiteral("UPDATE Clan SET Ime = 'Pera' WHERE ID = 1"));
    // The desk's next read connects again.
    QVERIFY(pid->Step());
    QVERIFY(QString::number(pid->Column(0).i) != backend);
    pid->Reset();
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Petar"));
    QCoreApplication::processEvents();
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Pera"));
    // And it listens again.
    d.file.Exec(QStringLiteral("UPDATE Clan SET Ime = 'Petar' WHERE ID = 1"));
    takeNews(d.conn);
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Petar"));
}

void TestDatabaseLive::idleDeskAsksNothing() {
    Desk d;
    d.OpenAll();
    Work work;
    d.conn.Handle().SetTrace(&work);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        d.conn.Changes().CheckNow();
    }
    // The desk's own store is in its rows already: nothing is read again for it.
    d.reversi.Edit();
    d.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("2.2.2024"));
    d.reversi.Post();
    work.runs = 0;
    work.sql.clear();
    if (onServer(d)) {
        pollfd p{d.conn.Handle().ChangeSocket(), POLLIN, 0};
        ::poll(&p, 1, 0);
    }
    QCoreApplication::processEvents();
    d.conn.Changes().CheckNow();
    d.conn.Handle().SetTrace(nullptr);
    QVERIFY2(work.runs == 0, qPrintable(work.sql.join(QLatin1Char('\n'))));
}

// A server made before the notices gets them from the upgrade, as a new one from init.
void TestDatabaseLive::upgradedServerTellsToo() {
    Desk d;
    if (!onServer(d)) QSKIP("the file's data version needs nothing of the file");
    d.file.Exec(QStringLiteral("DROP FUNCTION \"Projekat_Promena\"() CASCADE"));
    d.conn.Open();
    QVERIFY(db::desk::Missing(d.conn.Handle()).contains(QStringLiteral("Projekat_Promena na serveru")));
    db::desk::Upgrade(d.conn.Handle());
    QVERIFY(db::desk::Upgraded(d.conn.Handle()));
    d.OpenAll();
    d.file.Exec(QStringLiteral("UPDATE Clan SET Ime = 'Pera' WHERE ID = 1"));
    takeNews(d.conn);
    QCOMPARE(text(d.clanovi, "Ime"), QStringLiteral("Pera"));
}

QTEST_GUILESS_MAIN(TestDatabaseLive)
#include "test_database_live.moc"
