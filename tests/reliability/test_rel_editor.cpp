// The loan editor's Ok when the file or the server fails under it: the editor's own
// message says what went wrong, the editor stays open on the loan as typed, and once the
// fault is gone the same Ok stores it.

#include "browser/Unit2.h"
#include "controls/DataEdit.h"
#include "controls/DataGrid.h"
#include "controls/LookupComboBox.h"
#include "database/Connection.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "tests/DeskFixture.h"
#include "tests/ProgramFixture.h"
#include "tests/ServerSupport.h"
#include "tests/reliability/RelSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

using testing::Child;

void Click(QWidget* window, const char* button) { testing::Click(Child<QPushButton>(window, button)); }

// The program on the fixture, with the connection string the desk tests use.
struct Program : testing::Program {
    // The base fixture is built first, because Form1 is used here. The string is replaced before
    // ShowOpen runs.
    Program() : testing::Program(testing::kDeskRows) {
        Form1->ADOConnection1->SetConnectionString(testing::kConnectionString);
    }
};

// The order is a contract: okFailsThenStores uses int(fault) as the index into its make and remove
// arrays, so Removed, which is 1, picks the two renames. A new fault needs an entry at the same
// position in both.
enum class Fault { PeerLock, Removed, Emptied, ServerStopped };

}  // namespace

// Lets QFETCH and addColumn carry a Fault in a QVariant. It has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class EditorOnFaults : public QObject {
    Q_OBJECT

