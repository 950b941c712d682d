// The loan browser window with the program's three windows, over a fixture database.
#include "browser/Unit2.h"
#include "controls/DataGrid.h"
#include "controls/DataNavigator.h"
#include "database/Dataset.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "tests/ProgramFixture.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QCloseEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QToolButton>

#include <memory>

namespace {

// Loan 12 names a member and an item a title that are not there, as other programs
// may leave them; loan 13 has no items.
const char* const kRows = R"(
PRAGMA foreign_keys = OFF;
INSERT INTO "Clan" VALUES (1, 'Ana', 'Antic', 'A 1'), (2, 'Boris', 'Bojic', 'B 2');
INSERT INTO "Naslov" VALUES (1, 'Na Drini cuprija', 'Ivo Andric', 'N-1'), (2, 'Seobe', 'Milos Crnjanski', 'N-2'),
  (3, 'Dervis i smrt', 'Mesa Selimovic', 'N-3');
INSERT INTO "Revers" VALUES (10, 1, '2026-03-04'), (11, 2, '2026-03-05'), (12, 99, '2026-03-06'), (13, 1, NULL);
INSERT INTO "Stavke_Reversa" VALUES (10, 1, NULL), (10, 2, '2026-04-01'), (11, 3, NULL), (12, 77, NULL);
)";

