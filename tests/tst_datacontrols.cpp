// The data-aware label, edit box and lookup drop-down over a real table, without the
// program's windows.
#include "controls/DataEdit.h"
#include "controls/DataLabel.h"
#include "controls/KeyedListModel.h"
#include "controls/LookupComboBox.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "tests/ControlsFixture.h"
#include "tests/LinkedTables.h"
#include "tests/TestSupport.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <string>


namespace {

const char* const kRows = R"(
PRAGMA foreign_keys = OFF;  -- a loan naming a member who is not there, as other programs leave it
INSERT INTO "Clan" VALUES (1, 'Ana', 'Antic', 'A 1'), (2, 'Boris', 'Bojic', 'B 2'), (3, 'Vera', 'Vukic', 'V 3');
INSERT INTO "Revers" VALUES (10, 2, '2026-03-04'), (11, NULL, NULL), (12, 99, '2026-05-06');
)";

// A loans table and a member list over one connection, and a window holding the
// controls bound to them, with a plain line edit to move the focus to.
struct Fixture : testing::ControlsWindow {
    db::TableDataset loans, members;
    db::DataSource loanSource, memberSource;
    DataLabel* label = new DataLabel(&window);
    DataEdit* edit = new DataEdit(&window);
    LookupComboBox* lookup = new LookupComboBox(&window);

    Fixture() : ControlsWindow(QString::fromLatin1(kRows)) {
        Bind(loans, loanSource, "Revers");
        Bind(members, memberSource, "Clan");
        Lay({label, edit, lookup});
        label->SetDataSource(&loanSource);
        label->SetDataField(QStringLiteral("ID"));
        edit->SetDataSource(&loanSource);
        edit->SetDataField(QStringLiteral("Datum"));
        lookup->SetDataSource(&loanSource);
        lookup->SetDataField(QStringLiteral("ID_Clana"));
        lookup->SetListSource(&memberSource);
        lookup->SetKeyField(QStringLiteral("ID"));
        lookup->SetListField(QStringLiteral("ID;Ime;Prezime"));
    }
    void OpenAll() {
        loans.Open();
        members.Open();
    }
    db::Field* Field(const char* name) const { return loans.FieldByName(QString::fromLatin1(name)); }
};

// An item's title number in an edit box, the titles linked to the items.
struct ItemFixture : testing::ControlsWindow {
    db::TableDataset items, titles;
    db::DataSource itemSource, titleSource;
    DataEdit* edit = new DataEdit(&window);

    ItemFixture()
        : ControlsWindow(QStringLiteral("PRAGMA foreign_keys = OFF;"
                                        "INSERT INTO \"Naslov\" VALUES (1, 'Prvi', NULL, 'S-1'), (2, 'Drugi', NULL, 'S-2');"
                                        "INSERT INTO \"Stavke_Reversa\" VALUES (10, 1, NULL);")) {
        Bind(items, itemSource, "Stavke_Reversa");
        Bind(titles, titleSource, "Naslov");
        testing::LinkedTables::link(titles, itemSource, "ID", "ID_Naslova");
        Lay({edit});
        edit->SetDataSource(&itemSource);
        edit->SetDataField(QStringLiteral("ID_Naslova"));
    }
};

// 250 members (2.5 pages of the member list), and loans of members 2, 250 and 180.
const char* const kManyMembers = R"(
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 250)
INSERT INTO "Clan" SELECT i, 'Ime' || i, 'Prezime' || i, NULL FROM s;
INSERT INTO "Revers" VALUES (10, 2, '2026-03-04'), (11, 250, NULL), (12, 180, NULL);
)";

// Counts the member rows the connection reads.
struct MemberReads : db::engine::Trace {
    int rows = 0;
    void RowRead(std::string_view sql) override { rows += sql.find("FROM \"Clan\"") != std::string_view::npos; }
};