private slots:
    // The expected text is only a fragment, looked for after the fixed opening of the editor's
    // message.
    void okFailsThenStores_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("another program's lock") << Fault::PeerLock << "Baza podataka je zauzeta";
        QTest::newRow("file removed") << Fault::Removed << "je uklonjena ili preimenovana dok je bila otvorena";
        QTest::newRow("file emptied") << Fault::Emptied << "je ispražnjena dok je bila otvorena";
        QTest::newRow("server stopped") << Fault::ServerStopped << "Veza sa serverom baze podataka je prekinuta";
    }
    void okFailsThenStores() {
        QFETCH(Fault, fault);
        QFETCH(QString, expected);
        if (fault == Fault::Removed || fault == Fault::Emptied) FILE_ONLY("the file itself taken away");
        if (fault == Fault::ServerStopped && !testing::OnServer()) QSKIP("on the server only: the server stopped");
        // A server of its own to stop, with the desk's database on it.
        std::unique_ptr<testing::OwnServer> ownServer;
        // Destruction runs in reverse order: p goes first, then this database, and the server it
        // lives on last.
        std::unique_ptr<testing::ServerDatabase> own;
        if (fault == Fault::ServerStopped) {
            ownServer = std::make_unique<testing::OwnServer>();
            own = std::make_unique<testing::ServerDatabase>(testing::kDeskRows, true, ownServer->ConnInfo());
        }
        Program p;
        if (own) qputenv("PROJEKAT_SERVER", own->ConnInfo().toUtf8());
        const testing::TempDatabase& file = p.database;
        // The checks must read the database the program stored into: the test's own server when
        // there is one, else the fixture's file.
        const auto inDatabase = [&](const QString& sql) { return own ? own->Exec(sql) : file.Exec(sql); };
        // The peer keeps its lock until the message has been checked, so waiting longer could not
        // help; a short timeout just makes Ok fail soon.
        Form1->ADOConnection1->SetBusyTimeout(100);
        QVERIFY(p.ShowOpen());
        std::optional<rel::Peer> peer;
        if (fault == Fault::PeerLock) peer.emplace(file.Folder());
        const QString path = file.FilePath(), aside = path + QStringLiteral(".aside");
        QByteArray saved;
        // The lambdas capture by reference, and peer and ownServer stay empty in the rows that
        // don't use them, so only the entry of the current fault may be called.
        const std::function<void()> make[] = {
            [&] { QCOMPARE(peer->Ask(QStringLiteral("hold")), QStringLiteral("held")); },
            [&] { QVERIFY(QFile::rename(path, aside)); },
            [&] {
                // Emptied in place rather than replaced, so the program's open handle sees the
                // same file shrink to zero bytes.
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                saved = f.readAll();
                QVERIFY(f.resize(0));
            },
            [&] { ownServer->Kill(); },
        };
        const std::function<void()> remove[] = {
            [&] { QCOMPARE(peer->Ask(QStringLiteral("release")), QStringLiteral("released")); },
            [&] { QVERIFY(QFile::rename(aside, path)); },
            [&] {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QCOMPARE(f.write(saved), saved.size());
            },
            [&] { ownServer->Restart(); },
        };

        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        bool stored = false;
        // Has to be set up before the click on "Button3": that click returns only when the modal
        // editor closes, so all of this runs inside it.
        const testing::WhenShown editor(Form3, [&] {
            // A failing QVERIFY or QCOMPARE returns from the function it stands in. The inner
            // lambda confines that return, so the line after it still closes the editor; otherwise
            // the modal click would never return.
            if (QTest::qWaitForWindowActive(Form3)) [&] {
                    auto* lookup = Child<LookupComboBox>(Form3, "DBLookupComboBox1");
                    lookup->setFocus();
                    QTest::keyClick(lookup, Qt::Key_Down);
                    auto* datum = Child<DataEdit>(Form3, "Datum");
                    datum->setFocus();
                    datum->selectAll();
                    QTest::keyClicks(datum, QStringLiteral("1.2.2025"));
                    // Made only once the fields are filled, so that Ok is the first step to meet
                    // the fault.
                    make[int(fault)]();
                    Click(Form3, "BitBtn2");  // "Ok"
                    QVERIFY_BOXES(boxes);
                    const QString text = boxes.Texts().first();
                    QVERIFY2(text.startsWith(QLatin1String("Greska prilikom slanja zapisa u bazu podataka. Poruka sistema: ")) && text.contains(expected), qPrintable(text));
                    QVERIFY(Form3->isVisible());
                    // The new record is still pending, so the second Ok posts this same loan.
                    QCOMPARE(Form2->tblReversi->State(), db::DataSetState::Insert);
                    QCOMPARE(datum->text(), QStringLiteral("1.2.2025"));
                    remove[int(fault)]();
                    Click(Form3, "BitBtn2");
                    // Stays false when a check above left the lambda early, which the test reports
                    // after the editor has closed.
                    stored = !Form3->isVisible();
                }();
            // The qualified call goes straight to QDialog, past any override in the form.
            if (Form3->isVisible()) Form3->QDialog::done(TForm3::mrNone);
        });
        Click(Form2, "Button3");  // "Novi revers": the editor, modal
        QVERIFY(editor.Ran());
        QVERIFY(stored);
        QVERIFY_BOXES(boxes);
        // One message in all: the second Ok showed none.
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(Form2->tblReversi->State(), db::DataSetState::Browse);
        const QString id = Form2->tblReversi->FieldByName(QStringLiteral("ID"))->Text();
        // Typed as day.month.year, stored as year-month-day: 1.2.2025 becomes 2025-02-01.
        QCOMPARE(inDatabase(QStringLiteral("SELECT Datum FROM Revers WHERE ID = ") + id), QStringLiteral("2025-02-01"));
        QCOMPARE(inDatabase(QStringLiteral("SELECT count(*) FROM Revers WHERE ID_Clana IS NOT NULL AND ID = ") + id), QStringLiteral("1"));
        // Stored once: the failed Ok left no loan behind.
        QCOMPARE(inDatabase(QStringLiteral("SELECT count(*) FROM Revers")), QStringLiteral("4"));
        QCOMPARE(inDatabase(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // With the browser's four tables and the editor's member list open, the program
    // holds no lock: another program stores at once, without waiting at all.
    void openEditorHoldsNoLock() {
        Program p;
        const testing::TempDatabase& file = p.database;
        QVERIFY(p.ShowOpen());
        rel::Peer peer(file.Folder());
        // With no busy timeout, a lock held by the program would turn the peer's answer into an
        // error at once instead of being waited out.
        QCOMPARE(peer.Ask(QStringLiteral("timeout 0")), QStringLiteral("ok"));
        QStringList answers;
        const testing::WhenShown editor(Form3, [&] {
            if (QTest::qWaitForWindowActive(Form3)) {
                // One write goes to the loans and one to the members. The answers are only
                // collected here and checked after the editor has closed, so a failed check can't
                // leave it open.
                answers << peer.Ask(QStringLiteral("loan 2 5.5.2025")) << peer.Ask(QStringLiteral("set Clan 2 Adresa Nis"));
                Click(Form3, "BitBtn1");  // "Cancel"
            }
            if (Form3->isVisible()) Form3->QDialog::done(TForm3::mrNone);
        });
        auto* loans = Child<DataGrid>(Form2, "DBGrid1");
        // Double-clicking the first loan opens the editor, and the call returns once it is closed.
        QTest::mouseDClick(loans->viewport(), Qt::LeftButton, {}, loans->visualRect(loans->model()->index(0, 0)).center());
        // Also fails when the editor never became active, since the list is then empty.
        QCOMPARE(answers.size(), 2);
        QVERIFY2(answers[0].startsWith(QLatin1String("ok ")), qPrintable(answers[0]));
        QCOMPARE(answers[1], QStringLiteral("ok"));
        // The fixture's three loans and the peer's one; the cancelled editor added none.
        QCOMPARE(file.Count(QStringLiteral("Revers")), 4);
    }
};

QTEST_MAIN(EditorOnFaults)
#include "test_rel_editor.moc"
