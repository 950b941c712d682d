// The loan editor over the browser's loans: its window, its closing paths and the
// flows of issuing and changing a loan, driven through its real controls.
#include "browser/Unit2.h"
#include "controls/Clock.h"
#include "controls/DataEdit.h"
#include "controls/DataLabel.h"
#include "controls/KeyedListModel.h"
#include "controls/LookupComboBox.h"
#include "controls/Messages.h"
#include "controls/Placement.h"
#include "controls/TCCalendar.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "tests/ProgramFixture.h"
#include "tests/TestSupport.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

using db::DataSetState;

namespace {

const char* const kRows = R"(
PRAGMA foreign_keys = OFF;  -- a loan naming a member who is not there, as other programs leave it
INSERT INTO "Clan" VALUES (1, 'Ana', 'Antic', 'A 1'), (2, 'Boris', 'Bojic', 'B 2'), (3, 'Vera', 'Vukic', 'V 3');
INSERT INTO "Naslov" VALUES (7, 'Na Drini cuprija', 'Ivo Andric', 'N-7');
INSERT INTO "Revers" VALUES (10, 2, '2026-03-04'), (11, 1, '2026-03-05'), (12, 99, '2026-03-06');
-- Every stored change of a loan leaves a row here, so a test sees that nothing was written.
CREATE TABLE "Izmene" ("ID_Reversa" INTEGER);
CREATE TRIGGER "Revers_izmena" AFTER UPDATE ON "Revers" BEGIN INSERT INTO "Izmene" VALUES (NEW."ID"); END;
)";

// The same desk where the database takes no loan without a date.
const char* const kDateRequired = R"(
PRAGMA foreign_keys = OFF;
DROP TABLE "Revers";
CREATE TABLE "Revers" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "ID_Clana" INTEGER REFERENCES "Clan"("ID"), "Datum" DATE NOT NULL);
INSERT INTO "Clan" VALUES (1, 'Ana', 'Antic', 'A 1'), (2, 'Boris', 'Bojic', 'B 2'), (3, 'Vera', 'Vukic', 'V 3');
INSERT INTO "Revers" VALUES (10, 2, '2026-03-04');
)";

// The day the calendar starts on: a Wednesday, the 18th, so that a week up or down
// stays in the month.
const QDate kToday(2026, 3, 18);

// What the editor's message says before the reason the store failed.
// The close check's message, written out: a changed text must fail here.
const QString kPrefix = QStringLiteral("Greska prilikom slanja zapisa u bazu podataka. Poruka sistema: ");

using testing::Click;

template <class T>
T* Child(const char* name) {
    return testing::Child<T>(Form3, name);
}

QPushButton* Ok() { return Child<QPushButton>("BitBtn2"); }
QPushButton* CancelButton() { return Child<QPushButton>("BitBtn1"); }
LookupComboBox* Lookup() { return Child<LookupComboBox>("DBLookupComboBox1"); }
DataEdit* Datum() { return Child<DataEdit>("Datum"); }

// The program's windows over a fresh database holding the rows above.
struct Program : testing::Program {
    explicit Program(const char* rows = kRows) : testing::Program(rows) {}
};

// Shows the editor modally (by `show`, default exec()) and runs steps on it once it is
// active. The steps close it; should a failed check end them early, it is closed here
// so that the test goes on. Returns the editor's modal result, -1 when it never opened.
int RunEditor(const std::function<void()>& steps, const std::function<int()>& show = [] { return Form3->exec(); }) {
    const testing::WhenShown shown(Form3, [steps] {
        Form3->activateWindow();
        if (QTest::qWaitForWindowActive(Form3)) steps();
        if (Form3->isVisible()) Form3->QDialog::done(TForm3::mrNone);
    });
    const int result = show();
    if (shown.Ran()) return result;
    qWarning("the editor did not open");
    return -1;
}

// What a user does: keys on the focused control, a click on a button.
void ChooseNextMember() {
    Lookup()->setFocus();
    QTest::keyClick(Lookup(), Qt::Key_Down);
}
void TypeDate(const QString& text) {
    Datum()->setFocus();
    Datum()->selectAll();
    QTest::keyClicks(Datum(), text);
}