// The loans and a lookup over a member list read as it is shown (KeyedListModel).
struct LongListFixture : testing::ControlsWindow {
    db::TableDataset loans;
    db::DataSource loanSource;
    KeyedListModel members;
    LookupComboBox* lookup = new LookupComboBox(&window);
    MemberReads reads;

    LongListFixture() : ControlsWindow(QString::fromLatin1(kManyMembers)) {
        Bind(loans, loanSource, "Revers");
        Lay({lookup});
        lookup->SetDataSource(&loanSource);
        lookup->SetDataField(QStringLiteral("ID_Clana"));
        lookup->SetKeyField(QStringLiteral("ID"));
        lookup->SetListField(QStringLiteral("ID;Ime;Prezime"));
        lookup->SetList(&members);
        loans.Open();
        connection.Handle().SetTrace(&reads);
    }
    ~LongListFixture() { connection.Handle().SetTrace(nullptr); }
    void OpenList() {
        members.Open(&connection, QStringLiteral("Clan"), QStringLiteral("ID"), {QStringLiteral("ID"), QStringLiteral("Ime"), QStringLiteral("Prezime")});
    }
    int Member() const { return loans.FieldByName(QStringLiteral("ID_Clana"))->Value().toInt(); }
};

// One notch of the mouse wheel over the middle of a widget; true when no widget took it.
bool Wheel(QWidget* target, int delta) {
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    return !event.isAccepted();
}

}  // namespace

class DataControlsTest : public QObject {
    Q_OBJECT
private slots:
    // Keys typed in one test row add up however slow the machine is.
    void initTestCase() { QApplication::setKeyboardInputInterval(3600 * 1000); }

    void closedDatasetLeavesControlsEmptyAndInactive() {
        Fixture f;
        QVERIFY(f.Show());
        QVERIFY(f.label->text().isEmpty());
        QVERIFY(f.edit->text().isEmpty());
        QVERIFY(!f.edit->isEnabled());
        QVERIFY(!f.lookup->isEnabled());
        QCOMPARE(f.lookup->currentIndex(), -1);

        f.OpenAll();
        QCOMPARE(f.label->text(), QStringLiteral("10"));
        QCOMPARE(f.edit->text(), QStringLiteral("4.3.2026"));
        QVERIFY(f.edit->isEnabled());
        QCOMPARE(f.lookup->currentText(), QStringLiteral("2"));

        f.loans.Close();
        QVERIFY(f.label->text().isEmpty());
        QVERIFY(f.edit->text().isEmpty());
        QVERIFY(!f.edit->isEnabled());
        QVERIFY(f.lookup->currentText().isEmpty());
    }

