// Field text: dates, whole and real numbers as typed and as stored.
#include "database/FieldText.h"

#include <QtTest>

#include <limits>

using namespace db::text;

// Data-driven checks of the field text functions. Qt Test pairs each slot with the one of the same
// name plus _data, which fills a table first; the plain slot then runs once per row and fetches
// the cells by column name. A fetched variable must therefore match its column in both name and
// type. Refused input appears in the tables as an invalid date or a false flag, and the functions
// report it as an empty optional.
class TestDatabaseText : public QObject {
    Q_OBJECT
private slots:
    void typedDates_data();
    void typedDates();
    void storedDates_data();
    void storedDates();
    void integers_data();
    void integers();
    void reals_data();
    void reals();
};

void TestDatabaseText::typedDates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");  // invalid: refused
    QTest::newRow("d.M.yyyy") << "5.3.2024" << QDate(2024, 3, 5);
    QTest::newRow("dd.MM.yyyy") << "05.03.2024" << QDate(2024, 3, 5);
    QTest::newRow("trailing full stop") << "5.3.2024." << QDate(2024, 3, 5);
    QTest::newRow("ISO") << "2024-03-05" << QDate(2024, 3, 5);
    // 2024 is a leap year, so 29 February exists here, while the same day in 2023 is refused
    // below.
    QTest::newRow("spaces around") << " 29.2.2024 " << QDate(2024, 2, 29);
    QTest::newRow("no such day") << "31.2.2024" << QDate();
    QTest::newRow("not a leap year") << "29.2.2023" << QDate();
    QTest::newRow("month 13") << "1.13.2024" << QDate();
    QTest::newRow("ISO, no such day") << "2024-02-30" << QDate();
    QTest::newRow("two-digit year") << "5.3.24" << QDate();
    QTest::newRow("day and month only") << "5.3" << QDate();
    QTest::newRow("two full stops") << "5.3.2024.." << QDate();
    QTest::newRow("letters") << "peti mart" << QDate();
    QTest::newRow("year zero") << "1.1.0000" << QDate();
    // U+0665 is a digit five to Unicode, so a parser relying on a general Unicode digit test would
    // let it through.
    QTest::newRow("beyond ASCII digits") << QStringLiteral("\u0665.3.2024") << QDate();
}

void TestDatabaseText::typedDates() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    const auto parsed = ParseDate(typed);
    // A failed QCOMPARE leaves the function, so the dereferences below are reached only when
    // parsed holds a value.
    QCOMPARE(parsed.has_value(), date.isValid());
    if (!date.isValid()) return;
    QCOMPARE(*parsed, date);
    // Both round trips start from the parsed date, not the typed text: "05.03.2024" and
    // "5.3.2024." need only give the same date back, not their own spelling.
    QCOMPARE(ParseDate(FormatDate(*parsed)), parsed);
    QCOMPARE(ParseStoredDate(StoreDate(*parsed)), parsed);
}

void TestDatabaseText::storedDates_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QDate>("date");
    // The explicit QByteArray matters: a bare literal would be streamed in as a QString and not
    // match the column type.
    QTest::newRow("date") << QByteArray("2024-03-05") << QDate(2024, 3, 5);
    QTest::newRow("date and time") << QByteArray("2024-03-05 13:45:10") << QDate(2024, 3, 5);
    QTest::newRow("T and fraction") << QByteArray("2024-03-05T13:45:10.250") << QDate(2024, 3, 5);
    // The time and offset may follow, but the result is the calendar date as written.
    QTest::newRow("minutes, zone") << QByteArray("2024-03-05T13:45+01:00") << QDate(2024, 3, 5);
    QTest::newRow("UTC") << QByteArray("2024-03-05T00:00:00Z") << QDate(2024, 3, 5);
    // The stored form is stricter than the typed one: this text is accepted by ParseDate but
    // refused here.
    QTest::newRow("typed form") << QByteArray("5.3.2024") << QDate();
    QTest::newRow("hour 24") << QByteArray("2024-03-05 24:00") << QDate();
    QTest::newRow("junk after") << QByteArray("2024-03-05x") << QDate();
    QTest::newRow("short month") << QByteArray("2024-3-05") << QDate();
}

void TestDatabaseText::storedDates() {
    QFETCH(QByteArray, stored);
    QFETCH(QDate, date);
    // The view borrows the bytes of stored, which outlives the call, and takes its length from
    // size() instead of searching for a terminator.
    const auto parsed = ParseStoredDate(std::string_view(stored.constData(), static_cast<size_t>(stored.size())));
    QCOMPARE(parsed.has_value(), date.isValid());
    if (parsed) QCOMPARE(*parsed, date);
}

void TestDatabaseText::integers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    // The qint64 casts keep the cell type equal to the column type; a plain 42 would be an int.
    QTest::newRow("plain") << "42" << true << qint64(42);
    QTest::newRow("signs and spaces") << " -7 " << true << qint64(-7);
    QTest::newRow("plus") << "+7" << true << qint64(7);
    QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    // The magnitude here is one more than the largest positive value, so parsing the digits as a
    // positive qint64 and negating afterwards would overflow.
    QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("too large") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("sign alone") << "-" << false << qint64(0);
    QTest::newRow("two signs") << "+-1" << false << qint64(0);
    QTest::newRow("decimal") << "1.5" << false << qint64(0);
    QTest::newRow("inner space") << "1 2" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
}

void TestDatabaseText::integers() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const auto parsed = ParseInteger(typed);
    QCOMPARE(parsed.has_value(), ok);
    // The value cell of a refused row is only a filler and is not compared.
    if (ok) QCOMPARE(*parsed, value);
}

void TestDatabaseText::reals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << "3.5" << true << 3.5;
    // Comma and point both serve as the decimal mark.
    QTest::newRow("comma") << "3,25" << true << 3.25;
    QTest::newRow("no whole part") << "-.5" << true << -0.5;
    QTest::newRow("no fraction") << "2." << true << 2.0;
    QTest::newRow("exponent") << "+1.5e3" << true << 1500.0;
    QTest::newRow("tiny") << "1e-300" << true << 1e-300;
    // Well formed, but beyond the range of a double, so it is refused instead of becoming
    // infinity.
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("mark alone") << "." << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("two marks") << "1.2.3" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
}

void TestDatabaseText::reals() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto parsed = ParseReal(typed);
    QCOMPARE(parsed.has_value(), ok);
    if (!ok) return;
    // QCOMPARE on two doubles allows a small relative difference.
    QCOMPARE(*parsed, value);
    // Here two optionals are compared with plain ==, so FormatReal must write enough digits to
    // restore exactly the same double.
    QCOMPARE(ParseReal(FormatReal(*parsed)), parsed);
}

QTEST_GUILESS_MAIN(TestDatabaseText)
#include "test_database_text.moc"
