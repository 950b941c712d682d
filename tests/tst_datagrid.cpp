// The data grid and the navigator bar over a real table, without the program's windows.
#include "controls/DataGrid.h"
#include "controls/DataNavigator.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "tests/ControlsFixture.h"
#include "tests/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

namespace {

const char* const kTitles = R"(
INSERT INTO "Naslov" VALUES (1, 'Prvi', 'Autor A', 'S-1'), (2, 'Drugi', 'Autor B', 'S-2'),
  (3, 'Treci', 'Autor C', 'S-3'), (4, 'Cetvrti', 'Autor D', 'S-4'), (5, 'Peti', 'Autor E', 'S-5');
)";

using testing::Key;
using testing::Type;

// The title table in a grid with every option, a navigator on it, and a line edit
// to take the focus elsewhere in the same window.
struct Fixture : testing::ControlsWindow {
    db::TableDataset titles;
    db::DataSource source;
    DataGrid* grid = new DataGrid(&window);
    DataNavigator* navigator = new DataNavigator(&window);

    explicit Fixture(const QString& rows = QString::fromLatin1(kTitles)) : ControlsWindow(rows) {
        Bind(titles, source, "Naslov");
        Lay({grid, navigator});
        grid->SetDataSource(&source);
        navigator->SetDataSource(&source);
        window.resize(500, 300);
    }
    bool ShowOpen() {
        titles.Open();
        grid->setFocus();
        return Show();
    }
    QString Cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
    QString Stored(int id, const char* field) const {
        return database.Exec(QStringLiteral("SELECT \"%1\" FROM \"Naslov\" WHERE \"ID\" = %2").arg(QLatin1String(field)).arg(id));
    }
    void Click(int row, int column) { testing::ClickCell(grid, row, column); }
};

}  // namespace

