// The loans grid and the navigator over a table read a page at a time: the scroll bar's
// range from the count, jumps that read the page they land on and nothing they pass,
// and rows the view shows read once it has asked for them. The grid's model is a
// window of the records around those shown: the bar, the keys, the editor and the
// dataset's own changes reach past it.
#include "controls/DataGrid.h"
#include "controls/DataNavigator.h"
#include "database/engine/Engine.h"
#include "tests/ControlsFixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

constexpr int kLoans = 1000;
constexpr int kPage = 10;

// Loans with the even keys 2 ... 2000.
const QString kRows = QStringLiteral(
    "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000) "
    "INSERT INTO \"Revers\" (\"ID\") SELECT 2 * i FROM s;");

struct LoanReads : db::engine::Trace {
    int rows = 0;
    void RowRead(std::string_view sql) override { rows += sql.find("FROM \"Revers\"") != std::string_view::npos &&
                                                       (sql.find("* FROM") != std::string_view::npos ||
                                                        sql.find("\"Datum\" FROM") != std::string_view::npos); }
    int Take() { return std::exchange(rows, 0); }
};

struct Fixture : testing::ControlsWindow {
    db::TableDataset loans;
    db::DataSource source;
    DataGrid* grid = new DataGrid(&window);
    DataNavigator* navigator = new DataNavigator(&window);
    LoanReads reads;

    explicit Fixture(const QString& rows = kRows) : ControlsWindow(rows) {
        Bind(loans, source, "Revers");
        loans.SetPageSize(kPage);
        Lay({grid, navigator});
        grid->SetDataSource(&source);
        navigator->SetDataSource(&source);
        window.resize(400, 300);
        connection.Open();
        connection.Handle().SetTrace(&reads);
    }
    ~Fixture() { connection.Handle().SetTrace(nullptr); }
    bool ShowOpen() {
        loans.Open();
        grid->setFocus();
        return Show();
    }
    // What the view shows now, once the rows it asked for while painting are read.
    void Painted() {
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    QScrollBar* Bar() const { return grid->verticalScrollBar(); }
    // A record's first cell as the grid shows it; "-" when the window does not hold it.
    QString Cell(int record, int column = 0) const {
        const int row = grid->Model()->RowOf(record);
        return row < 0 ? QStringLiteral("-") : grid->model()->index(row, column).data().toString();
    }
    QString Key(int record) const { return QString::number(2 * (record + 1)); }
    // The records the viewport shows, top and bottom (the one cut at the bottom included).
    int TopShown() const { return grid->Model()->RecordOf(grid->rowAt(0)); }
    int BottomShown() const { return TopShown() + FullRows() - 1; }
    int FullRows() const { return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize(); }
    QString Stored(int record, const char* field) const {
        return database.Exec(QStringLiteral("SELECT \"%1\" FROM \"Revers\" WHERE \"ID\" = %2").arg(QLatin1String(field), Key(record)));
    }
    void Wheel(int notches) {
        const QPoint at = grid->viewport()->rect().center();
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
    }
    // The window stays about the size of what is shown, whatever the table's.
    bool Windowed() const { return grid->model()->rowCount() <= 3 * (FullRows() + 1); }
    // The grid on the dataset's record: shown, its cell current and highlighted, and
    // the bar where the record's row is.
    bool OnRecord() const {
        const int record = loans.RecNo();
        const QModelIndex current = grid->currentIndex();
        return current.isValid() && grid->Model()->RecordOf(current.row()) == record &&
               grid->selectionModel()->selectedIndexes() == QModelIndexList{current} && TopShown() <= record &&
               record < TopShown() + FullRows() && Bar()->value() == TopShown();
    }
};

}  // namespace

