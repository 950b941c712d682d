// The month calendar: layout of a month, selecting days by mouse and keys, and that
// month and year never change.
#include "controls/Clock.h"
#include "controls/TCCalendar.h"

#include <QLocale>
#include <QTest>

#include <optional>

namespace {

// The default locale set for a scope and put back when it ends, a failed comparison's
// early return included, so that no later test reads another test's locale.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(before_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale before_;
};

}  // namespace

class CalendarTest : public QObject {
    Q_OBJECT
    std::optional<DefaultLocale> english_;
private slots:
    void initTestCase() { english_.emplace(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { english_.reset(); }
    void cleanup() {
        ui::SetToday(QDate());
        // A test that set another locale has put it back, however it ended.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    }

    // A new calendar holds today, whichever day of the month or year that is.
    void holdsTodayWhenCreated_data() {
        QTest::addColumn<QDate>("today");
        QTest::newRow("a 31st") << QDate(2026, 1, 31);
        QTest::newRow("a leap day") << QDate(2028, 2, 29);
        QTest::newRow("new year's eve") << QDate(2026, 12, 31);
    }
    void holdsTodayWhenCreated() {
        QFETCH(QDate, today);
        // Must precede the constructor, as nothing later hands this calendar a date.
        ui::SetToday(today);
        TCCalendar c;
        QCOMPARE(c.CalendarDate(), today);
        QCOMPARE(c.Day(), today.day());
        QCOMPARE(c.Month(), today.month());
        QCOMPARE(c.Year(), today.year());
        // Ties the selected cell to the date: 31 January 2026 is a Saturday in the fifth week, so
        // column 5, row 5 must read "31".
        QCOMPARE(c.CellText(c.SelectedColumn(), c.SelectedRow()), QString::number(today.day()));
        QVERIFY(c.focusPolicy() & Qt::TabFocus);
    }

    void headerIsTheLocalesShortNamesMondayFirst() {
        TCCalendar c;
        QCOMPARE(c.CellText(0, 0), QStringLiteral("Mon"));
        QCOMPARE(c.CellText(5, 0), QStringLiteral("Sat"));
        QCOMPARE(c.CellText(6, 0), QStringLiteral("Sun"));
        const QString monday = QLocale(QLocale::German, QLocale::Germany).dayName(1, QLocale::ShortFormat);
        QCOMPARE_NE(monday, QStringLiteral("Mon"));
        TCCalendar german;
        const DefaultLocale inGerman(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(german.CellText(0, 0), monday);
    }

    void monthLayout_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("firstColumn");  // where the 1st stands in row 1
        QTest::addColumn<int>("lastColumn");
        QTest::addColumn<int>("lastRow");
        // Counting cells from 0 at the start of row 1, the last day stands at firstColumn + days -
        // 1. March 2026 gives 6 + 31 - 1 = 36, and 36 = 5 * 7 + 1 means column 1, row 6.
        QTest::newRow("starts on Monday") << QDate(2026, 6, 15) << 0 << 1 << 5;
        QTest::newRow("starts on Sunday, 28 days") << QDate(2026, 2, 10) << 6 << 5 << 5;
        QTest::newRow("starts on Sunday, needs six weeks") << QDate(2026, 3, 1) << 6 << 1 << 6;
        QTest::newRow("leap February") << QDate(2028, 2, 29) << 1 << 1 << 5;
    }
    void monthLayout() {
        QFETCH(QDate, date);
        QFETCH(int, firstColumn);
        QFETCH(int, lastColumn);
        QFETCH(int, lastRow);
        TCCalendar c;
        c.SetDate(date);
        QCOMPARE(c.DayAt(firstColumn, 1), 1);
        QCOMPARE(c.DayAt(lastColumn, lastRow), date.daysInMonth());
        int days = 0, previous = 0;
        for (int row = 1; row < TCCalendar::kRows; ++row) {
            for (int column = 0; column < TCCalendar::kColumns; ++column) {
                const int day = c.DayAt(column, row);
                // DayAt gives 0 for a cell outside the month.
                if (!day) {
                    QVERIFY2(c.CellText(column, row).isEmpty(), "a cell outside the month shows nothing");
                    continue;
                }
                QCOMPARE(day, previous + 1);  // days run on without gaps
                QCOMPARE(c.CellText(column, row), QString::number(day));
                previous = day;
                ++days;
            }
        }
        // Unbroken numbering alone would also pass for a month cut short.
        QCOMPARE(days, date.daysInMonth());
        QCOMPARE(c.CellText(c.SelectedColumn(), c.SelectedRow()), QString::number(date.day()));
    }

    void mouseSelectsOnlyDaysOfTheMonth() {
        TCCalendar c;
        c.resize(320, 120);
        c.SetDate(QDate(2026, 2, 10));  // the 1st is a Sunday: row 1 is blank up to it
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // Row 2 starts with the 2nd and row 3 with the 9th, so column 3 there is the 12th.
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.CellRect(3, 3).center());
        QCOMPARE(c.CalendarDate(), QDate(2026, 2, 12));
        // A blank before the 1st, a weekday name, and a blank after the 28th, which stands in row
        // 5.
        for (const QPoint cell : {QPoint(0, 1), QPoint(2, 0), QPoint(6, 6)}) {
            QTest::mouseClick(&c, Qt::LeftButton, {}, c.CellRect(cell.x(), cell.y()).center());
            QCOMPARE(c.CalendarDate(), QDate(2026, 2, 12));
        }
    }

    void arrowKeysStayInTheMonth_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("to");
        // February 2026: the 1st is a Sunday, the 28th a Saturday.
        QTest::newRow("right") << QDate(2026, 2, 10) << int(Qt::Key_Right) << QDate(2026, 2, 11);
        QTest::newRow("left") << QDate(2026, 2, 10) << int(Qt::Key_Left) << QDate(2026, 2, 9);
        QTest::newRow("down a week") << QDate(2026, 2, 10) << int(Qt::Key_Down) << QDate(2026, 2, 17);
        QTest::newRow("up a week") << QDate(2026, 2, 10) << int(Qt::Key_Up) << QDate(2026, 2, 3);
        QTest::newRow("left of the 1st is blank") << QDate(2026, 2, 1) << int(Qt::Key_Left) << QDate(2026, 2, 1);
        // The 3rd is a Tuesday in row 2, and the cell above it is blank because the month starts
        // on Sunday.
        QTest::newRow("up from the first week") << QDate(2026, 2, 3) << int(Qt::Key_Up) << QDate(2026, 2, 3);
        QTest::newRow("right of the last day") << QDate(2026, 2, 28) << int(Qt::Key_Right) << QDate(2026, 2, 28);
        QTest::newRow("down below the last week") << QDate(2026, 2, 25) << int(Qt::Key_Down) << QDate(2026, 2, 25);
        // The 8th stands in the last column; the 9th exists but begins the next row, so Right must
        // not reach it.
        QTest::newRow("no wrap from Sunday") << QDate(2026, 2, 8) << int(Qt::Key_Right) << QDate(2026, 2, 8);
        QTest::newRow("no wrap from Monday") << QDate(2026, 2, 9) << int(Qt::Key_Left) << QDate(2026, 2, 9);
        QTest::newRow("December stays in its year") << QDate(2026, 12, 31) << int(Qt::Key_Right) << QDate(2026, 12, 31);
    }
    void arrowKeysStayInTheMonth() {
        QFETCH(QDate, from);
        QFETCH(int, key);
        QFETCH(QDate, to);
        TCCalendar c;
        c.SetDate(from);
        // The key goes straight to the widget, so the calendar needs neither showing nor focus.
        QTest::keyClick(&c, Qt::Key(key));
        QCOMPARE(c.CalendarDate(), to);
    }
};

QTEST_MAIN(CalendarTest)
#include "tst_calendar.moc"