    // Row 10 has a member and a date, 11 neither, 12 a member that does not exist.
    void controlsFollowTheCurrentRecord_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("member");
        QTest::newRow("member and date") << 0 << "10" << "4.3.2026" << "2";
        QTest::newRow("NULLs show blank") << 1 << "11" << "" << "";
        QTest::newRow("no such member") << 2 << "12" << "6.5.2026" << "";
    }
    void controlsFollowTheCurrentRecord() {
        QFETCH(int, row);
        QFETCH(QString, id);
        QFETCH(QString, date);
        QFETCH(QString, member);
        Fixture f;
        f.OpenAll();
        f.loans.Last();
        f.loans.MoveTo(row);
        QCOMPARE(f.label->text(), id);
        QCOMPARE(f.edit->text(), date);
        QCOMPARE(f.lookup->currentText(), member);
    }

    void typingEditsAndLeavingTheBoxStores() {
        Fixture f;
        QVERIFY(f.Show());
        f.OpenAll();
        f.edit->setFocus();
        QVERIFY(f.edit->hasFocus());
        f.edit->selectAll();
        QTest::keyClicks(f.edit, QStringLiteral("7.8.2026"));
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        QVERIFY(f.edit->Modified());
        QCOMPARE(f.edit->text(), QStringLiteral("7.8.2026"));  // entering Edit kept the typed text
        QCOMPARE(f.Field("Datum")->Text(), QStringLiteral("4.3.2026"));

        f.elsewhere->setFocus();
        QCOMPARE(f.Field("Datum")->Value().toDate(), QDate(2026, 8, 7));
        QVERIFY(f.loans.Modified());
        QVERIFY(!f.edit->Modified());
        f.loans.Post();
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 10")), QStringLiteral("2026-08-07"));
    }

    // The box takes a pasted text of any length into its field whole.
    void longPastedTextGoesInWhole() {
        Fixture f;
        f.edit->SetDataSource(&f.memberSource);
        f.edit->SetDataField(QStringLiteral("Adresa"));
        QVERIFY(f.Show());
        f.OpenAll();
        f.edit->setFocus();
        const QString text = QString(99999, QLatin1Char('a')) + QLatin1Char('b');
        QGuiApplication::clipboard()->setText(text);
        f.edit->selectAll();
        QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
        f.elsewhere->setFocus();
        f.members.Post();
        QVERIFY(f.database.Exec(QStringLiteral("SELECT Adresa FROM Clan WHERE ID = %1").arg(f.members.FieldByName(QStringLiteral("ID"))->Text())) == text);
    }

    void typedTextReachesTheFieldBeforeAStoreOrAMove() {
        Fixture f;
        QVERIFY(f.Show());
        f.OpenAll();
        f.edit->setFocus();
        f.edit->selectAll();
        QTest::keyClicks(f.edit, QStringLiteral("1.2.2026"));
        f.loans.Post();  // focus still in the box
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 10")), QStringLiteral("2026-02-01"));

        f.edit->selectAll();
        QTest::keyClicks(f.edit, QStringLiteral("3.4.2026"));
        f.loans.Next();  // leaving the record stores what was typed
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT Datum FROM Revers WHERE ID = 10")), QStringLiteral("2026-04-03"));
        QCOMPARE(f.edit->text(), QString());  // row 11 has no date
    }

    void escapeRestoresTheFieldsText() {
        Fixture f;
        QVERIFY(f.Show());
        f.OpenAll();
        f.edit->setFocus();
        QTest::keyClicks(f.edit, QStringLiteral("xyz"));
        QVERIFY(f.edit->Modified());
        QTest::keyClick(f.edit, Qt::Key_Escape);
        QCOMPARE(f.edit->text(), QStringLiteral("4.3.2026"));
        QVERIFY(!f.edit->Modified());
        f.elsewhere->setFocus();
        QVERIFY(!f.loans.Modified());
    }

    void typingIntoAnEmptyTableInserts() {
        Fixture f;
        f.database.Exec(QStringLiteral("DELETE FROM Revers"));
        QVERIFY(f.Show());
        f.OpenAll();
        f.edit->setFocus();
        QTest::keyClicks(f.edit, QStringLiteral("9.9.2026"));
        QCOMPARE(f.loans.State(), db::DataSetState::Insert);
        QCOMPARE(f.edit->text(), QStringLiteral("9.9.2026"));
        f.loans.Post();
        QCOMPARE(f.database.Count(QStringLiteral("Revers")), 1);
        QVERIFY(!f.label->text().isEmpty());  // the engine's ID shows at once
    }

    // A control showing a field the table lacks would show nothing, and what it should
    // have shown would be stored unseen: the table does not open, and binding to an
    // open one fails, keeping the binding there was.
    void fieldsTheControlsNameAreChecked_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("list");  // the member list fails to open, else the loans
        QTest::addColumn<QString>("message");
        QTest::newRow("edit box, loans without a date") << "ALTER TABLE \"Revers\" DROP COLUMN \"Datum\"" << false
                                                        << "Field 'Datum' not found";
        QTest::newRow("lookup, members without a surname") << "ALTER TABLE \"Clan\" DROP COLUMN \"Prezime\"" << true
                                                           << "Field 'Prezime' not found";
    }
    void fieldsTheControlsNameAreChecked() {
        QFETCH(QString, sql);
        QFETCH(bool, list);
        QFETCH(QString, message);
        Fixture f;
        f.database.Exec(sql);
        db::TableDataset& failing = list ? f.members : f.loans;
        db::TableDataset& other = list ? f.loans : f.members;
        QCOMPARE(testing::ErrorOf([&] { failing.Open(); }), message);
        QVERIFY(!failing.Active());
        other.Open();
        QVERIFY(other.Active());
    }

    void bindingToAFieldTheOpenTableLacksFails() {
        Fixture f;
        f.OpenAll();
        const QString missing = QStringLiteral("Field 'Nema' not found");
        QCOMPARE(testing::ErrorOf([&] { f.edit->SetDataField(QStringLiteral("Nema")); }), missing);
        QCOMPARE(testing::ErrorOf([&] { f.label->SetDataField(QStringLiteral("Nema")); }), missing);
        QCOMPARE(testing::ErrorOf([&] { f.lookup->SetListField(QStringLiteral("ID;Nema")); }), missing);
        QCOMPARE(testing::ErrorOf([&] { f.lookup->SetKeyField(QStringLiteral("Nema")); }), missing);
        QCOMPARE(f.edit->DataField(), QStringLiteral("Datum"));
        QCOMPARE(f.edit->text(), QStringLiteral("4.3.2026"));
        QCOMPARE(f.label->text(), QStringLiteral("10"));
        QCOMPARE(f.lookup->ListField(), QStringLiteral("ID;Ime;Prezime"));
        QCOMPARE(f.lookup->currentText(), QStringLiteral("2"));
        // A control with a field the table lacks is not bound to it either.
        DataEdit stray;
        stray.SetDataField(QStringLiteral("Nema"));
        QCOMPARE(testing::ErrorOf([&] { stray.SetDataSource(&f.loanSource); }), missing);
        QCOMPARE(stray.DataSource(), nullptr);
    }

    // The box's text, put into its field as the focus leaves, refused because a linked
    // table's new record cannot be stored: the box opens once the focus has moved (it
    // takes the focus itself), once, and the typed text stays, still to be put in.
    void refusalOnLeavingTheBoxShownOnceTheFocusHasMoved() {
        ItemFixture f;
        QVERIFY(f.Show());
        f.items.Open();
        f.titles.Open();
        f.titles.Append();
        f.titles.FieldByName(QStringLiteral("ID"))->SetText(QStringLiteral("x"));
        f.edit->setFocus();
        f.edit->selectAll();
        QTest::keyClicks(f.edit, QStringLiteral("2"));
        QVERIFY(f.edit->Modified());
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        f.elsewhere->setFocus();
        QCOMPARE(boxes.Shown().size(), 0);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("'x' is not a valid integer for field \"ID\" (expected a whole number, e.g. 42)")});
        QCOMPARE(f.edit->text(), QStringLiteral("2"));
        QVERIFY(f.edit->Modified());
        QCOMPARE(f.items.FieldByName(QStringLiteral("ID_Naslova"))->Text(), QStringLiteral("1"));
        QCOMPARE(f.titles.State(), db::DataSetState::Insert);
    }

    // A failure while the edit box or the lookup handles a key (a listener of the loans
    // refusing to let the loan enter Edit, or the member chosen): the box opens once the
    // key is over, never inside it; once; and the control shows its field as it is.
    void failureInsideTheControlsOwnHandlingShownAfterwards_data() {
        QTest::addColumn<bool>("lookup");  // Down on the lookup, else a key typed into the edit box
        QTest::newRow("key typed into the edit box") << false;
        QTest::newRow("member chosen in the lookup") << true;
    }
    void failureInsideTheControlsOwnHandlingShownAfterwards() {
        QFETCH(bool, lookup);
        Fixture f;
        QVERIFY(f.Show());
        f.OpenAll();
        testing::RefusingLink listener(&f.loanSource, lookup ? QStringLiteral("changed") : QStringLiteral("state"));
        QWidget* control = lookup ? static_cast<QWidget*>(f.lookup) : f.edit;
        control->setFocus();
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        listener.armed = true;
        if (lookup)
            QTest::keyClick(f.lookup, Qt::Key_Down);
        else
            QTest::keyClicks(f.edit, QStringLiteral("1"));
        QCOMPARE(boxes.Shown().size(), 0);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{testing::RefusingLink::kRefusal + QLatin1Char('.')});
        QCOMPARE(f.Field("ID_Clana")->Value().toInt(), 2);
        QCOMPARE(f.lookup->currentText(), QStringLiteral("2"));
        QCOMPARE(f.edit->text(), QStringLiteral("4.3.2026"));
        QVERIFY(!f.edit->Modified());
    }

    void enterTextActsAsTyping() {
        Fixture f;
        f.edit->EnterText(QStringLiteral("1.1.2026"));  // closed: nothing happens
        QVERIFY(f.edit->text().isEmpty());
        f.OpenAll();
        f.edit->EnterText(QStringLiteral("5.6.2026"));
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        QVERIFY(f.loans.Modified());
        QCOMPARE(f.Field("Datum")->Value().toDate(), QDate(2026, 6, 5));
    }

    void lookupListsTheListFieldsInColumns() {
        Fixture f;
        f.OpenAll();
        const QAbstractItemModel* m = f.lookup->model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ime"));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("2"));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("Boris"));
        QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("Bojic"));

        f.members.Close();
        QCOMPARE(m->rowCount(), 0);
        QVERIFY(f.lookup->currentText().isEmpty());
        f.database.Exec(QStringLiteral("INSERT INTO Clan VALUES (4, 'Goran', 'Gajic', NULL)"));
        f.members.Open();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(m->index(3, 1).data().toString(), QStringLiteral("Goran"));
        QCOMPARE(f.lookup->currentText(), QStringLiteral("2"));
    }

    // Each row: keys pressed on the closed box of loan 10 (member 2); whether the list
    // is open afterwards; the member then in the loan.
    void lookupKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("member");
        const int alt = int(Qt::AltModifier);
        QTest::newRow("Down chooses the next") << QList<int>{Qt::Key_Down} << false << 3;
        QTest::newRow("Up chooses the previous") << QList<int>{Qt::Key_Up} << false << 1;
        QTest::newRow("Down past the last stays") << QList<int>{Qt::Key_Down, Qt::Key_Down} << false << 3;
        QTest::newRow("F4 opens") << QList<int>{Qt::Key_F4} << true << 2;
        QTest::newRow("Alt+Down opens") << QList<int>{alt | Qt::Key_Down} << true << 2;
        QTest::newRow("Enter in the list chooses") << QList<int>{Qt::Key_F4, Qt::Key_Up, Qt::Key_Return} << false << 1;
        QTest::newRow("Esc closes unchosen") << QList<int>{Qt::Key_F4, Qt::Key_Down, Qt::Key_Escape} << false << 2;
    }
    void lookupKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, open);
        QFETCH(int, member);
        Fixture f;
        QVERIFY(f.Show());
        f.OpenAll();
        f.lookup->setFocus();
        QVERIFY(f.lookup->hasFocus());
        for (int key : keys) {
            QWidget* target = f.lookup->view()->isVisible() ? f.lookup->view() : static_cast<QWidget*>(f.lookup);
            QTest::keyClick(target, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        }
        QCOMPARE(f.lookup->view()->isVisible(), open);
        QCOMPARE(f.Field("ID_Clana")->Value().toInt(), member);
        QCOMPARE(f.loans.State(), member == 2 ? db::DataSetState::Browse : db::DataSetState::Edit);
        QCOMPARE(f.lookup->currentText(), QString::number(member));
        if (open) f.lookup->hidePopup();
    }

    // Over a member list longer than what it holds. Each row: the loan (its member),
    // what is typed on the closed box, Up and Down pressed after, the member then in
    // the loan; and for the open list ("open" rows: typed into it, then Enter or Esc).
    void longListKeyboard_data() {
        QTest::addColumn<int>("loan");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("open");  // 0: closed box; else the key that closes the list
        QTest::newRow("a digit: the next member starting with it") << 0 << "3" << 0 << 0 << 3 << 0;
        QTest::newRow("the same digit again: the next after that") << 0 << "33" << 0 << 0 << 30 << 0;
        QTest::newRow("digits typed together add up") << 0 << "24" << 0 << 0 << 24 << 0;
        QTest::newRow("the current member's own digit goes on") << 0 << "2" << 0 << 0 << 20 << 0;
        QTest::newRow("beyond the first page") << 0 << "249" << 0 << 0 << 249 << 0;
        QTest::newRow("none starts so: unchanged") << 0 << "0" << 0 << 0 << 2 << 0;
        QTest::newRow("a letter on digits: unchanged") << 0 << "a" << 0 << 0 << 2 << 0;
        QTest::newRow("from the last, round to the start") << 1 << "2" << 0 << 0 << 2 << 0;
        QTest::newRow("Down across the pages held") << 0 << "" << 0 << 150 << 152 << 0;
        QTest::newRow("Down past the last stays") << 1 << "" << 0 << 1 << 250 << 0;
        QTest::newRow("Up from far down, past the first held") << 1 << "" << 120 << 0 << 130 << 0;
        QTest::newRow("typed, then Up and Down") << 0 << "19" << 3 << 1 << 17 << 0;
        QTest::newRow("open list: beyond the first page, Enter") << 0 << "249" << 0 << 0 << 249 << int(Qt::Key_Return);
        QTest::newRow("open list: typed, then Down, Enter") << 1 << "12" << 0 << 1 << 13 << int(Qt::Key_Return);
        QTest::newRow("open list: Esc keeps the member") << 0 << "249" << 0 << 0 << 2 << int(Qt::Key_Escape);
    }
    void longListKeyboard() {
        QFETCH(int, loan);
        QFETCH(QString, typed);
        QFETCH(int, ups);
        QFETCH(int, downs);
        QFETCH(int, member);
        QFETCH(int, open);
        LongListFixture f;
        QVERIFY(f.Show());
        f.OpenList();
        f.loans.MoveTo(loan);
        f.lookup->setFocus();
        QVERIFY(f.lookup->hasFocus());
        if (open) {
            QTest::keyClick(f.lookup, Qt::Key_F4);
            QVERIFY(f.lookup->view()->isVisible());
        }
        QWidget* keys = open ? static_cast<QWidget*>(f.lookup->view()) : f.lookup;
        QTest::keyClicks(keys, typed);
        for (int i = 0; i < ups; ++i) QTest::keyClick(keys, Qt::Key_Up);
        for (int i = 0; i < downs; ++i) QTest::keyClick(keys, Qt::Key_Down);
        if (open) {
            QCOMPARE(f.Member(), loan == 0 ? 2 : 250);  // nothing chosen before Enter
            QTest::keyClick(keys, Qt::Key(open));
            QVERIFY(!f.lookup->view()->isVisible());
            QCoreApplication::processEvents();  // the box shows the field's record again
        }
        QCOMPARE(f.Member(), member);
        QCOMPARE(f.lookup->currentText(), QString::number(member));
        QCOMPARE(f.loans.State(), f.Member() == (loan == 0 ? 2 : 250) ? db::DataSetState::Browse : db::DataSetState::Edit);
        // Never the whole list: what was shown and a page about it.
        QVERIFY2(f.members.rowCount() < 250, qPrintable(QString::number(f.members.rowCount())));
    }

    // The list reads a page on opening and the loan's own member where it is far down,
    // not the table; it follows the loan, shows a member chosen by key outside what it
    // held, and reads more as the open list is scrolled to its end.
    void longListReadsWhatItShows() {
        LongListFixture f;
        QVERIFY(f.Show());
        f.OpenList();
        QCOMPARE(f.reads.rows, KeyedListModel::kPage);
        QCOMPARE(f.lookup->currentText(), QStringLiteral("2"));
        f.reads.rows = 0;
        f.loans.MoveTo(1);  // member 250, beyond what was read
        QCOMPARE(f.lookup->currentText(), QStringLiteral("250"));
        QVERIFY2(f.reads.rows <= KeyedListModel::kPage, qPrintable(QString::number(f.reads.rows)));
        QCOMPARE(f.members.KeyAt(f.lookup->currentIndex()).toInt(), 250);
        QCOMPARE(f.members.index(f.lookup->currentIndex(), 1).data().toString(), QStringLiteral("Ime250"));

        f.loans.Edit();
        f.loans.FieldByName(QStringLiteral("ID_Clana"))->SetValue(7);  // by key, as another control would
        QCOMPARE(f.lookup->currentText(), QStringLiteral("7"));
        f.loans.Cancel();
        QCOMPARE(f.lookup->currentText(), QStringLiteral("250"));

        f.members.Close();
        f.OpenList();
        f.loans.MoveTo(0);
        const int held = f.members.rowCount();
        f.lookup->showPopup();
        QVERIFY(f.lookup->view()->isVisible());
        f.lookup->view()->scrollToBottom();
        QVERIFY2(f.members.rowCount() > held, qPrintable(QString::number(f.members.rowCount())));
        f.lookup->hidePopup();
        QCOMPARE(f.Member(), 2);

        f.members.Close();
        QCOMPARE(f.members.rowCount(), 0);
        QVERIFY(f.lookup->currentText().isEmpty());
        QVERIFY(!f.members.FindText(QStringLiteral("1"), {}, false).isValid());
    }

    // A wheel turn over the closed box, either way, leaves the loan's member alone.
    void wheelOverTheClosedBoxChoosesNothing_data() {
        QTest::addColumn<int>("delta");
        QTest::newRow("towards the next") << -120;
        QTest::newRow("towards the previous") << 120;
    }
    void wheelOverTheClosedBoxChoosesNothing() {
        QFETCH(int, delta);
        Fixture f;
        QVERIFY(f.Show());
        f.OpenAll();
        f.lookup->setFocus();
        const bool passedOn = Wheel(f.lookup, delta);
        QCOMPARE(f.Field("ID_Clana")->Value().toInt(), 2);
        QCOMPARE(f.loans.State(), db::DataSetState::Browse);
        QVERIFY(!f.loans.Modified());
        QCOMPARE(f.lookup->currentText(), QStringLiteral("2"));
        QVERIFY(passedOn);  // to the window behind, which may scroll
    }

    // The open list scrolls by the wheel, and scrolling chooses nothing either.
    void wheelScrollsTheOpenList() {
        Fixture f;
        f.database.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                                       "INSERT INTO Clan (ID, Ime) SELECT i, 'Clan ' || i FROM n"));
        QVERIFY(f.Show());
        f.OpenAll();
        f.lookup->setFocus();
        f.lookup->showPopup();
        QVERIFY(f.lookup->view()->isVisible());
        QScrollBar* bar = f.lookup->view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const int before = bar->value();
        Wheel(f.lookup->view()->viewport(), -120);
        QVERIFY(bar->value() > before);
        f.lookup->hidePopup();
        QCOMPARE(f.Field("ID_Clana")->Value().toInt(), 2);
        QCOMPARE(f.loans.State(), db::DataSetState::Browse);
    }

    void choosingWritesTheKeyWithAutomaticEditing() {
        Fixture f;
        f.OpenAll();
        f.loans.MoveTo(1);  // no member yet
        QCOMPARE(f.lookup->currentIndex(), -1);
        emit f.lookup->activated(2);
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        QVERIFY(f.loans.Modified());
        QCOMPARE(f.Field("ID_Clana")->Value().toInt(), 3);
        QCOMPARE(f.lookup->currentText(), QStringLiteral("3"));
        f.loans.Cancel();
        QCOMPARE(f.lookup->currentIndex(), -1);
    }
};

QTEST_MAIN(DataControlsTest)
#include "tst_datacontrols.moc"