// Fails the next taking of the controls' text into the loan with a throw of something
// that is no standard exception.
struct FailsOnce : db::DataLink {
    bool armed;
    FailsOnce(db::DataSource* source, bool arm) : armed(arm) { SetDataSource(source); }
    void UpdateData() override {
        if (!armed) return;
        armed = false;
        throw 42;
    }
};

QTableView* BrowserGrid(const char* name) { return Program::Find<QTableView>(name); }
// What a grid of the browser shows in a cell.
QString Cell(const char* grid, int row, int column) {
    return BrowserGrid(grid)->model()->index(row, column).data().toString();
}
// Opens the editor by a double-click on a row of the loans grid (on its empty area
// when there is no such row); returns the editor's modal result.
int DoubleClickLoan(int row) {
    QTableView* grid = BrowserGrid("DBGrid1");
    const QModelIndex cell = grid->model()->index(row, 0);
    const QPoint at = cell.isValid() ? grid->visualRect(cell).center() : QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 2);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    return Form3->result();
}

}  // namespace

class EditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::SetToday(kToday); }

    // A window opens where it was designed when the screen holds it there; else it is
    // moved just onto the screen (an 800x600 screen, a scale factor of 2), the top left
    // of one larger than the screen at the screen's own.
    void windowsOpenOnTheScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("at");
        const QRect editor(881, 141, 569, 430), browser(264, 173, 837, 573);
        QTest::newRow("editor, a screen that holds it") << editor << QRect(0, 0, 1920, 1080) << editor.topLeft();
        QTest::newRow("browser, a screen that holds it") << browser << QRect(0, 0, 1280, 1024) << browser.topLeft();
        QTest::newRow("editor, 800x600") << editor << QRect(0, 0, 800, 600) << QPoint(231, 141);
        QTest::newRow("browser, 800x600") << browser << QRect(0, 0, 800, 600) << QPoint(0, 27);
        QTest::newRow("editor, 1024x768 at scale 2") << editor << QRect(0, 0, 512, 384) << QPoint(0, 0);
        QTest::newRow("a screen beside the first") << editor << QRect(1920, 0, 1280, 1024) << QPoint(1920, 141);
        QTest::newRow("above and left of the screen") << QRect(-50, -20, 300, 200) << QRect(0, 0, 800, 600) << QPoint(0, 0);
    }
    void windowsOpenOnTheScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, screen);
        QFETCH(QPoint, at);
        QCOMPARE(ui::OnScreen(frame, screen), at);
    }

    // On the test screen (800x800) the editor's designed place is off it: shown, it is
    // wholly on it, and its buttons can be reached.
    void editorShownOnASmallScreenIsOnIt() {
        Program p;
        QVERIFY(Form2->screen()->availableGeometry().width() < 881 + Form3->width());
        QStringList seen;
        const testing::WhenShown shown(Form3, [&] {
            seen << QString::number(Form3->screen()->availableGeometry().contains(Form3->frameGeometry()));
            Form3->reject();
        });
        Form3->exec();
        QCOMPARE(seen, QStringList{"1"});
    }

    void windowLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Label1") << "Label1" << QRect(56, 40, 11, 13);
        QTest::newRow("DBText1") << "DBText1" << QRect(80, 40, 65, 17);
        QTest::newRow("Label2") << "Label2" << QRect(32, 72, 41, 13);
        QTest::newRow("DBLookupComboBox1") << "DBLookupComboBox1" << QRect(80, 64, 257, 21);
        QTest::newRow("Kalendar") << "Kalendar" << QRect(80, 104, 320, 120);
        QTest::newRow("Datum") << "Datum" << QRect(80, 240, 121, 21);
        QTest::newRow("Button1") << "Button1" << QRect(80, 296, 75, 25);
        QTest::newRow("BitBtn2") << "BitBtn2" << QRect(170, 333, 75, 25);
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(266, 333, 75, 25);
    }
    void windowLayout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        Program p;
        QCOMPARE(Form3->windowTitle(), QStringLiteral("Izmena"));
        QCOMPARE(Form3->pos(), QPoint(881, 141));
        QCOMPARE(Form3->size(), QSize(561, 403));
        QCOMPARE(Form3->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(Form3->font().pointSize(), 8);
        QWidget* w = Form3->findChild<QWidget*>(name);
        QVERIFY(w);
        if (qobject_cast<QLabel*>(w) && w->metaObject() == &QLabel::staticMetaObject) {
            // Captions keep their place and grow to their text, never below the design.
            QCOMPARE(w->pos(), geometry.topLeft());
            QVERIFY(w->width() >= geometry.width() && w->height() >= geometry.height());
        } else {
            QCOMPARE(w->geometry(), geometry);
        }
        QCOMPARE(Form3->clanovi->objectName(), QStringLiteral("tblClanovi"));
        QCOMPARE(Lookup()->model(), Form3->clanovi);
    }

    void tabOrderStartsOnCancel() {
        Program p;
        p.OpenTables();  // closed, the data controls are disabled and out of the chain
        QStringList order;
        RunEditor([&] {
            QWidget* w = QApplication::focusWidget();
            for (int i = 0; i < 6 && w; ++i) {
                order << w->objectName();
                QTest::keyClick(w, Qt::Key_Tab);
                w = QApplication::focusWidget();
            }
            QVERIFY(!Ok()->isDefault());
            Click(CancelButton());
        });
        QCOMPARE(order, QStringList({"BitBtn1", "BitBtn2", "DBLookupComboBox1", "Kalendar", "Datum", "Button1"}));
    }

    // Enter presses only the focused button, Esc closes nothing.
    void keysThatDoNotClose_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::newRow("Esc on Cancel") << "BitBtn1" << int(Qt::Key_Escape);
        QTest::newRow("Esc in the date box") << "Datum" << int(Qt::Key_Escape);
        QTest::newRow("Enter in the date box") << "Datum" << int(Qt::Key_Return);
        QTest::newRow("Enter in the drop-down") << "DBLookupComboBox1" << int(Qt::Key_Return);
        QTest::newRow("Enter in the calendar") << "Kalendar" << int(Qt::Key_Enter);
    }
    void keysThatDoNotClose() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        Program p;
        p.OpenTables();
        bool stayed = false;
        RunEditor([&] {
            QWidget* w = Form3->findChild<QWidget*>(focus);
            w->setFocus();
            if (!qobject_cast<QPushButton*>(w)) QVERIFY(!Ok()->isDefault() && !CancelButton()->isDefault());
            QTest::keyClick(w, Qt::Key(key));
            stayed = Form3->isVisible();
            Click(CancelButton());
        });
        QVERIFY(stayed);
    }

    void enterRightAfterOpeningPressesCancel() {
        Program p;
        p.OpenTables();
        p.Loans()->Append();
        const int result = RunEditor([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
        QCOMPARE(result, TForm3::mrCancel);
        QCOMPARE(p.Loans()->State(), DataSetState::Browse);
        QCOMPARE(p.Loans()->RecordCount(), 3);
    }

    // A clerk without a mouse: Tab along the tab order, Down in the drop-down, an arrow
    // in the calendar, Space on "Button1", Enter on Ok, which stores.
    void keyboardOnlyChangeOfALoan() {
        Program p;
        p.OpenTables();
        QDate chosen;
        const int result = RunEditor([&] {
            const auto key = [](Qt::Key k, int times = 1) {
                for (int i = 0; i < times; ++i) QTest::keyClick(QApplication::focusWidget(), k);
            };
            key(Qt::Key_Tab, 2);  // Cancel, Ok, the drop-down
            key(Qt::Key_Down);
            key(Qt::Key_Tab);
            auto* calendar = Child<TCCalendar>("Kalendar");
            QCOMPARE(QApplication::focusWidget(), calendar);
            QCOMPARE(calendar->CalendarDate(), kToday);
            key(Qt::Key_Up);
            chosen = calendar->CalendarDate();
            key(Qt::Key_Tab, 2);  // the date box, Button1
            key(Qt::Key_Space);
            key(Qt::Key_Tab, 2);  // Cancel, Ok
            QCOMPARE(QApplication::focusWidget(), Ok());
            key(Qt::Key_Return);
        });
        QCOMPARE(result, TForm3::mrOk);
        QCOMPARE(p.Loans()->State(), DataSetState::Browse);
        QCOMPARE(chosen, QDate(2026, 3, 11));
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Clana || ' ' || Datum FROM Revers WHERE ID = 10")),
                 QStringLiteral("3 2026-03-11"));
    }

    // A member's number typed on the closed drop-down chooses that member, the list
    // finding it in the database.
    void typedMemberNumberIsStored() {
        Program p;
        p.OpenTables();
        const int result = RunEditor([&] {
            Lookup()->setFocus();
            QTest::keyClick(Lookup(), '3');
            QCOMPARE(Lookup()->currentText(), QStringLiteral("3"));
            Click(Ok());
        });
        QCOMPARE(result, TForm3::mrOk);
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Clana FROM Revers WHERE ID = 10")), QStringLiteral("3"));
    }

    // change: "" none, "member" the next member chosen by key, "bad date" a date text
    // the field cannot take, "visit" the focus taken by Tab through every control and
    // back to Ok. A refused Ok is followed by Cancel.
    void closingPaths_data() {
        QTest::addColumn<bool>("newLoan");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("member");  // of the current loan afterwards, "*" any
        QTest::addColumn<QString>("stored");  // ID_Clana of loan 10 in the file afterwards
        QTest::addColumn<int>("loans");       // in the file afterwards
        const int browse = int(DataSetState::Browse), edit = int(DataSetState::Edit), insert = int(DataSetState::Insert);
        QTest::newRow("Ok, modified: stored") << false << "member" << "Ok" << 1 << false << browse << 3 << "3" << "3" << 3;
        QTest::newRow("Ok, modified, refused") << false << "bad date" << "Ok" << 2 << true << browse << 3 << "2" << "2" << 3;
        QTest::newRow("Ok, unmodified") << false << "" << "Ok" << 1 << false << browse << 3 << "2" << "2" << 3;
        QTest::newRow("Ok after tabbing through every control: unmodified") << false << "visit" << "Ok" << 1 << false << browse << 3 << "2" << "2" << 3;
        QTest::newRow("Ok, new loan unmodified: stays pending") << true << "" << "Ok" << 1 << false << insert << 4 << "" << "2" << 3;
        QTest::newRow("Ok, new loan with a member only: stored") << true << "member" << "Ok" << 1 << false << browse << 4 << "1" << "2" << 4;
        QTest::newRow("Cancel: change dropped") << false << "member" << "Cancel" << 2 << false << browse << 3 << "2" << "2" << 3;
        QTest::newRow("Cancel: new loan disappears") << true << "member" << "Cancel" << 2 << false << browse << 3 << "*" << "2" << 3;
        QTest::newRow("close box: stays pending") << false << "member" << "close" << 2 << false << edit << 3 << "3" << "2" << 3;
    }
    void closingPaths() {
        QFETCH(bool, newLoan);
        QFETCH(QString, change);
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(bool, refused);
        QFETCH(int, state);
        QFETCH(int, rows);
        QFETCH(QString, member);
        QFETCH(QString, stored);
        QFETCH(int, loans);
        Program p;
        p.OpenTables();
        if (newLoan) p.Loans()->Append();
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        if (refused) boxes.Expect();
        const int got = RunEditor([&] {
            QVERIFY(Form3->clanovi->Active());
            if (change == "member") ChooseNextMember();
            if (change == "bad date") TypeDate(QStringLiteral("32.13.2026"));
            if (change == "visit")
                for (int i = 0; i < 7; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (button == "close") {
                Form3->close();
                return;
            }
            Click(button == "Ok" ? Ok() : CancelButton());
            if (!refused) return;
            QVERIFY_BOXES(boxes);
            const ui::MessageBoxShown& box = boxes.Shown().first();
            QVERIFY2(box.text.startsWith(kPrefix), qPrintable(box.text));
            QVERIFY(box.text.contains(QStringLiteral("32.13.2026")));
            QCOMPARE(box.title, ui::ApplicationTitle());
            QVERIFY(Form3->isVisible());
            QCOMPARE(Form3->result(), TForm3::mrNone);
            QVERIFY(Form3->clanovi->Active());
            QCOMPARE(p.Loans()->State(), DataSetState::Edit);
            QCOMPARE(Datum()->text(), QStringLiteral("32.13.2026"));
            Click(CancelButton());
        });
        QCOMPARE(got, result);
        QVERIFY(!Form3->isVisible());
        QVERIFY(!Form3->clanovi->Active());
        QCOMPARE(int(p.Loans()->State()), state);
        QCOMPARE(p.Loans()->RecordCount(), rows);
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Clana FROM Revers WHERE ID = 10")), stored);
        QCOMPARE(p.database.Count(QStringLiteral("Revers")), loans);
        // A loan is written only when its member changed in the file.
        QCOMPARE(p.database.Count(QStringLiteral("Izmene")), stored == "2" ? 0 : 1);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().size(), refused ? 1 : 0);
        if (member == "*") return;
        QCOMPARE(p.Loan("ID_Clana")->Text(), member);
        // The browser's member grid shows the loan's member, also while it is pending.
        if (member.isEmpty() || state == int(DataSetState::Insert)) {
            QCOMPARE(Form2->tblClanovi->RecordCount(), 0);
        } else {
            QCOMPARE(Form2->tblClanovi->RecordCount(), 1);
            QCOMPARE(Form2->tblClanovi->FieldByName(QStringLiteral("ID"))->Text(), member);
        }
    }

    // The close check's two messages, each in the plain box: the text to the letter, the
    // application's title, one OK button, no icon. The editor stays open on the loan,
    // and Ok stores it once the fault is mended.
    void closeCheckMessages_data() {
        QTest::addColumn<bool>("engineRefuses");  // else a failure that is no std::exception
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");  // member and date of the loan in the file afterwards
        QTest::newRow("new loan with a member only, the engine wants a date")
            << true
            << QStringLiteral("Greska prilikom slanja zapisa u bazu podataka. Poruka sistema: NOT NULL constraint failed: Revers.Datum")
            << "1 2026-10-01";
        QTest::newRow("a failure of another kind") << false << QStringLiteral("Greska prilikom slanja zapisa u bazu podataka.") << "3 2026-03-04";
    }
    void closeCheckMessages() {
        QFETCH(bool, engineRefuses);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Program p(engineRefuses ? kDateRequired : kRows);
        p.OpenTables();
        if (engineRefuses) p.Loans()->Append();
        FailsOnce failure(Form2->dsReversi, !engineRefuses);
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        const int result = RunEditor([&] {
            ChooseNextMember();
            boxes.Expect(QMessageBox::Ok);
            Click(Ok());
            QVERIFY_BOXES(boxes);
            const ui::MessageBoxShown& box = boxes.Shown().first();
            QCOMPARE(box.text, text);
            QCOMPARE(box.title, ui::ApplicationTitle());
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(Form3->isVisible());
            QCOMPARE(Form3->result(), TForm3::mrNone);
            QVERIFY(Form3->clanovi->Active());
            QCOMPARE(p.Loans()->State(), engineRefuses ? DataSetState::Insert : DataSetState::Edit);
            QVERIFY(p.Loans()->Modified());
            if (engineRefuses) TypeDate(QStringLiteral("1.10.2026"));
            Click(Ok());
        });
        QCOMPARE(result, TForm3::mrOk);
        QVERIFY_BOXES(boxes);
        QCOMPARE(p.Loans()->State(), DataSetState::Browse);
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Clana || ' ' || Datum FROM Revers WHERE ID = ") + p.Loan("ID")->Text()),
                 stored);
    }

    void newLoanFromStartToEnd_data() {
        QTest::addColumn<bool>("fromCalendar");
        QTest::newRow("date typed") << false;
        QTest::newRow("date from the calendar") << true;
    }
    void newLoanFromStartToEnd() {
        QFETCH(bool, fromCalendar);
        Program p;
        QVERIFY(Program::Show());
        Program::Click("Button1");  // "Otvori Bazu"
        QVERIFY(p.Loans()->Active());
        QDate date(2026, 9, 14);
        QString idShown;
        const int result = RunEditor(
            [&] {
                QVERIFY(Child<DataLabel>("DBText1")->text().isEmpty());
                Lookup()->setFocus();
                QTest::keyClick(Lookup(), Qt::Key_F4);
                QVERIFY(Lookup()->view()->isVisible());
                // Down through the list to Boris, the second member.
                for (int i = 0; i < 5 && Lookup()->view()->currentIndex().row() != 1; ++i)
                    QTest::keyClick(Lookup()->view(), Qt::Key_Down);
                QTest::keyClick(Lookup()->view(), Qt::Key_Return);
                QCOMPARE(Lookup()->currentText(), QStringLiteral("2"));
                QCOMPARE(Form2->tblClanovi->RecordCount(), 0);  // not stored yet
                if (fromCalendar) {
                    auto* calendar = Child<TCCalendar>("Kalendar");
                    int column = 0, row = 1;
                    while (calendar->DayAt(column, row) != 1) ++column;
                    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->CellRect(column, row).center());
                    date = QDate(2026, 3, 1);  // the 1st of today's month
                    Click(Child<QPushButton>("Button1"));
                } else {
                    TypeDate(QStringLiteral("14.9.2026"));
                }
                Click(Ok());
                idShown = Child<DataLabel>("DBText1")->text();
            },
            [] {
                Program::Click("Button3");  // "Novi revers"
                return Form3->result();
            });
        QCOMPARE(result, TForm3::mrOk);
        QCOMPARE(p.Loans()->State(), DataSetState::Browse);
        const QString id = p.Stored(QStringLiteral("SELECT max(ID) FROM Revers"));
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Clana || ' ' || Datum FROM Revers WHERE ID = ") + id),
                 QStringLiteral("2 ") + date.toString(Qt::ISODate));
        QCOMPARE(p.Loan("ID")->Text(), id);
        QCOMPARE(idShown, id);
        const int row = p.Loans()->RecNo();
        QCOMPARE(Cell("DBGrid1", row, 0), id);
        QCOMPARE(BrowserGrid("DBGrid2")->model()->rowCount(), 1);
        QCOMPARE(Cell("DBGrid2", 0, 1), QStringLiteral("Boris"));

        db::TableDataset* items = Form2->tblStavkeReversa;
        items->Append();
        items->FieldByName(QStringLiteral("ID_Naslova"))->SetValue(7);
        items->Post();
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Reversa FROM Stavke_Reversa WHERE ID_Naslova = 7")), id);
        QCOMPARE(Cell("DBGrid3", 0, 1), QStringLiteral("7"));
        QCOMPARE(BrowserGrid("DBGrid4")->model()->rowCount(), 1);
        QCOMPARE(Cell("DBGrid4", 0, 1), QStringLiteral("Na Drini cuprija"));

        Program::Click("Button2");  // "Zatvori Bazu"
        for (db::TableDataset* t : {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi})
            QVERIFY(!t->Active());
        QCOMPARE(p.database.Count(QStringLiteral("Revers")), 4);
    }

    // Taking the calendar's date is a change of the loan by itself: Ok stores it. The
    // calendar keeps the chosen day for the next showing.
    void calendarDateAloneIsStored() {
        Program p;
        p.OpenTables();
        QDate chosen;
        const int result = RunEditor([&] {
            auto* calendar = Child<TCCalendar>("Kalendar");
            calendar->setFocus();
            QTest::keyClick(calendar, Qt::Key_Up);
            chosen = calendar->CalendarDate();
            Click(Child<QPushButton>("Button1"));
            QCOMPARE(Datum()->text(), QStringLiteral("11.3.2026"));
            Click(Ok());
        });
        QCOMPARE(result, TForm3::mrOk);
        QCOMPARE(chosen, QDate(2026, 3, 11));
        QCOMPARE(p.Stored(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 10")), QStringLiteral("2026-03-11"));
        QCOMPARE(p.Loans()->State(), DataSetState::Browse);

        int day = 0;
        RunEditor([&] {
            day = Child<TCCalendar>("Kalendar")->Day();
            Click(CancelButton());
        });
        QCOMPARE(day, 11);
    }

    void badDateIsNamedThenCorrected() {
        Program p;
        p.OpenTables();
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        const int result = RunEditor([&] {
            TypeDate(QStringLiteral("sutra"));
            Click(Ok());
            QVERIFY_BOXES(boxes);
            QVERIFY(Form3->isVisible());
            TypeDate(QStringLiteral("1.10.2026"));
            Click(Ok());
        });
        QCOMPARE(result, TForm3::mrOk);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY2(boxes.Texts()[0].startsWith(kPrefix), qPrintable(boxes.Texts()[0]));
        QVERIFY2(boxes.Texts()[0].contains(QStringLiteral("sutra")), qPrintable(boxes.Texts()[0]));
        QCOMPARE(p.Stored(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 10")), QStringLiteral("2026-10-01"));
    }

    void memberChangeMovesTheBrowsersMemberGrid() {
        Program p;
        p.OpenTables();
        QVERIFY(Program::Show());
        QString during;
        RunEditor(
            [&] {
                ChooseNextMember();
                during = Cell("DBGrid2", 0, 0);
                Click(Ok());
            },
            [] { return DoubleClickLoan(0); });
        QCOMPARE(during, QStringLiteral("3"));
        QCOMPARE(p.Stored(QStringLiteral("SELECT ID_Clana FROM Revers WHERE ID = 10")), QStringLiteral("3"));
    }

    void closedTablesLeaveTheEditorInactive_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("Ok") << "BitBtn2" << 1;
        QTest::newRow("Cancel") << "BitBtn1" << 2;
    }
    void closedTablesLeaveTheEditorInactive() {
        QFETCH(QString, button);
        QFETCH(int, result);
        Program p;
        QVERIFY(Program::Show());
        testing::AnswerBoxes boxes;
        const int got = RunEditor(
            [&] {
            QVERIFY(Child<DataLabel>("DBText1")->text().isEmpty());
            QVERIFY(Datum()->text().isEmpty());
            QVERIFY(!Datum()->isEnabled());
            QVERIFY(!Lookup()->isEnabled());
            QVERIFY(Lookup()->currentText().isEmpty());
            Click(Child<QPushButton>("Button1"));
            QVERIFY(Datum()->text().isEmpty());
            Click(Child<QPushButton>(qPrintable(button)));
            },
            [] { return DoubleClickLoan(0); });
        QCOMPARE(got, result);
        QVERIFY(!p.Loans()->Active());
        QVERIFY_BOXES(boxes);
    }

    // The member list cannot open (the members lack a field it lists): the error shows
    // once the editor is up, not from inside its showing (where the box's loop would
    // run what was queued for the editor before the editor was there), once; the
    // editor stays usable, the list closed.
    void memberListThatCannotOpen() {
        Program p;
        p.database.Exec(QStringLiteral("ALTER TABLE \"Clan\" DROP COLUMN \"Prezime\""));
        QVERIFY(Program::Show());
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        const int got = RunEditor(
            [&] {
                QVERIFY_BOXES(boxes);
                QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Field 'Prezime' not found.")});
                QVERIFY(!Form3->clanovi->Active());
                Click(CancelButton());
            },
            [] { return DoubleClickLoan(0); });
        QCOMPARE(got, int(TForm3::mrCancel));
        QVERIFY(!Form3->isVisible());
        QVERIFY_BOXES(boxes);
    }

    void dropDownListsMembersAddedSinceLastShowing() {
        Program p;
        p.OpenTables();
        RunEditor([] { Click(CancelButton()); });
        // Loan 12 names member 99, who is not there yet: the member grid is empty and a
        // member entered there takes 99 as its ID.
        p.Loans()->MoveTo(2);
        QCOMPARE(Form2->tblClanovi->RecordCount(), 0);
        Form2->tblClanovi->Append();
        Form2->tblClanovi->FieldByName(QStringLiteral("Ime"))->SetText(QStringLiteral("Dragan"));
        Form2->tblClanovi->Post();

        QString shown;
        int listed = 0;
        RunEditor([&] {
            shown = Lookup()->currentText();
            listed = Lookup()->model()->rowCount();
            Click(CancelButton());
        });
        QCOMPARE(listed, 4);
        QCOMPARE(shown, QStringLiteral("99"));
    }
};

QTEST_MAIN(EditorTest)
#include "tst_editor.moc"
