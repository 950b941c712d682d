// The browser in use: letters of any script typed into the member grid, one key event
// each as a keyboard sends them, are stored and shown unchanged; a store that fails
// under the user's hands (another program's lock or change, a full disk) is shown in
// the standard error display and what was typed stays.

#include "browser/Unit2.h"
#include "controls/DataGrid.h"
#include "database/Connection.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "database/engine/Engine.h"
#include "tests/AwkwardTexts.h"
#include "tests/DeskFixture.h"
#include "tests/ProgramFixture.h"
#include "tests/reliability/RelSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

namespace {

using testing::ClickCell;

// The program's windows on the fixture, the browser shown with its tables open.
struct Program : testing::Program {
    Program() : testing::Program(testing::kDeskRows) {
        Form1->ADOConnection1->SetConnectionString(testing::kConnectionString);
        if (!ShowOpen()) qFatal("the browser did not open its tables");
    }
    QString Member(int column) const { return members->model()->index(0, column).data().toString(); }
    DataGrid* loans = Grid(QStringLiteral("DBGrid1"));
    DataGrid* members = Grid(QStringLiteral("DBGrid2"));
};

// Replaces the text of the member grid's cell with what the user types, or pastes
// (a long text, key by key, would take long).
void retype(DataGrid* grid, int column, const QString& text, bool paste = false) {
    ClickCell(grid, 0, column);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    } else {
        testing::Type(text);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

enum class Fault { PeerLock, PeerChange, DiskFull };

}  // namespace

Q_DECLARE_METATYPE(Fault)

class BrowserInUse : public QObject {
    Q_OBJECT

private slots:
    void typedNameStoredAndShown_data() { testing::AddAwkwardTextRows("name", testing::TextUse::Typed); }
    void typedNameStoredAndShown() {
        QFETCH(QString, name);
        Program p;
        const testing::TempDatabase& file = p.database;
        QCOMPARE(p.Member(1), QStringLiteral("Petar"));
        retype(p.members, 1, name);  // "Ime" of loan 1's member
        ClickCell(p.loans, 1, 0);    // leaving the loan stores its member
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Browse);

        QCOMPARE(file.Exec(QStringLiteral("SELECT hex(Ime) FROM Clan WHERE ID = 1")),
                 QString::fromLatin1(name.toUtf8().toHex().toUpper()));
        ClickCell(p.loans, 0, 0);
        QCOMPARE(p.Member(1), name);
        // And after the database is closed and opened again.
        Program::Click("Button2");
        Program::Click("Button1");
        QCOMPARE(p.Member(1), name);
    }

    void failedStoreShownAndTypingKept_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("another program's lock") << Fault::PeerLock << "Baza podataka je zauzeta";
        QTest::newRow("another program's change") << Fault::PeerChange << "promenio drugi korisnik";
        QTest::newRow("disk full") << Fault::DiskFull << "Disk je pun";
    }
    void failedStoreShownAndTypingKept() {
        QFETCH(Fault, fault);
        QFETCH(QString, expected);
        if (fault == Fault::DiskFull) FILE_ONLY("the file's page limit");
        Program p;
        const testing::TempDatabase& file = p.database;
        rel::Peer peer(file.Folder());
        db::Connection& conn = *Form1->ADOConnection1;
        const QString pages = fault == Fault::DiskFull ? file.Exec(QStringLiteral("PRAGMA page_count")) : QString();
        switch (fault) {
        case Fault::PeerLock:
            conn.SetBusyTimeout(100);
            QCOMPARE(peer.Ask(QStringLiteral("hold")), QStringLiteral("held"));
            break;
        case Fault::PeerChange:
            QCOMPARE(peer.Ask(QStringLiteral("set Clan 1 Adresa Subotica")), QStringLiteral("ok"));
            break;
        case Fault::DiskFull:
            conn.Handle().Exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages).toUtf8().constData());
            break;
        }
        const QString typed = fault == Fault::DiskFull ? QStringLiteral("Kraljevo ").repeated(2000) : QStringLiteral("Kraljevo");
        retype(p.members, 3, typed, fault == Fault::DiskFull);
        {
            testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
            boxes.Expect();
            ClickCell(p.loans, 1, 0);
            QVERIFY_BOXES(boxes);
            QVERIFY2(boxes.Texts().first().contains(expected), qPrintable(boxes.Texts().first()));
        }
        // The program goes on, on the pending member with the typed text.
        QCOMPARE(Form2->tblReversi->RecNo(), 0);
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Edit);
        QCOMPARE(p.Member(3), typed);

        if (fault == Fault::PeerChange) {
            // The other program's address stays; dropping the change and reopening shows it.
            QCOMPARE(file.Exec(QStringLiteral("SELECT Adresa FROM Clan WHERE ID = 1")), QStringLiteral("Subotica"));
            Form2->tblClanovi->Cancel();
            Program::Click("Button2");
            Program::Click("Button1");
            QCOMPARE(p.Member(3), QStringLiteral("Subotica"));
            return;
        }
        if (fault == Fault::PeerLock) QCOMPARE(peer.Ask(QStringLiteral("release")), QStringLiteral("released"));
        if (fault == Fault::DiskFull) conn.Handle().Exec("PRAGMA max_page_count = 1073741823");
        ClickCell(p.loans, 1, 0);
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Browse);
        QCOMPARE(Form2->tblReversi->RecNo(), 1);
        QCOMPARE(file.Exec(QStringLiteral("SELECT Adresa FROM Clan WHERE ID = 1")), typed);
    }
};

QTEST_MAIN(BrowserInUse)
#include "test_rel_gui.moc"