// Counts how often a window was shown and closes it again at once.
class ShowSpy : public QObject {
public:
    explicit ShowSpy(QDialog* dialog) : dialog_(dialog) { dialog->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            ++shown;
            QMetaObject::invokeMethod(dialog_, [d = dialog_] { d->reject(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDialog* dialog_;
};

using testing::ClickCell;
using testing::Key;
using testing::Rows;
using testing::Type;

// The program over the rows above.
struct Fixture : testing::Program {
    Fixture() : Program(kRows) {}
};

QStringList Titles(const DataGrid* grid) {
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c) titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

}  // namespace

class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    // The view refuses to commit or close an editor it has let go already, which would
    // leave the grid's handling of the cell half done.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view"))); }

    void windowAsDesigned() {
        Fixture f;
        QCOMPARE(Form2->pos(), QPoint(264, 173));
        QVERIFY(f.Show());
        // Shown, it is wholly on the screen, or as much of it as the screen holds.
        const QRect screen = Form2->screen()->availableGeometry();
        QCOMPARE(Form2->frameGeometry().intersected(screen).size(), Form2->frameGeometry().size().boundedTo(screen.size()));
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Program"));
        QCOMPARE(Form2->size(), QSize(829, 546));
        QCOMPARE(Form2->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(Form2->font().pointSize(), 8);
        const struct {
            const char* name;
            const char* text;
            QRect place;
        } labels[] = {{"Label4", "Reversi", {128, 120, 94, 32}},
                      {"Label1", "Clanovi", {512, 120, 90, 32}},
                      {"Label3", "Stavke reversa", {88, 328, 182, 32}},
                      {"Label2", "Naslovi", {520, 328, 92, 32}},
                      {"Button1", "Otvori Bazu", {192, 64, 75, 25}},
                      {"Button2", "Zatvori Bazu", {192, 88, 75, 25}},
                      {"Button3", "Novi revers", {40, 112, 75, 25}}};
        for (const auto& l : labels) {
            QWidget* w = f.Find(l.name);
            QVERIFY2(w, l.name);
            QCOMPARE(w->geometry(), l.place);
            const QString text = w->property("text").toString();
            QCOMPARE(text, QString::fromLatin1(l.text));
            if (qobject_cast<QLabel*>(w)) QCOMPARE(w->font().pointSize(), 20);
        }
        const struct {
            const char* name;
            QRect place;
            QStringList columns;
        } grids[] = {{"DBGrid1", {40, 152, 281, 120}, {"ID", "ID_Clana", "Datum"}},
                     {"DBGrid2", {368, 152, 417, 120}, {"ID", "Ime", "Prezime", "Adresa"}},
                     {"DBGrid3", {32, 368, 297, 120}, {}},
                     {"DBGrid4", {368, 368, 433, 120}, {"ID", "Naziv", "Ime_Autora", "Sifra_Naslova"}}};
        for (const auto& g : grids) {
            DataGrid* grid = f.Grid(QString::fromLatin1(g.name));
            QVERIFY2(grid, g.name);
            QCOMPARE(grid->geometry(), g.place);
            QCOMPARE(Titles(grid), g.columns);  // closed: only a given list shows
        }
        QCOMPARE(f.Find("DBNavigator1")->geometry(), QRect(56, 272, 240, 25));
        QVERIFY(!f.Grid(QStringLiteral("DBGrid1"))->GetOptions().testFlag(DataGrid::dgEditing));
        for (const char* name : {"DBGrid2", "DBGrid3", "DBGrid4"})
            QCOMPARE(f.Grid(QString::fromLatin1(name))->GetOptions(), DataGrid::DefaultOptions);
        DataGrid* members = f.Grid(QStringLiteral("DBGrid2"));
        DataGrid* titles = f.Grid(QStringLiteral("DBGrid4"));
        for (int c = 1; c <= 3; ++c) QCOMPARE(members->columnWidth(c), 100);
        QCOMPARE(titles->columnWidth(1), 100);
        QCOMPARE(titles->columnWidth(2), 100);

        f.Click("Button1");
        QCOMPARE(Titles(f.Grid(QStringLiteral("DBGrid3"))), (QStringList{"ID_Reversa", "ID_Naslova", "Datum_Vracanja"}));
        QCOMPARE(titles->model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(titles->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignLeft));
    }

    void tabOrderStartsAtTheLoans() {
        Fixture f;
        QVERIFY(f.Show());
        QCOMPARE(QApplication::focusWidget(), f.Find("DBGrid1"));
        QStringList order;
        QWidget* w = f.Find("DBGrid1");
        for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order, (QStringList{"DBGrid1", "DBGrid2", "Button1", "Button2", "DBGrid3", "DBGrid4", "Button3"}));
    }

    // The grids under the loans follow the current loan, and the titles the current item.
    void gridsFollowTheCurrentLoan_data() {
        QTest::addColumn<int>("loan");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("two items") << 0 << QStringList{"1|Ana|Antic|A 1"} << QStringList{"10|1|", "10|2|1.4.2026"}
                                   << QStringList{"1|Na Drini cuprija|Ivo Andric|N-1"};
        QTest::newRow("one item") << 1 << QStringList{"2|Boris|Bojic|B 2"} << QStringList{"11|3|"}
                                  << QStringList{"3|Dervis i smrt|Mesa Selimovic|N-3"};
        QTest::newRow("no member, no title") << 2 << QStringList{} << QStringList{"12|77|"} << QStringList{};
        QTest::newRow("no items") << 3 << QStringList{"1|Ana|Antic|A 1"} << QStringList{} << QStringList{};
    }
    void gridsFollowTheCurrentLoan() {
        QFETCH(int, loan);
        QFETCH(QStringList, members);
        QFETCH(QStringList, items);
        QFETCH(QStringList, titles);
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        QCOMPARE(Rows(loans), (QStringList{"10|1|4.3.2026", "11|2|5.3.2026", "12|99|6.3.2026", "13|1|"}));
        ClickCell(loans, loan, 1);
        QCOMPARE(Form2->tblReversi->RecNo(), loan);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid2"))), members);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid3"))), items);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid4"))), titles);
    }

    void theTitleFollowsTheCurrentItem() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* items = f.Grid(QStringLiteral("DBGrid3"));
        ClickCell(items, 1, 0);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid4"))), QStringList{"2|Seobe|Milos Crnjanski|N-2"});
    }

    // Typed into a cell, stored when the row is left: the member, an item, a title.
    void editingInPlaceStoresOnLeavingTheRow_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("member") << "DBGrid2" << 3 << "Nova 5" << "SELECT \"Adresa\" FROM \"Clan\" WHERE \"ID\" = 1";
        QTest::newRow("item") << "DBGrid3" << 2 << "2.2.2026"
                              << "SELECT \"Datum_Vracanja\" FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" = 10 AND \"ID_Naslova\" = 1";
        QTest::newRow("title") << "DBGrid4" << 2 << "I. Andric" << "SELECT \"Ime_Autora\" FROM \"Naslov\" WHERE \"ID\" = 1";
    }
    void editingInPlaceStoresOnLeavingTheRow() {
        QFETCH(QString, grid);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, query);
        Fixture f;
        QVERIFY(f.ShowOpen());
        const QString before = f.database.Exec(query);
        DataGrid* g = f.Grid(grid);
        ClickCell(g, 0, column);
        Type(typed);
        QCOMPARE(f.database.Exec(query), before);
        Key(Qt::Key_Down);  // the next row, or a new one after the last
        QCOMPARE(f.database.Exec(query), grid == QLatin1String("DBGrid3") ? QStringLiteral("2026-02-02") : typed);
        f.Find("Button1")->setFocus();  // the untouched new row, if any, goes
        QCOMPARE(Form2->tblReversi->RecordCount(), 4);
        QCOMPARE(f.database.Count(QStringLiteral("Clan")), 2);
        QCOMPARE(f.database.Count(QStringLiteral("Stavke_Reversa")), 4);
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 3);
    }

    // Keys typed at once after a click on the current cell (which starts its edit only
    // once no double-click can follow) open the edit with the first of them: none is
    // lost, in any grid, however often.
    void keysTypedAtOnceAfterAClickAreKept_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::newRow("members") << "DBGrid2" << 1;
        QTest::newRow("items") << "DBGrid3" << 2;
        QTest::newRow("titles") << "DBGrid4" << 1;
    }
    void keysTypedAtOnceAfterAClickAreKept() {
        QFETCH(QString, grid);
        QFETCH(int, column);
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* g = f.Grid(grid);
        ClickCell(g, 0, column);
        for (int i = 0; i < 20; ++i) {
            Key(Qt::Key_Insert);
            ClickCell(g, 0, column);  // the new row's cell, current already
            Type(QStringLiteral("Nova knjiga"));
            auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY2(cell && g->isAncestorOf(cell), qPrintable(QString::number(i)));
            QCOMPARE(cell->text(), QStringLiteral("Nova knjiga"));
            Key(Qt::Key_Escape);
            Key(Qt::Key_Escape);
            QCOMPARE(g->DataSource()->DataSet()->State(), db::DataSetState::Browse);
        }
    }

    // A scanner types each title's code and Return, at full speed: each Return takes its
    // code into the cell's field and ends the cell's edit, so the next code starts a new
    // one. The item is stored with the last code read, never with codes run together
    // (12 is no title, 312 neither).
    void scannedCodesWithReturnStayApart_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("key");
        QTest::newRow("two codes, Return") << QStringList{"1", "2"} << int(Qt::Key_Return);
        QTest::newRow("three codes, keypad Enter") << QStringList{"3", "1", "2"} << int(Qt::Key_Enter);
        QTest::newRow("a second Return") << QStringList{"1", "", "2", ""} << int(Qt::Key_Return);
    }
    void scannedCodesWithReturnStayApart() {
        QFETCH(QStringList, codes);
        QFETCH(int, key);
        Fixture f;
        QVERIFY(f.ShowOpen());
        ClickCell(f.Grid(QStringLiteral("DBGrid1")), 1, 0);  // loan 11, one item: title 3
        DataGrid* items = f.Grid(QStringLiteral("DBGrid3"));
        ClickCell(items, 0, 1);
        Key(Qt::Key_Insert);
        testing::AnswerBoxes boxes;
        for (const QString& code : codes) {
            Type(code);
            Key(Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(QApplication::focusWidget(), items);  // the cell's edit is over
        QCOMPARE(Form2->tblStavkeReversa->State(), db::DataSetState::Insert);
        QCOMPARE(Rows(items), (QStringList{"11|2|", "11|3|"}));
        Key(Qt::Key_Down);
        QVERIFY_BOXES(boxes);
        QCOMPARE(f.database.Column(QStringLiteral("SELECT \"ID_Naslova\" FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" = 11 ORDER BY 1")),
                 (QStringList{"2", "3"}));
        QCOMPARE(Form2->isVisible(), true);
    }

    // A text of any length goes into a cell whole, typed into or pasted (a line edit's
    // own limit, 32,767, would cut it unsaid); a field declared with a size refuses a
    // longer one, naming the field and the size, and the text stays in its cell.
    void longTextsGoInWholeOrAreRefused_data() {
        QTest::addColumn<bool>("pasted");  // else F2, End, Backspace and two letters on a stored text
        QTest::addColumn<int>("size");     // the address's declared size; 0: none
        QTest::newRow("typed") << false << 0;
        QTest::newRow("pasted") << true << 0;
        QTest::newRow("typed beyond a declared size") << false << 100000;
        QTest::newRow("pasted beyond a declared size") << true << 99999;
    }
    void longTextsGoInWholeOrAreRefused() {
        QFETCH(bool, pasted);
        QFETCH(int, size);
        Fixture f;
        if (size > 0)
            f.database.Exec(testing::OnServer()
                                ? QStringLiteral("ALTER TABLE \"Clan\" ALTER COLUMN \"Adresa\" TYPE varchar(%1)").arg(size)
                                : QStringLiteral("PRAGMA foreign_keys = OFF; CREATE TABLE \"Clan_\" (\"ID\" INTEGER PRIMARY KEY, "
                                                 "\"Ime\" TEXT, \"Prezime\" TEXT, \"Adresa\" VARCHAR(%1)); "
                                                 "INSERT INTO \"Clan_\" SELECT * FROM \"Clan\"; DROP TABLE \"Clan\"; "
                                                 "ALTER TABLE \"Clan_\" RENAME TO \"Clan\";")
                                      .arg(size));
        const QString address = QStringLiteral("SELECT \"Adresa\" FROM \"Clan\" WHERE \"ID\" = 1");
        const QString longText = QString(99998, QLatin1Char('a')) + QStringLiteral("\u0160b");  // 100,000 characters
        QString expected = longText;
        if (!pasted) {
            f.database.Exec(QStringLiteral("UPDATE \"Clan\" SET \"Adresa\" = '%1' WHERE \"ID\" = 1").arg(longText));
            expected = longText.chopped(1) + QStringLiteral("xy");
        }
        const QString before = f.database.Exec(address);
        QVERIFY(f.ShowOpen());
        DataGrid* members = f.Grid(QStringLiteral("DBGrid2"));
        ClickCell(members, 0, 2);
        Key(Qt::Key_Tab);  // on to the address, not yet edited
        Key(Qt::Key_F2);
        if (pasted) {
            QGuiApplication::clipboard()->setText(longText);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_V, Qt::ControlModifier);
        } else {
            Key(Qt::Key_End);
            Key(Qt::Key_Backspace);
            Type(QStringLiteral("xy"));
        }
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(cell && members->isAncestorOf(cell));
        QCOMPARE(cell->text().size(), expected.size());
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        if (size > 0) boxes.Expect();
        Key(Qt::Key_Down);  // leaves the row: stored
        QVERIFY_BOXES(boxes);
        if (size == 0) {
            QCOMPARE(f.database.Exec(address).size(), expected.size());
            QVERIFY(f.database.Exec(address) == expected);
            return;
        }
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Polje \"Adresa\" prima najviše %1 znakova, a tekst ih ima %2: tekst nije upisan.")
                                                .arg(size)
                                                .arg(expected.size())});
        QVERIFY(f.database.Exec(address) == before);
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Edit);
        QVERIFY(members->EditorModified());
        QVERIFY(cell && cell->text() == expected);
    }

    // An item added under a loan takes the loan's "ID" by itself.
    void newItemTakesTheLoan() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        ClickCell(f.Grid(QStringLiteral("DBGrid1")), 3, 0);  // loan 13, no items
        DataGrid* items = f.Grid(QStringLiteral("DBGrid3"));
        items->setFocus();
        Key(Qt::Key_Insert);
        QCOMPARE(Rows(items), QStringList{"13||"});
        Key(Qt::Key_Right);
        Type(QStringLiteral("2"));
        f.Find("Button3")->setFocus();
        Form2->tblStavkeReversa->Post();
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT count(*) FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" = 13 AND \"ID_Naslova\" = 2")),
                 QStringLiteral("1"));
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid4"))), QStringList{"2|Seobe|Milos Crnjanski|N-2"});
    }

    void escapeDropsTheChanges() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* members = f.Grid(QStringLiteral("DBGrid2"));
        ClickCell(members, 0, 1);
        Type(QStringLiteral("Anja"));
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Browse);
        QCOMPARE(Rows(members), QStringList{"1|Ana|Antic|A 1"});
        QVERIFY(Form2->isVisible());  // Esc is the grid's, not the window's
        Key(Qt::Key_Escape);
        QVERIFY(Form2->isVisible());
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT \"Ime\" FROM \"Clan\" WHERE \"ID\" = 1")), QStringLiteral("Ana"));
    }

    // Ctrl+Delete asks in every grid. A member or title still named by a loan or an
    // item is refused by the engine, and that shows.
    void ctrlDeleteAsksInEveryGrid_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("refused");
        const struct {
            const char* grid;
            const char* table;
            bool deletable;
        } grids[] = {{"DBGrid1", "Revers", true}, {"DBGrid2", "Clan", false},
                     {"DBGrid3", "Stavke_Reversa", true}, {"DBGrid4", "Naslov", false}};
        for (const auto& g : grids) {
            QTest::addRow("%s ok", g.grid) << g.grid << g.table << true << (g.deletable ? 1 : 0) << !g.deletable;
            QTest::addRow("%s cancel", g.grid) << g.grid << g.table << false << 0 << false;
        }
    }
    void ctrlDeleteAsksInEveryGrid() {
        QFETCH(QString, grid);
        QFETCH(QString, table);
        QFETCH(bool, ok);
        QFETCH(int, deleted);
        QFETCH(bool, refused);
        Fixture f;
        QVERIFY(f.ShowOpen());
        // The loan without items can go; the others' rows come from loan 10.
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        DataGrid* g = f.Grid(grid);
        ClickCell(loans, g == loans ? 3 : 0, 0);
        if (g != loans) ClickCell(g, 0, 0);
        const int before = f.database.Count(table);
        const int rows = g->model()->rowCount();
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (refused) boxes.Expect();
        Key(Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts().first(), QStringLiteral("Delete record?"));
        if (refused) QVERIFY2(boxes.Texts().last().contains(QStringLiteral("FOREIGN KEY")), qPrintable(boxes.Texts().last()));
        QCOMPARE(f.database.Count(table), before - deleted);
        QCOMPARE(g->model()->rowCount(), rows - deleted);
    }

    // A duplicate title code: the error shows, the typed value stays pending.
    void rejectedRecordStaysPending() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* titles = f.Grid(QStringLiteral("DBGrid4"));
        ClickCell(titles, 0, 3);
        Type(QStringLiteral("N-3"));
        {
            testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
            boxes.Expect();
            Key(Qt::Key_Down);
            QVERIFY_BOXES(boxes);
            QVERIFY2(boxes.Texts().first().contains(QStringLiteral("UNIQUE")), qPrintable(boxes.Texts().first()));
        }
        QCOMPARE(Form2->tblNaslovi->State(), db::DataSetState::Edit);
        QCOMPARE(Rows(titles), QStringList{"1|Na Drini cuprija|Ivo Andric|N-3"});
        // Another loan means leaving the title first: refused again, the loan stays.
        QVERIFY(f.Reactivate());
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        {
            testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
            boxes.Expect();
            ClickCell(loans, 1, 0);
            QVERIFY_BOXES(boxes);
        }
        QCOMPARE(Form2->tblReversi->RecNo(), 0);
        QCOMPARE(loans->currentIndex().row(), 0);
        QCOMPARE(Form2->tblNaslovi->State(), db::DataSetState::Edit);
        QCOMPARE(Rows(titles), QStringList{"1|Na Drini cuprija|Ivo Andric|N-3"});
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT \"Sifra_Naslova\" FROM \"Naslov\" WHERE \"ID\" = 1")), QStringLiteral("N-1"));
    }

    // A move the pending record below refuses, by mouse, key or the bar, in the loans
    // and in the items: the grid's highlight stays on the record that stays current,
    // so that the bar's delete then takes the loan the user sees.
    void refusedMoveLeavesTheHighlightOnTheCurrentRecord_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("move");
        for (const char* move : {"click", "up", "page up", "ctrl+home", "navigator"})
            QTest::addRow("loans, %s", move) << "DBGrid1" << move;
        for (const char* move : {"click", "down", "ctrl+end"}) QTest::addRow("items, %s", move) << "DBGrid3" << move;
    }
    void refusedMoveLeavesTheHighlightOnTheCurrentRecord() {
        QFETCH(QString, grid);
        QFETCH(QString, move);
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        const bool inLoans = grid == QLatin1String("DBGrid1");
        DataGrid* g = f.Grid(grid);
        // Loan 13, whose member gets an ID that cannot be stored; or loan 10's first
        // item, whose title does.
        if (inLoans) ClickCell(loans, 3, 0);
        ClickCell(f.Grid(inLoans ? QStringLiteral("DBGrid2") : QStringLiteral("DBGrid4")), 0, 0);
        Type(QStringLiteral("abc"));
        g->setFocus();
        const int row = inLoans ? 3 : 0;
        const QModelIndex cell = g->currentIndex();
        QCOMPARE(cell.row(), row);
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        if (move == QLatin1String("click"))
            ClickCell(g, inLoans ? 0 : 1, 1);
        else if (move == QLatin1String("up"))
            Key(Qt::Key_Up);
        else if (move == QLatin1String("down"))
            Key(Qt::Key_Down);
        else if (move == QLatin1String("page up"))
            Key(Qt::Key_PageUp);
        else if (move == QLatin1String("ctrl+home"))
            Key(Qt::Key_Home, Qt::ControlModifier);
        else if (move == QLatin1String("ctrl+end"))
            Key(Qt::Key_End, Qt::ControlModifier);
        else
            f.Find<DataNavigator>("DBNavigator1")->ButtonAt(DataNavigator::nbFirst)->click();
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("'abc' is not a valid integer for field \"ID\" (expected a whole number, e.g. 42)")});
        QCOMPARE(g->DataSource()->DataSet()->RecNo(), row);
        QCOMPARE(g->currentIndex(), cell);
        QCOMPARE(g->selectionModel()->selectedIndexes(), QModelIndexList{cell});
        if (!inLoans) return;

        // The member's change dropped, the bar's "−" deletes the loan highlighted.
        Form2->tblClanovi->Cancel();
        testing::AnswerBoxes sure;
        sure.Expect(QMessageBox::Ok);
        f.Find<DataNavigator>("DBNavigator1")->ButtonAt(DataNavigator::nbDelete)->click();
        QVERIFY_BOXES(sure);
        QCOMPARE(f.database.Column(QStringLiteral("SELECT \"ID\" FROM \"Revers\" ORDER BY 1")), (QStringList{"10", "11", "12"}));
        QCOMPARE(f.database.Count(QStringLiteral("Stavke_Reversa")), 4);
    }

    // A key that fails and the user's next input in the same burst, before the box has
    // come: the input waits for nothing and goes, so that the box then shows the
    // failure as it was, alone, and nothing acts on a record the user has not seen the
    // error of.
    void inputInTheBurstOfAFailureIsNotTaken_data() {
        QTest::addColumn<QString>("next");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Zatvori Bazu") << "Button2";
        QTest::newRow("Ctrl+Delete") << "Ctrl+Delete";
        QTest::newRow("the navigator's delete") << "Delete";
        QTest::newRow("the navigator's refresh") << "Refresh";
        QTest::newRow("the window's close box") << "close";
    }
    void inputInTheBurstOfAFailureIsNotTaken() {
        QFETCH(QString, next);
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* members = f.Grid(QStringLiteral("DBGrid2"));
        ClickCell(members, 0, 0);
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        Type(QStringLiteral("abc"));
        Key(Qt::Key_Down);  // the member cannot be stored: its box is on its way
        if (next == QLatin1String("Esc"))
            Key(Qt::Key_Escape);
        else if (next == QLatin1String("Ctrl+Delete"))
            Key(Qt::Key_Delete, Qt::ControlModifier);
        else if (next == QLatin1String("Button2"))
            QTest::mouseClick(f.Find<QPushButton>("Button2"), Qt::LeftButton);
        else if (next == QLatin1String("close")) {
            // As the window system sends it for a click on the close box.
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            QCoreApplication::sendEvent(Form2->windowHandle(), &close);
        } else
            QTest::mouseClick(f.Find<DataNavigator>("DBNavigator1")->findChild<QToolButton*>(next), Qt::LeftButton);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("'abc' is not a valid integer for field \"ID\" (expected a whole number, e.g. 42)")});
        for (auto* t : {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi}) QVERIFY(t->Active());
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Edit);
        QCOMPARE(Rows(members).value(0), QStringLiteral("abc|Ana|Antic|A 1"));
        QCOMPARE(f.database.Count(QStringLiteral("Revers")), 4);
        QCOMPARE(f.database.Count(QStringLiteral("Clan")), 2);
        // Once the box is answered, the keys act again.
        QVERIFY(f.Reactivate());
        members->setFocus();
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Browse);
    }

    // The bar's refresh or "Zatvori Bazu" while a cell editor is open, empty or typed in,
    // on a new row or not: the tables are read again or closed, nothing is added to a
    // table on its way out, and nothing is said.
    void refreshOrCloseWithACellEditorOpen_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("button");
        for (const char* button : {"Refresh", "Button2"}) {
            QTest::addRow("items, a new row, %s", button) << "DBGrid3" << 1 << true << button;
            QTest::addRow("items, an empty last cell, %s", button) << "DBGrid3" << 2 << false << button;
            QTest::addRow("members, a new row, %s", button) << "DBGrid2" << 1 << true << button;
            QTest::addRow("titles, %s", button) << "DBGrid4" << 1 << false << button;
        }
    }
    void refreshOrCloseWithACellEditorOpen() {
        QFETCH(QString, grid);
        QFETCH(int, column);
        QFETCH(bool, newRow);
        QFETCH(QString, button);
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* g = f.Grid(grid);
        ClickCell(g, 0, column);
        if (newRow) Key(Qt::Key_Insert);
        Key(Qt::Key_F2);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        testing::AnswerBoxes boxes;
        if (button == QLatin1String("Refresh"))
            QTest::mouseClick(f.Find<DataNavigator>("DBNavigator1")->ButtonAt(DataNavigator::nbRefresh), Qt::LeftButton);
        else
            QTest::mouseClick(f.Find<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY_BOXES(boxes);
        QCOMPARE(f.database.Count(QStringLiteral("Stavke_Reversa")), 4);
        QCOMPARE(f.database.Count(QStringLiteral("Clan")), 2);
        if (button == QLatin1String("Refresh")) {
            QCOMPARE(g->DataSource()->DataSet()->State(), db::DataSetState::Browse);
            QCOMPARE(g->model()->rowCount(), grid == QLatin1String("DBGrid3") ? 2 : 1);
        }
    }

    // A new item that repeats one of the loan's titles: refused on leaving it, it stays
    // new with what was typed, and the loan stays current.
    void rejectedNewItemStaysPending() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* items = f.Grid(QStringLiteral("DBGrid3"));
        items->setFocus();
        Key(Qt::Key_Insert);
        Key(Qt::Key_Right);
        Type(QStringLiteral("2"));
        {
            testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
            boxes.Expect();
            ClickCell(f.Grid(QStringLiteral("DBGrid1")), 1, 0);
            QVERIFY_BOXES(boxes);
            QVERIFY2(boxes.Texts().first().contains(QStringLiteral("UNIQUE")), qPrintable(boxes.Texts().first()));
        }
        QCOMPARE(Form2->tblReversi->RecNo(), 0);
        QCOMPARE(Form2->tblStavkeReversa->State(), db::DataSetState::Insert);
        QCOMPARE(Rows(items), (QStringList{"10|2|", "10|1|", "10|2|1.4.2026"}));
        QCOMPARE(f.database.Count(QStringLiteral("Stavke_Reversa")), 4);
    }

    void newLoanOpensTheEditorOnAnEmptyRow() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        QStringList seen;
        const testing::WhenShown editor(Form3, [&] {
            seen << QString::number(loans->currentIndex().row()) << loans->model()->headerData(4, Qt::Vertical).toString()
                 << Rows(loans).value(4);
            for (const char* name : {"DBGrid2", "DBGrid3", "DBGrid4"})
                seen << QString::number(f.Grid(QString::fromLatin1(name))->model()->rowCount());
            seen << QString::number(QApplication::activeModalWidget() == Form3);
            Form3->reject();
        });
        f.Click("Button3");
        QCOMPARE(seen, (QStringList{"4", "*", "||", "0", "0", "0", "1"}));
    }

    void newLoanOnClosedTablesShowsTheErrorOnly() {
        Fixture f;
        QVERIFY(f.Show());
        ShowSpy editor(Form3);
        testing::AnswerBoxes boxes;
        boxes.Expect();
        f.Click("Button3");
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Cannot perform this operation on a closed dataset.")});
        QCOMPARE(editor.shown, 0);
    }

    void doubleClickOnTheLoansOpensTheEditor_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("where");
        QTest::newRow("a loan") << true << "cell";
        QTest::newRow("a loan's indicator") << true << "indicator";
        QTest::newRow("the titles") << true << "title";
        QTest::newRow("the empty area") << true << "empty";
        QTest::newRow("tables closed") << false << "empty";
    }
    void doubleClickOnTheLoansOpensTheEditor() {
        QFETCH(bool, open);
        QFETCH(QString, where);
        Fixture f;
        QVERIFY(open ? f.ShowOpen() : f.Show());
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        if (open) ClickCell(loans, 1, 0);
        ShowSpy editor(Form3);
        if (where == QLatin1String("cell"))
            QTest::mouseDClick(loans->viewport(), Qt::LeftButton, {}, loans->visualRect(loans->model()->index(2, 0)).center());
        else if (where == QLatin1String("indicator"))  // through the window: press, release, press, double-click
            QTest::mouseDClick(Form2->windowHandle(), Qt::LeftButton, {},
                               loans->verticalHeader()->viewport()->mapTo(
                                   Form2, QPoint(5, loans->visualRect(loans->model()->index(2, 0)).center().y())));
        else if (where == QLatin1String("title"))
            QTest::mouseDClick(loans->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        else
            QTest::mouseDClick(loans->viewport(), Qt::LeftButton, {}, QPoint(20, loans->viewport()->height() - 3));
        QCOMPARE(editor.shown, 1);
        // The first click of a double-click on a loan makes it current; elsewhere the
        // current loan stays.
        const bool onALoan = where == QLatin1String("cell") || where == QLatin1String("indicator");
        if (open) QCOMPARE(Form2->tblReversi->RecNo(), onALoan ? 2 : 1);
    }

    // Opening open tables and closing closed ones changes nothing and says nothing.
    void openAndCloseTwice() {
        Fixture f;
        QVERIFY(f.Show());
        testing::AnswerBoxes boxes;
        f.Click("Button2");
        f.Click("Button2");
        QVERIFY(!Form2->tblReversi->Active());
        f.Click("Button1");
        ClickCell(f.Grid(QStringLiteral("DBGrid1")), 1, 0);
        f.Click("Button1");
        QCOMPARE(Form2->tblReversi->RecNo(), 1);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid2"))), QStringList{"2|Boris|Bojic|B 2"});
        f.Click("Button2");
        for (auto* t : {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi}) QVERIFY(!t->Active());
        QCOMPARE(f.Grid(QStringLiteral("DBGrid1"))->model()->rowCount(), 0);
        QVERIFY_BOXES(boxes);
    }

    // "Zatvori Bazu" with a member being typed in drops the change without a question.
    void closingDropsAPendingRecord() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        ClickCell(f.Grid(QStringLiteral("DBGrid2")), 0, 1);
        Type(QStringLiteral("Anja"));
        testing::AnswerBoxes boxes;
        f.Click("Button2");
        QVERIFY(!Form2->tblClanovi->Active());
        QVERIFY_BOXES(boxes);
        f.Click("Button1");
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid2"))), QStringList{"1|Ana|Antic|A 1"});
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT \"Ime\" FROM \"Clan\" WHERE \"ID\" = 1")), QStringLiteral("Ana"));
    }

    void openWithoutTheFileShowsTheError() {
        FILE_ONLY("a missing file");
        Fixture f;
        QFile::remove(f.database.FilePath());
        QVERIFY(f.Show());
        testing::AnswerBoxes boxes;
        boxes.Expect();
        f.Click("Button1");
        QVERIFY_BOXES(boxes);
        QVERIFY(!Form2->tblReversi->Active());
    }

    // A desk pointed at a server that is not there is told so, with the server's host
    // and libpq's reason, and never opens a file instead, not even one that is there.
    void openWithTheServerDownShowsTheError() {
        Fixture f;
        const QByteArray named = qgetenv("PROJEKAT_SERVER");
        const QString down = QDir::tempPath() + QStringLiteral("/no-server-here");
        qputenv("PROJEKAT_SERVER", QStringLiteral("host=%1 dbname=biblioteka").arg(down).toUtf8());
        // Put back however the test ends, so that the tests after it reach their own desk.
        const auto restore = qScopeGuard([&] {
            if (named.isEmpty())
                qunsetenv("PROJEKAT_SERVER");
            else
                qputenv("PROJEKAT_SERVER", named);
        });
        const QString file = QDir::current().filePath(QStringLiteral("Projekat.mdb"));
        const bool fileThere = QFileInfo::exists(file);
        QVERIFY(f.Show());
        testing::AnswerBoxes boxes;
        boxes.Expect();
        f.Click("Button1");
        QVERIFY_BOXES(boxes);
        const QString text = boxes.Texts().value(0);
        QVERIFY2(text.startsWith(QStringLiteral("Veza sa serverom baze podataka nije uspostavljena (server %1, baza biblioteka): ").arg(down)),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String(".s.PGSQL.")), qPrintable(text));
        for (auto* t : {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi}) QVERIFY(!t->Active());
        QCOMPARE(QFileInfo::exists(file), fileThere);
    }

    // Closed and shown again, the window has its tables open on the same records.
    void closingOnlyHides() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        // The second loan, then its only item; then the first loan's second item, which
        // no default would make current.
        ClickCell(f.Grid(QStringLiteral("DBGrid1")), 1, 0);
        ClickCell(f.Grid(QStringLiteral("DBGrid3")), 0, 0);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid4"))), QStringList{"3|Dervis i smrt|Mesa Selimovic|N-3"});
        ClickCell(f.Grid(QStringLiteral("DBGrid1")), 0, 0);
        ClickCell(f.Grid(QStringLiteral("DBGrid3")), 1, 1);
        Form2->close();
        QVERIFY(!Form2->isVisible());
        QVERIFY(f.Show());
        for (auto* t : {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi}) QVERIFY(t->Active());
        QCOMPARE(Form2->tblReversi->RecNo(), 0);
        QCOMPARE(f.Grid(QStringLiteral("DBGrid1"))->currentIndex().row(), 0);
        QCOMPARE(Form2->tblStavkeReversa->RecNo(), 1);
        QCOMPARE(f.Grid(QStringLiteral("DBGrid3"))->currentIndex(), f.Grid(QStringLiteral("DBGrid3"))->model()->index(1, 1));
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid4"))), QStringList{"2|Seobe|Milos Crnjanski|N-2"});
    }

    // The loans grid cannot be edited in place: no key starts, inserts or appends a loan.
    void loansGridKeysChangeNoLoan_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::newRow("down on the last row") << 3 << int(Qt::Key_Down);
        QTest::newRow("tab on the last cell") << 3 << int(Qt::Key_Tab);
        QTest::newRow("insert") << 1 << int(Qt::Key_Insert);
        QTest::newRow("f2") << 1 << int(Qt::Key_F2);
        QTest::newRow("typing") << 1 << int(Qt::Key_7);
        QTest::newRow("backspace") << 1 << int(Qt::Key_Backspace);
    }
    void loansGridKeysChangeNoLoan() {
        QFETCH(int, row);
        QFETCH(int, key);
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* loans = f.Grid(QStringLiteral("DBGrid1"));
        ClickCell(loans, row, 2);
        testing::AnswerBoxes boxes;
        Key(Qt::Key(key));
        if (key == Qt::Key_Tab)  // out of the grid, on to the next in the tab order
            QCOMPARE(QApplication::focusWidget(), f.Find("DBGrid2"));
        else
            Key(Qt::Key_Down);  // and then nothing left to append either
        QCOMPARE(Form2->tblReversi->State(), db::DataSetState::Browse);
        QCOMPARE(Form2->tblReversi->RecordCount(), 4);
        QCOMPARE(Rows(loans), (QStringList{"10|1|4.3.2026", "11|2|5.3.2026", "12|99|6.3.2026", "13|1|"}));
        QVERIFY_BOXES(boxes);
    }

    // "Zatvori Bazu" drops whatever is pending in any grid, without a question, and
    // stores nothing.
    void closingDropsWhatIsPending_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("how");  // "type" into the cell, "new" row typed into, "bar" insert
        QTest::newRow("a new loan from the bar") << "DBGrid1" << 0 << 0 << "bar";
        QTest::newRow("a member typed into") << "DBGrid2" << 0 << 2 << "type";
        QTest::newRow("an item typed into") << "DBGrid3" << 1 << 2 << "type";
        QTest::newRow("a new item") << "DBGrid3" << 0 << 1 << "new";
        QTest::newRow("a title typed into") << "DBGrid4" << 0 << 1 << "type";
    }
    void closingDropsWhatIsPending() {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, how);
        Fixture f;
        QVERIFY(f.ShowOpen());
        const QString everything = QStringLiteral(
            "SELECT group_concat(x, ';') FROM (SELECT ID || ' ' || ID_Clana || coalesce(Datum || '', '') AS x FROM Revers "
            "UNION ALL SELECT ID || ' ' || Ime || Prezime || coalesce(Adresa, '') FROM Clan "
            "UNION ALL SELECT ID_Reversa || ' ' || ID_Naslova || coalesce(Datum_Vracanja || '', '') FROM Stavke_Reversa "
            "UNION ALL SELECT ID || ' ' || Naziv || Ime_Autora || Sifra_Naslova FROM Naslov) AS everything");
        const QString before = f.database.Exec(everything);
        DataGrid* g = f.Grid(grid);
        if (how == QLatin1String("bar")) {
            f.Find<DataNavigator>("DBNavigator1")->ButtonAt(DataNavigator::nbInsert)->click();
        } else {
            ClickCell(g, row, column);
            if (how == QLatin1String("new")) Key(Qt::Key_Insert);
            Type(QStringLiteral("3"));
        }
        QVERIFY(g->DataSource()->DataSet()->State() != db::DataSetState::Browse);
        testing::AnswerBoxes boxes;
        f.Click("Button2");
        QVERIFY_BOXES(boxes);
        for (auto* t : {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi}) QVERIFY(!t->Active());
        QCOMPARE(f.database.Exec(everything), before);
        f.Click("Button1");
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid1"))).size(), 4);
        QVERIFY_BOXES(boxes);
    }

    // A changed loan that the engine refuses: "Novi revers" shows why, the loan keeps
    // its values and stays pending, and the editor does not open.
    void newLoanAfterARefusedLoanShowsTheError() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        Form2->tblReversi->Edit();
        Form2->tblReversi->FieldByName(QStringLiteral("ID_Clana"))->SetText(QStringLiteral("99"));
        ShowSpy editor(Form3);
        testing::AnswerBoxes boxes;
        boxes.Expect();
        f.Click("Button3");
        QVERIFY_BOXES(boxes);
        QVERIFY2(boxes.Texts().first().contains(QStringLiteral("FOREIGN KEY")), qPrintable(boxes.Texts().first()));
        QCOMPARE(editor.shown, 0);
        QCOMPARE(Form2->tblReversi->State(), db::DataSetState::Edit);
        QCOMPARE(Form2->tblReversi->RecordCount(), 4);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid1"))).first(), QStringLiteral("10|99|4.3.2026"));
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT ID_Clana FROM Revers WHERE ID = 10")), QStringLiteral("1"));
    }

    // A table that cannot be read, or lacks a field a window shows (the editor's date
    // box included): those opened before it stay open, the rest closed, so that
    // nothing is stored without the user having seen it.
    void openStopsAtTheFirstTableThatFails_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("message");
        const QString drop = QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE \"%1\"");
        QTest::newRow("loans") << drop.arg("Revers") << 0 << "no such table: Revers.";
        QTest::newRow("members") << drop.arg("Clan") << 1 << "no such table: Clan.";
        QTest::newRow("items") << drop.arg("Stavke_Reversa") << 2 << "no such table: Stavke_Reversa.";
        QTest::newRow("titles") << drop.arg("Naslov") << 3 << "no such table: Naslov.";
        const QString dropColumn = QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\"");
        QTest::newRow("loans without a date") << dropColumn.arg("Revers", "Datum") << 0 << "Field 'Datum' not found.";
        QTest::newRow("members without an address") << dropColumn.arg("Clan", "Adresa") << 1 << "Field 'Adresa' not found.";
        QTest::newRow("titles without a name") << dropColumn.arg("Naslov", "Naziv") << 3 << "Field 'Naziv' not found.";
    }
    void openStopsAtTheFirstTableThatFails() {
        QFETCH(QString, sql);
        QFETCH(int, opened);
        QFETCH(QString, message);
        Fixture f;
        f.database.Exec(sql);
        QVERIFY(f.Show());
        testing::AnswerBoxes boxes;
        boxes.Expect();
        f.Click("Button1");
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{message});
        const db::TableDataset* tables[] = {Form2->tblReversi, Form2->tblClanovi, Form2->tblStavkeReversa, Form2->tblNaslovi};
        for (int i = 0; i < 4; ++i) QCOMPARE(tables[i]->Active(), i < opened);
    }

    // The bar moves through the loans.
    void navigatorMovesTheLoans() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        auto* bar = f.Find<DataNavigator>("DBNavigator1");
        bar->ButtonAt(DataNavigator::nbLast)->click();
        QCOMPARE(Form2->tblReversi->RecNo(), 3);
        QCOMPARE(f.Grid(QStringLiteral("DBGrid1"))->currentIndex().row(), 3);
        QCOMPARE(f.Grid(QStringLiteral("DBGrid3"))->model()->rowCount(), 0);
        // Another desk's loan shows after a refresh; the current loan and its member stay.
        bar->ButtonAt(DataNavigator::nbPrior)->click();
        f.database.Exec(QStringLiteral("INSERT INTO \"Revers\" VALUES (14, 2, '2026-07-01')"));
        bar->ButtonAt(DataNavigator::nbRefresh)->click();
        QCOMPARE(f.Grid(QStringLiteral("DBGrid1"))->model()->rowCount(), 5);
        QCOMPARE(Form2->tblReversi->RecNo(), 2);
        QCOMPARE(f.Grid(QStringLiteral("DBGrid1"))->currentIndex().row(), 2);
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid3"))), QStringList{"12|77|"});
    }

    // The bar's refresh reads again the tables linked to the loans too: another desk's
    // changes to the member, the items and the title show, and a change to them is
    // then stored over those, not refused as made over another user's.
    void refreshReadsTheLinkedTablesAgain() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.database.Exec(QStringLiteral("UPDATE \"Clan\" SET \"Prezime\" = 'Antic-Bojic' WHERE \"ID\" = 1; "
                                       "UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = '2026-05-05' "
                                       "WHERE \"ID_Reversa\" = 10 AND \"ID_Naslova\" = 1; "
                                       "UPDATE \"Naslov\" SET \"Ime_Autora\" = 'I. Andric' WHERE \"ID\" = 1"));
        f.Find<DataNavigator>("DBNavigator1")->ButtonAt(DataNavigator::nbRefresh)->click();
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid2"))), QStringList{"1|Ana|Antic-Bojic|A 1"});
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid3"))), (QStringList{"10|1|5.5.2026", "10|2|1.4.2026"}));
        QCOMPARE(Rows(f.Grid(QStringLiteral("DBGrid4"))), QStringList{"1|Na Drini cuprija|I. Andric|N-1"});
        testing::AnswerBoxes boxes;
        DataGrid* members = f.Grid(QStringLiteral("DBGrid2"));
        ClickCell(members, 0, 1);
        Type(QStringLiteral("Anja"));
        Key(Qt::Key_Down);
        QVERIFY_BOXES(boxes);
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT \"Ime\" || ' ' || \"Prezime\" FROM \"Clan\" WHERE \"ID\" = 1")),
                 QStringLiteral("Anja Antic-Bojic"));
    }

    // The items grid left with a title number the titles refuse (their new record cannot
    // be stored): the box opens once the focus has moved, once, and the typed number
    // stays where it was typed.
    void refusalOnLeavingTheItemsShownOnceTheFocusHasMoved() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* items = f.Grid(QStringLiteral("DBGrid3"));
        Form2->tblNaslovi->Append();
        Form2->tblNaslovi->FieldByName(QStringLiteral("ID"))->SetText(QStringLiteral("x"));
        ClickCell(items, 0, 1);
        Type(QStringLiteral("2"));
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        ClickCell(f.Grid(QStringLiteral("DBGrid1")), 0, 0);
        QCOMPARE(boxes.Shown().size(), 0);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("'x' is not a valid integer for field \"ID\" (expected a whole number, e.g. 42)")});
        // What was typed stays in the open cell, pending, and the focus goes back to it.
        QCOMPARE(Form2->tblStavkeReversa->FieldByName(QStringLiteral("ID_Naslova"))->Text(), QStringLiteral("1"));
        QCOMPARE(Form2->tblNaslovi->State(), db::DataSetState::Insert);
        QVERIFY(items->EditorModified());
        QVERIFY(f.Reactivate());
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(cell && items->isAncestorOf(cell));
        QCOMPARE(cell->text(), QStringLiteral("2"));
    }

    // A careless user across the items and the titles. The error a key raises inside a
    // cell editor is shown once the key is handled (the box's focus change closes that
    // editor); Esc on the item drops its change, the title that cannot be stored is
    // reported once and goes, and the titles show the item's title again.
    void errorsWhileTypingInTheCellsOfLinkedGrids() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        DataGrid* items = f.Grid(QStringLiteral("DBGrid3"));
        DataGrid* titles = f.Grid(QStringLiteral("DBGrid4"));
        const QStringList title1{"1|Na Drini cuprija|Ivo Andric|N-1"};
        QCOMPARE(Rows(titles), title1);
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        ClickCell(items, 0, 1);
        Key(Qt::Key_F2);
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Backspace);
        Key(Qt::Key_Return);
        QCoreApplication::processEvents();  // the cell editor takes Enter in a call it queues
        QCOMPARE(Rows(titles), QStringList());
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        Type(QStringLiteral("x"));
        // Another cell of the item's row: a click on the current cell would start
        // editing only after the double-click time.
        ClickCell(items, 0, 0);
        Key(Qt::Key_Escape);
        QCOMPARE(boxes.Shown().size(), 0);  // shown once the key is over
        const QString refused = QStringLiteral("'x' is not a valid integer for field \"ID\" (expected a whole number, e.g. 42)");
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{refused});
        QCOMPARE(Rows(items), (QStringList{"10|1|", "10|2|1.4.2026"}));
        QCOMPARE(Form2->tblNaslovi->State(), db::DataSetState::Browse);
        QCOMPARE(Rows(titles), title1);
        // The next keys in the items raise nothing more.
        QVERIFY(f.Reactivate());
        QCOMPARE(QApplication::focusWidget(), items);
        Type(QStringLiteral("2"));
        QCOMPARE(Form2->tblStavkeReversa->State(), db::DataSetState::Edit);
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{refused});
        QCOMPARE(Form2->tblStavkeReversa->State(), db::DataSetState::Browse);
        QCOMPARE(Rows(items), (QStringList{"10|1|", "10|2|1.4.2026"}));
        QCOMPARE(Rows(titles), title1);
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 3);
        QCOMPARE(f.database.Count(QStringLiteral("Stavke_Reversa")), 4);
    }
};

QTEST_MAIN(BrowserTest)
#include "tst_browser.moc"