class PagedGridTest : public QObject {
    Q_OBJECT
private slots:
    void jumpsReadThePageTheyLandOn() {
        Fixture f;
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(f.ShowOpen());
        f.Painted();
        QCOMPARE(f.grid->Model()->Records(), kLoans);
        QVERIFY(f.Windowed());
        QCOMPARE(f.Bar()->maximum(), kLoans - f.FullRows());
        QCOMPARE(f.Bar()->pageStep(), f.FullRows());
        QVERIFY(f.reads.Take() <= 3 * kPage);
        const int shown = f.BottomShown();
        QVERIFY(shown > 0);
        QCOMPARE(f.Cell(shown), f.Key(shown));

        // Ctrl+End: the last page, nothing before it.
        testing::Key(Qt::Key_End, Qt::ControlModifier);
        f.Painted();
        QCOMPARE(f.loans.RecNo(), kLoans - 1);
        QCOMPARE(f.Bar()->value(), f.Bar()->maximum());
        QCOMPARE(f.Cell(kLoans - 1), f.Key(kLoans - 1));
        QCOMPARE(f.BottomShown(), kLoans - 1);
        QVERIFY(f.OnRecord());
        QVERIFY(f.reads.Take() <= 2 * kPage);
        QVERIFY(f.loans.RowUnread(kLoans / 2));

        // The scroll bar dragged to the middle: the rows shown there, read once asked for.
        f.Bar()->setValue(kLoans / 2);
        f.Painted();
        QCOMPARE(f.TopShown(), kLoans / 2);
        QVERIFY(!f.loans.RowUnread(kLoans / 2));
        QCOMPARE(f.Cell(kLoans / 2), f.Key(kLoans / 2));
        QCOMPARE(f.Cell(f.BottomShown()), f.Key(f.BottomShown()));
        QVERIFY(f.reads.Take() <= 3 * kPage);
        QVERIFY(f.loans.RowUnread(kLoans / 4));
        QVERIFY(f.Windowed());
        // The current record stays the last one, out of the window.
        QCOMPARE(f.loans.RecNo(), kLoans - 1);
        QVERIFY(!f.grid->currentIndex().isValid());

        // The navigator's first and last.
        QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::nbFirst), Qt::LeftButton);
        QCOMPARE(f.loans.RecNo(), 0);
        QVERIFY(f.OnRecord());
        QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::nbLast), Qt::LeftButton);
        QCOMPARE(f.loans.RecNo(), kLoans - 1);
        QVERIFY(f.OnRecord());
        QCOMPARE(f.loans.FieldByName(QStringLiteral("ID"))->Text(), f.Key(kLoans - 1));
        QVERIFY(f.reads.Take() <= kPage);
    }

    // Keys move by records, also past the window's edges, and the grid follows: the
    // record shown, its cell current, the bar where it is.
    void keysMovePastTheWindow_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("step");  // records a press moves; 0: a page (the rows shown whole)
        QTest::newRow("down over the window's bottom") << 0 << int(Qt::Key_Down) << 0 << 60 << 1;
        QTest::newRow("up over the window's top") << 500 << int(Qt::Key_Up) << 0 << 60 << -1;
        QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 0 << 8 << 0;
        QTest::newRow("page up") << 600 << int(Qt::Key_PageUp) << 0 << 8 << 0;
        QTest::newRow("ctrl+end") << 3 << int(Qt::Key_End) << int(Qt::ControlModifier) << 1 << kLoans;
        QTest::newRow("ctrl+home") << kLoans - 1 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << -kLoans;
        QTest::newRow("down at the end stays") << kLoans - 1 << int(Qt::Key_Down) << 0 << 2 << 0;
    }
    void keysMovePastTheWindow() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(int, step);
        Fixture f;
        f.grid->SetOptions(DataGrid::DefaultOptions & ~DataGrid::Options(DataGrid::dgEditing));
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(f.ShowOpen());
        f.loans.MoveTo(start);
        f.Painted();
        QVERIFY(f.OnRecord());
        const bool paging = key == Qt::Key_PageDown || key == Qt::Key_PageUp;
        const int by = paging ? (key == Qt::Key_PageDown ? f.FullRows() : -f.FullRows()) : step;
        for (int i = 0; i < presses; ++i) {
            const int expected = std::clamp(f.loans.RecNo() + by, 0, kLoans - 1);
            testing::Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            f.Painted();
            QCOMPARE(f.loans.RecNo(), expected);
            QVERIFY(f.OnRecord());
            QCOMPARE(f.Cell(expected), f.Key(expected));
            QVERIFY(f.Windowed());
        }
    }

    // The wheel and the bar scroll the records, not the current one; the next key
    // moves from it and brings it back.
    void scrollingLeavesTheCurrentRecord() {
        Fixture f;
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(f.ShowOpen());
        f.loans.MoveTo(2);
        f.Painted();
        const int wheelRows = QApplication::wheelScrollLines();
        f.Wheel(1);
        f.Painted();
        QCOMPARE(f.Bar()->value(), wheelRows);
        QCOMPARE(f.TopShown(), wheelRows);
        for (int i = 0; i < 20; ++i) f.Wheel(1);
        f.Painted();
        QCOMPARE(f.TopShown(), 21 * wheelRows);
        QCOMPARE(f.Cell(f.TopShown()), f.Key(f.TopShown()));
        QCOMPARE(f.loans.RecNo(), 2);
        QVERIFY(!f.grid->currentIndex().isValid());
        f.Wheel(-2);
        f.Painted();
        QCOMPARE(f.TopShown(), 19 * wheelRows);

        // Dragged to the end and back to the middle.
        f.Bar()->setValue(f.Bar()->maximum());
        f.Painted();
        QCOMPARE(f.BottomShown(), kLoans - 1);
        QCOMPARE(f.Cell(kLoans - 1), f.Key(kLoans - 1));
        f.Bar()->setValue(kLoans / 2);
        f.Painted();
        QCOMPARE(f.TopShown(), kLoans / 2);
        QCOMPARE(f.loans.RecNo(), 2);

        testing::Key(Qt::Key_Down);
        f.Painted();
        QCOMPARE(f.loans.RecNo(), 3);
        QVERIFY(f.OnRecord());
        QCOMPARE(f.Bar()->value(), 3);

        // A click on a row scrolled to is a move onto its record.
        f.Bar()->setValue(kLoans / 2);
        f.Painted();
        testing::ClickCell(f.grid, f.grid->rowAt(0) + 2, 1);
        QCOMPARE(f.loans.RecNo(), kLoans / 2 + 2);
        QVERIFY(f.OnRecord());

        // A key typed with the record scrolled away edits its cell, brought back.
        f.Bar()->setValue(0);
        f.Painted();
        testing::Type(QStringLiteral("7"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("7"));
        QCOMPARE(f.loans.RecNo(), kLoans / 2 + 2);
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        QVERIFY(f.OnRecord());
    }

    // A record that cannot be left, scrolled away from: the move is refused and the
    // grid is back on the record, scrolled to it, before the box shows.
    void refusedMoveWhileScrolled_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("click") << "click";
        QTest::newRow("page down") << "page down";
        QTest::newRow("ctrl+end") << "ctrl+end";
    }
    void refusedMoveWhileScrolled() {
        QFETCH(QString, move);
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Painted();
        testing::ClickCell(f.grid, 1, 1);
        testing::Type(QStringLiteral("x"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        f.Bar()->setValue(kLoans / 2);
        f.Painted();
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        bool onRecord = false;
        const ui::MessageAnswerer answer = ui::SetMessageAnswerer({});
        ui::SetMessageAnswerer([&](const ui::MessageBoxShown& box) {
            onRecord = f.OnRecord();
            return answer(box);
        });
        if (move == QLatin1String("click"))
            testing::ClickCell(f.grid, f.grid->rowAt(0) + 1, 1);
        else if (move == QLatin1String("page down"))
            testing::Key(Qt::Key_PageDown);
        else
            testing::Key(Qt::Key_End, Qt::ControlModifier);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts().first().contains(QStringLiteral("ID_Clana")));
        QVERIFY(onRecord);
        QCOMPARE(f.loans.RecNo(), 1);
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        QVERIFY(f.OnRecord());
        QCOMPARE(f.Cell(1, 1), QStringLiteral("x"));
    }

    // The cell editor of a record scrolled out of the window keeps what was typed: it
    // is back when the record is, typing goes on in it, and a move stores it.
    void editorKeptWhileScrolled_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("scrolled back, typing on") << "back";
        QTest::newRow("typing brings it back") << "type";
        QTest::newRow("F2 brings it back") << "f2";
        QTest::newRow("a click far away stores it") << "click";
        QTest::newRow("esc restores the cell") << "esc";
    }
    void editorKeptWhileScrolled() {
        QFETCH(QString, then);
        Fixture f;
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(f.ShowOpen());
        f.Painted();
        testing::ClickCell(f.grid, 1, 2);
        testing::Type(QStringLiteral("3.4.2024"));
        QVERIFY(f.grid->EditorModified());
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        f.Bar()->setValue(kLoans / 2);
        f.Painted();
        QVERIFY(!f.grid->currentIndex().isValid());
        QVERIFY(f.grid->EditorModified());
        QVERIFY(f.grid->hasFocus() || f.grid->isAncestorOf(QApplication::focusWidget()));
        if (then == QLatin1String("back") || then == QLatin1String("type") || then == QLatin1String("f2")) {
            if (then == QLatin1String("back")) {
                f.Bar()->setValue(0);
                f.Painted();
            } else if (then == QLatin1String("f2")) {
                testing::Key(Qt::Key_F2);
                QVERIFY(f.OnRecord());
                QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            }
            testing::Type(QStringLiteral("5"));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            QCOMPARE(editor->text(), QStringLiteral("3.4.20245"));
            QVERIFY(f.OnRecord());
            testing::Key(Qt::Key_Backspace);
            testing::Key(Qt::Key_Return);
            testing::Key(Qt::Key_Down);
            QCOMPARE(f.loans.RecNo(), 2);
            QCOMPARE(f.Stored(1, "Datum"), QStringLiteral("2024-04-03"));
        } else if (then == QLatin1String("click")) {
            testing::ClickCell(f.grid, f.grid->rowAt(0), 0);
            QCOMPARE(f.loans.RecNo(), kLoans / 2);
            QCOMPARE(f.loans.State(), db::DataSetState::Browse);
            QCOMPARE(f.Stored(1, "Datum"), QStringLiteral("2024-04-03"));
            QVERIFY(!f.grid->EditorModified());
        } else {
            testing::Key(Qt::Key_Escape);
            QVERIFY(!f.grid->EditorModified());
            QCOMPARE(f.loans.State(), db::DataSetState::Edit);
            testing::Key(Qt::Key_Escape);
            QCOMPARE(f.loans.State(), db::DataSetState::Browse);
            f.Bar()->setValue(0);
            f.Painted();
            QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            QCOMPARE(f.Cell(1, 2), QString());
            QCOMPARE(f.Stored(1, "Datum"), QString());
        }
    }

    // Another desk's records found above the cell being edited, as the rows above it
    // are read, push its row out of the window: what was typed stays, and is stored.
    void editorKeptWhenRecordsComeAbove() {
        // Keys 100 apart: room for other desks' keys between them.
        Fixture f(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000) "
                                 "INSERT INTO \"Revers\" (\"ID\") SELECT 100 * i FROM s;"));
        QVERIFY(f.ShowOpen());
        f.Painted();
        // Rows read from 470 and from 515 on, then pages forward from 480 up to a run
        // of a few places left inside the window, above the rows shown.
        f.Bar()->setValue(470);
        f.Painted();
        f.Bar()->setValue(515);
        f.Painted();
        for (int page = 480; page < 510; page += kPage) f.loans.ReadRows(page, page);
        const int run = 510;
        QVERIFY(f.loans.RowUnread(run) && !f.loans.RowUnread(run - 1) && !f.loans.RowUnread(515));
        QVERIFY(f.grid->Model()->Top() <= run);
        testing::ClickCell(f.grid, f.grid->rowAt(0) + 5, 2);
        QCOMPARE(f.loans.RecNo(), 520);
        testing::Type(QStringLiteral("3.4.2024"));
        QCOMPARE(f.loans.State(), db::DataSetState::Edit);
        f.database.Exec(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 60) "
                                       "INSERT INTO \"Revers\" (\"ID\") SELECT 51100 + i FROM s;"));
        f.loans.ReadRows(run, run + 80);
        f.Painted();
        QCOMPARE(f.loans.FieldByName(QStringLiteral("ID"))->Text(), QStringLiteral("52100"));
        QVERIFY(f.loans.RecNo() > 520);
        QCOMPARE(f.grid->Model()->RowOf(f.loans.RecNo()), -1);
        QVERIFY(f.grid->EditorModified());
        testing::Key(Qt::Key_Up);
        QCOMPARE(f.loans.FieldByName(QStringLiteral("ID"))->Text(), QStringLiteral("52000"));
        QCOMPARE(f.database.Exec(QStringLiteral("SELECT \"Datum\" FROM \"Revers\" WHERE \"ID\" = 52100")),
                 QStringLiteral("2024-04-03"));
        QVERIFY(f.OnRecord());
    }

    // A cell edited after scrolling far is stored with its record.
    void editingAfterScrolling() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Painted();
        f.Bar()->setValue(700);
        f.Painted();
        testing::ClickCell(f.grid, f.grid->rowAt(0) + 3, 2);
        QCOMPARE(f.loans.RecNo(), 703);
        testing::Type(QStringLiteral("1.2.2025"));
        testing::Key(Qt::Key_Up);
        QCOMPARE(f.loans.RecNo(), 702);
        QCOMPARE(f.Stored(703, "Datum"), QStringLiteral("2025-02-01"));
        QCOMPARE(f.Cell(703, 2), QStringLiteral("1.2.2025"));
        QVERIFY(f.OnRecord());
    }

    // Page Down over page edges: every row current in turn shows its own key.
    void pageDownOverPageEdges() {
        Fixture f;
        QVERIFY(f.ShowOpen());
        f.Painted();
        for (int last = 0; f.loans.RecNo() < 4 * kPage; last = f.loans.RecNo()) {
            testing::Key(Qt::Key_PageDown);
            f.Painted();
            QVERIFY(f.loans.RecNo() > last);
            QCOMPARE(f.loans.FieldByName(QStringLiteral("ID"))->Text(), f.Key(f.loans.RecNo()));
            QCOMPARE(f.Cell(f.loans.RecNo()), f.Key(f.loans.RecNo()));
        }
        QVERIFY(f.loans.RowUnread(kLoans / 2));
    }

    // Rows another desk deleted, found gone when the rows around them are read: the
    // model hears of it, the scroll bar's range with it, and the view stays consistent.
    void rowsGoneElsewhereLeaveTheGrid() {
        Fixture f;
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(f.ShowOpen());
        f.Painted();
        // The window's rows (the model tester reads them all) are read; those below not.
        const int unread = f.grid->model()->rowCount() + kPage;
        f.Bar()->setValue(unread + 2 * kPage);
        f.Painted();
        QVERIFY(f.loans.RowUnread(unread));
        f.database.Exec(QStringLiteral("DELETE FROM \"Revers\" WHERE \"ID\" BETWEEN %1 AND %2").arg(f.Key(unread), f.Key(unread + 3)));
        const int range = f.Bar()->maximum();
        f.Bar()->setValue(unread - 2);
        f.Painted();
        QCOMPARE(f.loans.RecordCount(), kLoans - 4);
        QCOMPARE(f.grid->Model()->Records(), kLoans - 4);
        QCOMPARE(f.Bar()->maximum(), range - 4);
        QCOMPARE(f.Cell(unread - 1), f.Key(unread - 1));
        QCOMPARE(f.Cell(unread), f.Key(unread + 4));
        QCOMPARE(f.Cell(unread + 1), f.Key(unread + 5));
    }

    // Records the dataset adds or takes while the grid is scrolled far from them: above
    // the window, the grid goes on showing the records it showed; inside it, they come
    // and go as rows; a record appended at the end is scrolled to and away from again.
    void recordsComeAndGoWhileScrolled() {
        Fixture f;
        QAbstractItemModelTester tester(f.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(f.ShowOpen());
        f.Painted();
        // Two places read, unread runs between and before them.
        f.Bar()->setValue(400);
        f.Painted();
        f.Bar()->setValue(800);
        f.Painted();
        QCOMPARE(f.Cell(800), f.Key(800));
        // Another desk's loans in those runs, found as they are read: the rows shown
        // stay on the screen, the bar moves under them.
        f.database.Exec(QStringLiteral("INSERT INTO \"Revers\" (\"ID\") VALUES (201), (203), (205);"
                                       "DELETE FROM \"Revers\" WHERE \"ID\" IN (300, 302, 304, 306, 308)"));
        QVERIFY(f.loans.RowUnread(99));
        f.loans.ReadRows(kPage, 390);
        f.Painted();
        QCOMPARE(f.loans.RecordCount(), kLoans - 2);
        QCOMPARE(f.Bar()->value(), 798);
        QCOMPARE(f.TopShown(), 798);
        QCOMPARE(f.Cell(798), f.Key(800));
        f.database.Exec(QStringLiteral("INSERT INTO \"Revers\" (\"ID\") VALUES (1003), (1005), (1007), (1009), (1011);"
                                       "DELETE FROM \"Revers\" WHERE \"ID\" IN (1200, 1202, 1204)"));
        QVERIFY(f.loans.RowUnread(500));
        f.loans.ReadRows(420, 780);
        f.Painted();
        QCOMPARE(f.loans.RecordCount(), kLoans);
        QCOMPARE(f.Bar()->value(), 800);
        QCOMPARE(f.Cell(800), f.Key(800));
        // Inside the window: the rows after them move.
        const int top = f.TopShown();
        f.loans.MoveTo(top + 2);
        const QString below = f.loans.TextAt(top + 3, 0);
        f.loans.Delete();
        f.Painted();
        QCOMPARE(f.TopShown(), top);
        QCOMPARE(f.Cell(top + 2), below);
        f.loans.Insert();
        f.Painted();
        QCOMPARE(f.Cell(top + 2), QString());
        QCOMPARE(f.Cell(top + 3), below);
        QVERIFY(f.OnRecord());
        f.loans.Cancel();
        f.Painted();
        QCOMPARE(f.Cell(top + 2), below);
        QCOMPARE(f.loans.RecordCount(), kLoans - 1);

        // A new loan at the end: scrolled to; dropped: the grid back on the record before.
        f.loans.MoveTo(f.TopShown() + 1);
        const int before = f.loans.RecNo();
        f.loans.Append();
        f.Painted();
        QCOMPARE(f.loans.RecNo(), f.loans.RecordCount() - 1);
        QVERIFY(f.OnRecord());
        QCOMPARE(f.grid->Model()->Indicator(f.loans.RecNo()), QStringLiteral("*"));
        f.loans.Cancel();
        f.Painted();
        QCOMPARE(f.loans.RecordCount(), kLoans - 1);
        QVERIFY(f.OnRecord());
        QVERIFY(f.loans.RecNo() == before || f.loans.RecNo() == f.loans.RecordCount() - 1);
        QVERIFY(f.Windowed());
    }

    // A table the window holds whole is the view's own: every row a model row, the bar
    // Qt's, nothing moved.
    void smallTableIsTheWholeModel() {
        testing::ControlsWindow w(QStringLiteral("INSERT INTO \"Naslov\" VALUES (1, 'A', 'X', 'S'), (2, 'B', 'Y', 'T'), "
                                                 "(3, 'C', 'Z', 'U'), (4, 'D', 'X', 'V'), (5, 'E', 'Y', 'W'), (6, 'F', 'Z', 'Q');"));
        db::TableDataset titles;
        db::DataSource source;
        auto* grid = new DataGrid(&w.window);
        w.Bind(titles, source, "Naslov");
        w.Lay({grid});
        grid->SetDataSource(&source);
        grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + 4 * grid->verticalHeader()->defaultSectionSize());
        titles.Open();
        QVERIFY(w.Show());
        QCOMPARE(grid->model()->rowCount(), 6);
        QVERIFY(grid->verticalScrollBar()->maximum() > 0);
        testing::Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(titles.RecNo(), 5);
        QCOMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(grid->Model()->Top(), 0);
        QCOMPARE(grid->currentIndex().row(), 5);
        QCOMPARE(grid->rowAt(grid->visualRect(grid->currentIndex()).center().y()), 5);
        QCOMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    }
};

QTEST_MAIN(PagedGridTest)
#include "tst_paged_grid.moc"
