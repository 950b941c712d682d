// The loans grid and the navigator over a table read a page at a time: the scroll bar's
// range from the count, jumps that read the page they land on and nothing they pass,
// and rows the view shows read once it has asked for them.
#include "controls/DataGrid.h"
#include "controls/DataNavigator.h"
#include "database/engine/Engine.h"
#include "tests/ControlsFixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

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

    Fixture() : ControlsWindow(kRows) {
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
    QString Cell(int row) const { return grid->model()->index(row, 0).data().toString(); }
    QString Key(int row) const { return QString::number(2 * (row + 1)); }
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
        QCOMPARE(f.grid->model()->rowCount(), kLoans);
        QVERIFY(f.grid->verticalScrollBar()->maximum() > kLoans - 50);
        QVERIFY(f.reads.Take() <= 3 * kPage);
        const int shown = f.grid->rowAt(f.grid->viewport()->height() - 1);
        QVERIFY(shown > 0);
        QCOMPARE(f.Cell(shown), f.Key(shown));

        // Ctrl+End: the last page, nothing before it.
        testing::Key(Qt::Key_End, Qt::ControlModifier);
        f.Painted();
        QCOMPARE(f.loans.RecNo(), kLoans - 1);
        QCOMPARE(f.Cell(kLoans - 1), f.Key(kLoans - 1));
        QVERIFY(f.reads.Take() <= 2 * kPage);
        QVERIFY(f.loans.RowUnread(kLoans / 2));

        // The scroll bar dragged to the middle: the rows shown there, read once asked for.
        f.grid->verticalScrollBar()->setValue(kLoans / 2);
        f.Painted();
        const int top = f.grid->rowAt(0);
        QVERIFY(top >= kLoans / 2 - 1 && top <= kLoans / 2 + 1);
        QVERIFY(!f.loans.RowUnread(top));
        QCOMPARE(f.Cell(top), f.Key(top));
        QVERIFY(f.reads.Take() <= 2 * kPage);
        QVERIFY(f.loans.RowUnread(kLoans / 4));

        // The navigator's first and last.
        QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::nbFirst), Qt::LeftButton);
        QCOMPARE(f.loans.RecNo(), 0);
        QTest::mouseClick(f.navigator->ButtonAt(DataNavigator::nbLast), Qt::LeftButton);
        QCOMPARE(f.loans.RecNo(), kLoans - 1);
        QCOMPARE(f.loans.FieldByName(QStringLiteral("ID"))->Text(), f.Key(kLoans - 1));
        QVERIFY(f.reads.Take() <= kPage);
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
        f.grid->verticalScrollBar()->setValue(2 * kPage);
        f.Painted();
        QVERIFY(f.loans.RowUnread(kPage));
        f.database.Exec(QStringLiteral("DELETE FROM \"Revers\" WHERE \"ID\" BETWEEN 22 AND 28"));
        const int range = f.grid->verticalScrollBar()->maximum();
        f.grid->verticalScrollBar()->setValue(kPage - 2);
        f.Painted();
        QCOMPARE(f.loans.RecordCount(), kLoans - 4);
        QCOMPARE(f.grid->model()->rowCount(), kLoans - 4);
        QCOMPARE(f.grid->verticalScrollBar()->maximum(), range - 4);
        QCOMPARE(f.Cell(kPage - 1), QStringLiteral("20"));
        QCOMPARE(f.Cell(kPage), QStringLiteral("30"));
        QCOMPARE(f.Cell(kPage + 1), QStringLiteral("32"));
    }
};

QTEST_MAIN(PagedGridTest)
#include "tst_paged_grid.moc"