class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    // The view refuses to commit or close an editor it has let go already, which would
    // leave the grid's handling of the cell half done.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view"))); }

    // Every change the dataset reports keeps the model consistent with it, so the view
    // never reads a row that is not there.
    void modelStaysConsistentThroughChanges() {
        Fixture f;
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto same = [&f] { return f.grid->model()->rowCount() == (f.titles.Active() ? f.titles.RecordCount() : 0); };
        QVERIFY(f.ShowOpen());
        QVERIFY(same());
        f.titles.MoveTo(2);
        f.titles.Insert();
        QVERIFY(same());
        f.titles.Cancel();
        f.titles.Append();
        f.titles.FieldByName(QStringLiteral("Naziv"))->SetText(QStringLiteral("Novi"));
        f.titles.Post();
        QVERIFY(same());
        QCOMPARE(f.grid->model()->rowCount(), 6);
        f.titles.First();
        f.titles.Delete();
        QVERIFY(same());
        f.database.Exec(QStringLiteral("INSERT INTO \"Naslov\" VALUES (9, 'Spolja', NULL, 'S-9')"));
        f.titles.Refresh();
        QVERIFY(same());
        QCOMPARE(f.grid->model()->rowCount(), 6);
        f.titles.Close();
        QVERIFY(same());
        QCOMPARE(f.grid->model()->columnCount(), 0);
    }

    void columnsDefaultToEveryFieldAndFollowTheList() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        QAbstractItemModel* m = f.grid->model();
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c) titles << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"ID", "Naziv", "Ime_Autora", "Sifra_Naslova"}));
        QCOMPARE(f.Cell(1, 1), QStringLiteral("Drugi"));

        f.grid->SetColumns({{QStringLiteral("Sifra_Naslova"), 77}, {QStringLiteral("ID"), -1, Qt::AlignCenter}});
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(f.Cell(0, 0), QStringLiteral("S-1"));
        QCOMPARE(f.grid->columnWidth(0), 77);
        QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(f.grid->horizontalHeader()->font().family(), QStringLiteral("MS Sans Serif"));

        // A field the table lacks would be an empty column nobody could fill: naming
        // one is refused on the open table and changes nothing; a closed table that
        // lacks it does not open.
        const QString missing = QStringLiteral("Field 'Nema' not found");
        QCOMPARE(testing::ErrorOf([&] { f.grid->SetColumns({{QStringLiteral("Naziv")}, {QStringLiteral("Nema")}}); }), missing);
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(f.Cell(0, 0), QStringLiteral("S-1"));
        f.titles.Close();
        f.grid->SetColumns({{QStringLiteral("Naziv")}, {QStringLiteral("Nema")}});
        QCOMPARE(testing::ErrorOf([&] { f.titles.Open(); }), missing);
        QVERIFY(!f.titles.Active());
    }

    // Qt's own callers hear of a text the field refuses as false, not as an exception,
    // and the field keeps what it held.
    void setDataRefusesWithFalse() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        QAbstractItemModel* m = f.grid->model();
        QVERIFY(!m->setData(m->index(0, 1), QStringLiteral("Novi")));  // browsing: not editing
        QCOMPARE(f.Cell(0, 1), QStringLiteral("Prvi"));
        f.titles.Edit();
        QVERIFY(!m->setData(m->index(1, 1), QStringLiteral("Novi")));  // only the current row edits
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("Novi")));
        QCOMPARE(f.titles.FieldByName(QStringLiteral("Naziv"))->Text(), QStringLiteral("Novi"));
    }

    void keysAndClicksMoveTheDataset_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");  // 0: click on row `to`, -1: on its indicator
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("to");
        QTest::newRow("down") << 0 << int(Qt::Key_Down) << 0 << 1;
        QTest::newRow("up") << 2 << int(Qt::Key_Up) << 0 << 1;
        QTest::newRow("ctrl+end") << 1 << int(Qt::Key_End) << int(Qt::ControlModifier) << 4;
        QTest::newRow("ctrl+home") << 3 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 0 << 4;
        QTest::newRow("page up") << 4 << int(Qt::Key_PageUp) << 0 << 0;
        QTest::newRow("click") << 0 << 0 << 0 << 3;
        QTest::newRow("click on the indicator") << 0 << -1 << 0 << 3;
        QTest::newRow("up on the first row") << 0 << int(Qt::Key_Up) << 0 << 0;
    }
    void keysAndClicksMoveTheDataset() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, to);
        Fixture f;
        f.grid->setFixedHeight(400);  // room for every row: a page reaches the end
        QVERIFY(f.ShowOpen());
        f.titles.MoveTo(from);
        QCOMPARE(f.grid->currentIndex().row(), from);
        if (key > 0)
            Key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        else if (key < 0)
            QTest::mouseClick(f.grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(5, f.grid->visualRect(f.grid->model()->index(to, 0)).center().y()));
        else
            f.Click(to, 1);
        QCOMPARE(f.titles.RecNo(), to);
        QCOMPARE(f.grid->currentIndex().row(), to);
        QCOMPARE(f.grid->model()->headerData(to, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    }

    // Typing enters Edit (indicator "I"); the text reaches the field on leaving the row.
    void typingEditsAndLeavingTheRowStores() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Click(1, 1);
        Type(QStringLiteral("Izmenjen"));
        QCOMPARE(f.titles.State(), db::DataSetState::Edit);
        QCOMPARE(f.grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
        QCOMPARE(f.Stored(2, "Naziv"), QStringLiteral("Drugi"));
        Key(Qt::Key_Down);
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        QCOMPARE(f.titles.RecNo(), 2);
        QCOMPARE(f.Stored(2, "Naziv"), QStringLiteral("Izmenjen"));
        QCOMPARE(f.Cell(1, 1), QStringLiteral("Izmenjen"));
    }

    // A click on the current cell opens its edit once a double-click can no longer
    // follow (the interval made nil here, so that nothing waits on the clock), on the
    // cell's text; a click on another cell opens none.
    void clickOnTheCurrentCellOpensItsEdit() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        const auto restore = qScopeGuard([interval = QGuiApplication::styleHints()->mouseDoubleClickInterval()] {
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
        });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        f.Click(1, 1);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), f.grid);
        f.Click(1, 1);
        QCoreApplication::processEvents();
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(cell && f.grid->isAncestorOf(cell));
        QCOMPARE(cell->text(), QStringLiteral("Drugi"));
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
    }

    // The first Esc gives the cell its text back, the second drops the record's changes.
    void escapeRestoresTheCellThenDropsTheRecord() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Click(0, 1);
        Type(QStringLiteral("Prvi bez kraja"));
        Key(Qt::Key_Tab);  // the text goes into the field, the record stays pending
        QCOMPARE(f.titles.FieldByName(QStringLiteral("Naziv"))->Text(), QStringLiteral("Prvi bez kraja"));
        Type(QStringLiteral("Neko"));
        Key(Qt::Key_Escape);
        QCOMPARE(f.Cell(0, 2), QStringLiteral("Autor A"));
        QCOMPARE(f.titles.State(), db::DataSetState::Edit);
        QCOMPARE(f.Cell(0, 1), QStringLiteral("Prvi bez kraja"));
        Key(Qt::Key_Escape);
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        QCOMPARE(f.Cell(0, 1), QStringLiteral("Prvi"));
        QCOMPARE(f.Stored(1, "Naziv"), QStringLiteral("Prvi"));
    }

    // Down on the last row appends; an untouched new row is not followed by another,
    // Up drops it, and so does the focus leaving the grid.
    void newRowsFromTheKeyboard() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.titles.Last();
        Key(Qt::Key_Down);
        QCOMPARE(f.titles.State(), db::DataSetState::Insert);
        QCOMPARE(f.titles.RecordCount(), 6);
        QCOMPARE(f.grid->currentIndex().row(), 5);
        QCOMPARE(f.grid->model()->headerData(5, Qt::Vertical).toString(), QStringLiteral("*"));
        Key(Qt::Key_Down);
        QCOMPARE(f.titles.RecordCount(), 6);
        Key(Qt::Key_Up);
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        QCOMPARE(f.titles.RecordCount(), 5);

        f.titles.MoveTo(2);
        Key(Qt::Key_Insert);
        QCOMPARE(f.titles.State(), db::DataSetState::Insert);
        QCOMPARE(f.titles.RecNo(), 2);
        QVERIFY(f.titles.IsNewRow(2));
        QCOMPARE(f.Cell(3, 1), QStringLiteral("Treci"));
        f.elsewhere->setFocus();
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        QCOMPARE(f.titles.RecordCount(), 5);
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 5);
    }

    // An empty table has no cell to type into: the first key starts a new record.
    void typingIntoAnEmptyGridStartsARecord() {
        Fixture f{QString()};
        QVERIFY(f.ShowOpen());
        Type(QStringLiteral("7"));
        QCOMPARE(f.titles.State(), db::DataSetState::Insert);
        QCOMPARE(f.grid->EditorModified(), true);
        Key(Qt::Key_Return);
        QCoreApplication::sendPostedEvents();  // the cell editor commits from the event loop
        QCOMPARE(f.titles.FieldByName(QStringLiteral("ID"))->Text(), QStringLiteral("7"));
        QCOMPARE(f.Cell(0, 0), QStringLiteral("7"));
    }

    // A new first record dropped while its cell editor holds typed text (a master
    // dropping its details, Esc on the grid): its row goes before its state is told,
    // and the view, moving onto the row that takes its place, commits the editor.
    void droppedNewRecordTakesItsCellEditorAlong_data() {
        QTest::addColumn<bool>("escOnTheGrid");
        QTest::newRow("dropped by its dataset") << false;
        QTest::newRow("Esc on the grid") << true;
    }
    void droppedNewRecordTakesItsCellEditorAlong() {
        QFETCH(bool, escOnTheGrid);
        Fixture f;
        QVERIFY(f.ShowOpen());
        Key(Qt::Key_Insert);
        Key(Qt::Key_Right);
        Type(QStringLiteral("Novi"));
        QVERIFY(f.grid->EditorModified());
        testing::AnswerBoxes boxes;
        if (escOnTheGrid)
            QTest::keyClick(f.grid, Qt::Key_Escape);
        else
            f.titles.Cancel();
        QVERIFY_BOXES(boxes);
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        QCOMPARE(f.titles.RecordCount(), 5);
        QVERIFY(!f.grid->EditorModified());
        QCOMPARE(f.Cell(0, 1), QStringLiteral("Prvi"));
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 5);
    }

    // Leaving the grid with typed text keeps it: in the field, the record still pending.
    void leavingTheGridTakesTheTypedText() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.titles.Last();
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        Type(QStringLiteral("Sesti"));
        f.elsewhere->setFocus();
        QCOMPARE(f.titles.State(), db::DataSetState::Insert);
        QCOMPARE(f.titles.FieldByName(QStringLiteral("Naziv"))->Text(), QStringLiteral("Sesti"));
        f.titles.Post();
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT count(*) FROM \"Naslov\" WHERE \"Naziv\" = 'Sesti'")), QStringLiteral("1"));
    }

    // The engine refuses the record: the error shows and what was typed stays pending.
    void rejectedRecordStaysPending() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Click(0, 3);
        Type(QStringLiteral("S-2"));
        {
            testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
            boxes.Expect();
            Key(Qt::Key_Down);
            QVERIFY_BOXES(boxes);
            QVERIFY2(boxes.Texts().first().contains(QStringLiteral("UNIQUE")), qPrintable(boxes.Texts().first()));
        }
        QCOMPARE(f.titles.State(), db::DataSetState::Edit);
        QCOMPARE(f.titles.RecNo(), 0);
        QCOMPARE(f.grid->currentIndex().row(), 0);
        QCOMPARE(f.Cell(0, 3), QStringLiteral("S-2"));
        QCOMPARE(f.Stored(1, "Sifra_Naslova"), QStringLiteral("S-1"));
        // Corrected, it stores on the next try.
        QVERIFY(f.Reactivate());
        f.Click(0, 3);
        Key(Qt::Key_F2);
        Key(Qt::Key_End);
        Type(QStringLiteral("x"));
        Key(Qt::Key_Down);
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        QCOMPARE(f.Stored(1, "Sifra_Naslova"), QStringLiteral("S-2x"));
    }

    // A record that cannot be stored, left from inside the cell editor by every kind
    // of move: the box opens once the key or click is handled (it takes the focus,
    // which closes the editor the event is still in), once, and the record stays
    // pending with what was typed. The grid's current cell and its highlight are back
    // on that record before the box shows, so that a delete afterwards takes the
    // record the grid shows.
    void refusedMoveKeepsTheGridOnTheRecord_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("down") << "down";
        QTest::newRow("page down") << "page down";
        QTest::newRow("ctrl+end") << "ctrl+end";
        QTest::newRow("shift+tab to the row before") << "shift+tab";
        QTest::newRow("click on another row") << "click";
        QTest::newRow("click on another row's indicator") << "indicator";
        QTest::newRow("the navigator's next") << "navigator";
    }
    void refusedMoveKeepsTheGridOnTheRecord() {
        QFETCH(QString, move);
        Fixture f;
        f.grid->setFixedHeight(400);
        QVERIFY(f.ShowOpen());
        f.Click(1, 0);
        Type(QStringLiteral("x"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        // What the grid shows when the box opens.
        QModelIndexList seen;
        const ui::MessageAnswerer answer = ui::SetMessageAnswerer({});
        ui::SetMessageAnswerer([&](const ui::MessageBoxShown& box) {
            seen = f.grid->selectionModel()->selectedIndexes();
            seen.prepend(f.grid->currentIndex());
            return answer(box);
        });
        const QModelIndex cell = f.grid->model()->index(1, 0);
        if (move == QLatin1String("down"))
            Key(Qt::Key_Down);
        else if (move == QLatin1String("page down"))
            Key(Qt::Key_PageDown);
        else if (move == QLatin1String("ctrl+end"))
            Key(Qt::Key_End, Qt::ControlModifier);
        else if (move == QLatin1String("shift+tab"))
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
        else if (move == QLatin1String("click"))
            f.Click(3, 1);
        else if (move == QLatin1String("indicator"))
            QTest::mouseClick(f.grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(5, f.grid->visualRect(f.grid->model()->index(3, 0)).center().y()));
        else
            QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::nbNext), Qt::LeftButton);
        if (move != QLatin1String("navigator")) QCOMPARE(boxes.Shown().size(), 0);  // the bar's click is no cell's event
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("'x' is not a valid integer for field \"ID\" (expected a whole number, e.g. 42)")});
        QCOMPARE(seen, (QModelIndexList{cell, cell}));
        QCOMPARE(f.titles.State(), db::DataSetState::Edit);
        QCOMPARE(f.titles.RecNo(), 1);
        QCOMPARE(f.grid->currentIndex(), cell);
        QCOMPARE(f.grid->selectionModel()->selectedIndexes(), QModelIndexList{cell});
        QCOMPARE(f.Cell(1, 0), QStringLiteral("x"));
        QCOMPARE(f.Stored(2, "Naziv"), QStringLiteral("Drugi"));

        // The changes dropped, the bar's delete takes the record highlighted.
        QVERIFY(f.Reactivate());
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        QCOMPARE(f.titles.State(), db::DataSetState::Browse);
        const QModelIndexList highlighted = f.grid->selectionModel()->selectedIndexes();
        QCOMPARE(highlighted.size(), 1);
        const QString shownId = f.Cell(highlighted.first().row(), 0);
        QCOMPARE(shownId, QStringLiteral("2"));
        testing::AnswerBoxes sure;
        sure.Expect(QMessageBox::Ok);
        QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::nbDelete), Qt::LeftButton);
        QVERIFY_BOXES(sure);
        QCOMPARE(f.database.Column(QStringLiteral("SELECT \"ID\" FROM \"Naslov\" ORDER BY 1")),
                 (QStringList{"1", "3", "4", "5"}));
    }

    // A failure inside the grid's own handling of a key or a click, with the cell
    // editor open or not (a listener of the table refusing what it hears of, the
    // engine refusing a delete, a receiver of the double-click failing): the box opens
    // once the event is over, never inside it, where the focus it takes would delete
    // the cell editor under the frames still running in it; once; and the grid goes on.
    void failureInsideTheGridsOwnHandlingShownAfterwards_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("refused");  // the notice the table's listener refuses
        QTest::addColumn<QString>("message");
        const QString refusal = testing::RefusingLink::kRefusal + QLatin1Char('.');
        QTest::newRow("key typed into a cell") << "type" << "state" << refusal;
        QTest::newRow("Esc in the open cell") << "escape in cell" << "state" << refusal;
        QTest::newRow("Esc on the grid") << "escape" << "state" << refusal;
        QTest::newRow("Tab out of the last cell") << "tab" << "rows" << refusal;
        QTest::newRow("Ctrl+Delete in the open cell, unasked") << "delete in cell" << QString()
                                                               << "Zapis ne može da se obriše: na njega se pozivaju drugi "
                                                                  "zapisi (FOREIGN KEY constraint failed).";
        QTest::newRow("double-click") << "double-click" << QString() << refusal;
    }
    void failureInsideTheGridsOwnHandlingShownAfterwards() {
        QFETCH(QString, gesture);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        // Title 2 is on loan: the engine refuses to delete it.
        Fixture f(QString::fromLatin1(kTitles) +
                  QStringLiteral("INSERT INTO \"Revers\" VALUES (1, NULL, NULL); INSERT INTO \"Stavke_Reversa\" VALUES (1, 2, NULL);"));
        f.grid->SetOptions(DataGrid::DefaultOptions & ~DataGrid::Options(DataGrid::dgConfirmDelete));
        testing::RefusingLink listener(&f.source, refused);
        QObject::connect(f.grid, &DataGrid::DblClick, f.grid, [] { throw db::Error(testing::RefusingLink::kRefusal); });
        QVERIFY(f.ShowOpen());
        const bool last = gesture == QLatin1String("tab");
        f.Click(last ? 4 : 1, last ? 3 : 1);
        if (gesture.startsWith(QLatin1String("escape"))) f.titles.Edit();
        if (last || gesture.endsWith(QLatin1String(" in cell"))) Key(Qt::Key_F2);
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        listener.armed = true;
        if (gesture == QLatin1String("type"))
            Type(QStringLiteral("x"));
        else if (gesture.startsWith(QLatin1String("escape")))
            Key(Qt::Key_Escape);
        else if (last)
            Key(Qt::Key_Tab);
        else if (gesture == QLatin1String("delete in cell"))
            Key(Qt::Key_Delete, Qt::ControlModifier);
        else
            QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, f.grid->visualRect(f.grid->model()->index(1, 1)).center());
        QCOMPARE(boxes.Shown().size(), 0);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{message});
        QCOMPARE(f.grid->model()->rowCount(), f.titles.RecordCount());
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 5);
        // The grid goes on: what is typed next is stored as ever.
        f.titles.Cancel();
        QVERIFY(f.Reactivate());
        f.Click(0, 1);
        Type(QStringLiteral("Novi"));
        Key(Qt::Key_Down);
        QCOMPARE(f.Stored(1, "Naziv"), QStringLiteral("Novi"));
    }

    // Tab goes from cell to cell and on to the next row, which moves the dataset.
    void tabMovesCellToCellAndOnToTheNextRow() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Click(0, 2);
        Key(Qt::Key_Tab);
        QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(0, 3));
        Key(Qt::Key_Tab);
        QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(1, 0));
        QCOMPARE(f.titles.RecNo(), 1);
        Key(Qt::Key_Backtab);
        QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(0, 3));
        QCOMPARE(f.titles.RecNo(), 0);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid, from the grid or from a cell being
    // typed in, whose text goes into its field: the record stays pending.
    void ctrlTabLeavesTheGrid_data() {
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ctrl+tab") << false << QString();
        QTest::newRow("ctrl+shift+tab") << true << QString();
        QTest::newRow("ctrl+tab from a cell typed in") << false << "Novi";
        QTest::newRow("ctrl+shift+tab from a cell typed in") << true << "Novi";
    }
    void ctrlTabLeavesTheGrid() {
        QFETCH(bool, back);
        QFETCH(QString, typed);
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Click(1, 1);
        Type(typed);
        if (back)
            Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            Key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), f.elsewhere);
        QCOMPARE(f.titles.RecNo(), 1);
        QCOMPARE(f.titles.FieldByName(QStringLiteral("Naziv"))->Text(), typed.isEmpty() ? QStringLiteral("Drugi") : typed);
        QCOMPARE(f.titles.State(), typed.isEmpty() ? db::DataSetState::Browse : db::DataSetState::Edit);
    }

    void ctrlDeleteAsks_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("typed");  // into the cell, whose editor is then open
        QTest::newRow("ok") << true << true << QString();
        QTest::newRow("cancel") << false << true << QString();
        QTest::newRow("ok, no editing in place") << true << false << QString();
        QTest::newRow("ok, typing in a cell") << true << true << "Dva";
        QTest::newRow("cancel, typing in a cell") << false << true << "Dva";
    }
    void ctrlDeleteAsks() {
        QFETCH(bool, ok);
        QFETCH(bool, editing);
        QFETCH(QString, typed);
        Fixture f;
        if (!editing) f.grid->SetOptions(DataGrid::DefaultOptions & ~DataGrid::Options(DataGrid::dgEditing));
        QVERIFY(f.ShowOpen());
        f.Click(1, 1);
        Type(typed);
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        Key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(boxes.Shown().size(), 0);  // asked once the key is over
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), ok ? 4 : 5);
        QCOMPARE(f.grid->model()->rowCount(), ok ? 4 : 5);
        QCOMPARE(f.Stored(2, "Naziv"), ok ? QString() : QStringLiteral("Drugi"));
        if (ok) {
            QCOMPARE(f.titles.State(), db::DataSetState::Browse);
            QCOMPARE(f.Cell(1, 1), QStringLiteral("Treci"));
        } else if (!typed.isEmpty()) {
            // Kept, with what was typed, still pending.
            QCOMPARE(f.titles.State(), db::DataSetState::Edit);
            QCOMPARE(f.Cell(1, 1), typed);
        } else {
            QCOMPARE(f.Cell(1, 1), QStringLiteral("Drugi"));
        }
    }

    // The grid's own keys reach it also while a cell is being edited.
    void gridKeysWhileEditingACell_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("row");  // the dataset's row afterwards
        QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 4;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 4;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << 1;
    }
    void gridKeysWhileEditingACell() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, row);
        Fixture f;
        f.grid->setFixedHeight(400);
        QVERIFY(f.ShowOpen());
        f.Click(2, 1);
        Key(Qt::Key_F2);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        Key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(f.titles.RecNo(), row);
        QCOMPARE(f.grid->currentIndex().row(), row);
    }

    void doubleClickAnywhere_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("cell") << "cell";
        QTest::newRow("title") << "title";
        QTest::newRow("indicator") << "indicator";
        QTest::newRow("empty area") << "empty";
    }
    void doubleClickAnywhere() {
        QFETCH(QString, where);
        Fixture f;
        f.grid->setFixedHeight(400);
        QVERIFY(f.ShowOpen());
        QSignalSpy spy(f.grid, &DataGrid::DblClick);
        const QRect cell = f.grid->visualRect(f.grid->model()->index(1, 1));
        if (where == QLatin1String("cell"))
            QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, cell.center());
        else if (where == QLatin1String("title"))
            QTest::mouseDClick(f.grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), 5));
        else if (where == QLatin1String("indicator"))
            QTest::mouseDClick(f.grid->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, cell.center().y()));
        else
            QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(10, f.grid->viewport()->height() - 5));
        QCOMPARE(spy.count(), 1);
    }

    // Each button is enabled only while it can act.
    void navigatorFollowsStateAndPosition_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("enabled");  // the buttons' initials: First Prior Next Last Insert Delete Edit Post Cancel Refresh
        QTest::newRow("closed") << "closed" << "";
        QTest::newRow("first row") << "first" << "NLIDER";
        QTest::newRow("middle row") << "middle" << "FPNLIDER";
        QTest::newRow("last row") << "last" << "FPIDER";
        QTest::newRow("editing") << "editing" << "FPNLIDPCR";
        QTest::newRow("empty table") << "empty" << "IER";
    }
    void navigatorFollowsStateAndPosition() {
        QFETCH(QString, situation);
        QFETCH(QString, enabled);
        Fixture f(situation == QLatin1String("empty") ? QString() : QString::fromLatin1(kTitles));
        QVERIFY(f.ShowOpen());
        if (situation == QLatin1String("closed")) f.titles.Close();
        if (situation == QLatin1String("middle") || situation == QLatin1String("editing")) f.titles.MoveTo(2);
        if (situation == QLatin1String("last")) f.titles.Last();
        if (situation == QLatin1String("editing")) f.titles.Edit();
        QString actual;
        const char* initials = "FPNLIDEPCR";
        for (int b = 0; b < DataNavigator::kButtons; ++b)
            if (f.navigator->ButtonAt(DataNavigator::Button(b))->isEnabled()) actual += QLatin1Char(initials[b]);
        QCOMPARE(actual, enabled);
    }

    void navigatorActs() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        const auto click = [&f](DataNavigator::Button b) { f.navigator->ButtonAt(b)->click(); };
        click(DataNavigator::nbLast);
        QCOMPARE(f.titles.RecNo(), 4);
        QCOMPARE(f.grid->currentIndex().row(), 4);
        click(DataNavigator::nbPrior);
        QCOMPARE(f.titles.RecNo(), 3);
        {
            testing::AnswerBoxes boxes;
            boxes.Expect(QMessageBox::Cancel);
            click(DataNavigator::nbDelete);
            QVERIFY_BOXES(boxes);
            QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Delete record?")});
        }
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 5);
        // Another program's row shows after a refresh, which keeps the current record.
        f.database.Exec(QStringLiteral("INSERT INTO \"Naslov\" VALUES (6, 'Spolja', NULL, 'S-6')"));
        click(DataNavigator::nbRefresh);
        QCOMPARE(f.grid->model()->rowCount(), 6);
        QCOMPARE(f.titles.RecNo(), 3);
        QCOMPARE(f.grid->currentIndex().row(), 3);
        // Text typed in the grid goes in when the bar posts.
        f.Click(3, 1);
        Type(QStringLiteral("Cetiri"));
        click(DataNavigator::nbPost);
        QCOMPARE(f.Stored(4, "Naziv"), QStringLiteral("Cetiri"));
        {
            testing::AnswerBoxes boxes;
            boxes.Expect(QMessageBox::Ok);
            click(DataNavigator::nbDelete);
            QVERIFY_BOXES(boxes);
        }
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 5);
        QCOMPARE(f.Stored(4, "Naziv"), QString());
    }

    // The bar's buttons take no focus, so their boxes open at once from the click, over
    // a cell being typed in: the box takes the focus and the cell editor closes in the
    // box's own loop, which is harmless here (nothing of the editor runs below a click
    // on the bar); what was typed stays pending.
    void navigatorBoxesOverACellBeingTyped_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("store refused") << int(DataNavigator::nbPost);
        QTest::newRow("delete asked, cancelled") << int(DataNavigator::nbDelete);
    }
    void navigatorBoxesOverACellBeingTyped() {
        QFETCH(int, button);
        const bool remove = button == DataNavigator::nbDelete;
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Click(1, 3);
        Type(QStringLiteral("S-1"));  // the first title's code: the engine refuses it
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect(remove ? QMessageBox::Cancel : QMessageBox::Ok);
        QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::Button(button)), Qt::LeftButton);
        QVERIFY_BOXES(boxes);
        const QString text = boxes.Texts().value(0);
        QVERIFY2(remove ? text == QLatin1String("Delete record?") : text.contains(QLatin1String("UNIQUE")), qPrintable(text));
        QCOMPARE(f.titles.State(), db::DataSetState::Edit);
        QCOMPARE(f.Cell(1, 3), QStringLiteral("S-1"));
        QCOMPARE(f.Stored(2, "Sifra_Naslova"), QStringLiteral("S-2"));
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 5);
    }

    // The answering seam itself: a test that waits for a box that never comes, or gets
    // one it did not expect, hears about it at once.
    void answeringSeamReportsMissingAndUnexpectedBoxes() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        const auto click = [&f](DataNavigator::Button b) { f.navigator->ButtonAt(b)->click(); };
        testing::AnswerBoxes boxes;
        boxes.Expect(QMessageBox::Cancel).Expect(QMessageBox::Cancel);
        click(DataNavigator::nbDelete);
        QCOMPARE(boxes.Mismatch(), QStringLiteral("1 expected box(es) never came; the boxes shown: [Delete record?]"));
        click(DataNavigator::nbDelete);  // unexpected: its default, OK, deletes
        QCOMPARE(boxes.Mismatch(), QStringLiteral("unexpected box \"Delete record?\""));
        QCOMPARE(f.database.Count(QStringLiteral("Naslov")), 4);
        QCOMPARE(boxes.Mismatch(), QString());
    }
};

QTEST_MAIN(DataGridTest)
#include "tst_datagrid.moc"
