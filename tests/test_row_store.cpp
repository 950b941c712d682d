// The rows a dataset keeps: every value comes back of the type and with the bytes it went
// in with, whichever way it came (stepped from a statement, handed over whole), through
// replacing and restoring a row and sorting the rows; the bytes handed out stay where
// they are meanwhile; and what an engine handed over goes once converted.
#include "database/RowStore.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "tests/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<db::OwnedValue>;

db::OwnedValue null() { return {}; }
db::OwnedValue integer(std::int64_t i) {
    db::OwnedValue v;
    v.type = db::ValueType::Int;
    v.i = i;
    return v;
}
db::OwnedValue real(double d) {
    db::OwnedValue v;
    v.type = db::ValueType::Real;
    v.d = d;
    return v;
}
db::OwnedValue bytes(db::ValueType type, std::string b) {
    db::OwnedValue v;
    v.type = type;
    v.bytes = std::move(b);
    return v;
}
db::OwnedValue text(std::string b) { return bytes(db::ValueType::Text, std::move(b)); }
db::OwnedValue blob(std::string b) { return bytes(db::ValueType::Blob, std::move(b)); }

bool same(const db::ValueRef& a, const db::OwnedValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case db::ValueType::Null: return true;
    case db::ValueType::Int: return a.i == b.i;
    case db::ValueType::Real: return a.d == b.d;
    default: return a.s == b.bytes;
    }
}

QByteArray describe(const db::ValueRef& v) {
    switch (v.type) {
    case db::ValueType::Null: return "NULL";
    case db::ValueType::Int: return "int " + QByteArray::number(static_cast<qlonglong>(v.i));
    case db::ValueType::Real: return "real " + QByteArray::number(v.d);
    case db::ValueType::Text: return "text of " + QByteArray::number(static_cast<qulonglong>(v.s.size()));
    case db::ValueType::Blob: return "blob of " + QByteArray::number(static_cast<qulonglong>(v.s.size()));
    }
    return {};
}

// Rows of the values in column 0 and their row number in column 1, handed over whole.
// The bytes of a text live in one buffer that the next read overwrites, as a server
// result's decoded bytes may.
struct GivenRows : db::engine::Rows {
    const Values& values;
    bool& gone;
    std::string buffer;
    GivenRows(const Values& v, bool& g) : values(v), gone(g) {}
    ~GivenRows() override { gone = true; }
    int Count() const override { return static_cast<int>(values.size()); }
    void Read(int row, int first, int count, db::ValueRef* out) override {
        for (int c = first; c < first + count; ++c) {
            db::ValueRef& v = out[c - first];
            if (c == 1) {
                v = db::ValueRef();
                v.type = db::ValueType::Int;
                v.i = row;
                continue;
            }
            v = values[static_cast<size_t>(row)].ref();
            buffer = values[static_cast<size_t>(row)].bytes;
            v.s = buffer;
        }
    }
};

// A statement of the file's engine that gives back what is bound to it.
struct Echo {
    testing::TempDatabase file;
    sqlite::Database session{file.FilePath(), 1000};
    std::unique_ptr<db::engine::Statement> st = session.Prepare("SELECT ?1, ?2");
    const db::engine::Statement& Of(const db::OwnedValue& v, std::int64_t n) {
        st->Reset();
        st->Bind(1, v.ref());
        st->Bind(2, integer(n).ref());
        if (!st->Step()) qFatal("no row");
        return *st;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Values)

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void valuesComeBackAsTheyWent_data();
    void valuesComeBackAsTheyWent();
    void sortedByTheirKey_data();
    void sortedByTheirKey();
    void theEnginesRowsGoOnceConverted();
};

void TestRowStore::valuesComeBackAsTheyWent_data() {
    QTest::addColumn<Values>("values");  // one column's, a row each
    QTest::newRow("NULL, 0, 0.0, empty text and blob") << Values{null(), integer(0), real(0), text(""), blob(""), null()};
    QTest::newRow("a real among integers")
        << Values{integer(1), integer(2), real(2.5), integer(-3), integer(INT64_MAX), integer(INT64_MIN), real(-0.5)};
    QTest::newRow("a text among integers") << Values{integer(7), text("sedam"), null(), integer(8), text("7")};
    QTest::newRow("an integer among texts") << Values{text("a"), text("b"), integer(3), text("a")};
    QTest::newRow("texts around every length's edge")
        << Values{text("x"), text(std::string(127, 'a')), text(std::string(128, 'b')), text(std::string(300, 'c')),
                  text(std::string(70000, 'd')), text(std::string(300000, 'e')), text("")};
    QTest::newRow("a blob and a text of the same bytes")
        << Values{blob(std::string("\0a\0", 3)), text(std::string("\0a\0", 3)), blob(std::string(200, '\0'))};
    Values nulls;
    for (int r = 0; r < 200; ++r) nulls.push_back(r % 63 == 0 || r == 64 || r == 128 ? null() : integer(r));
    QTest::newRow("NULLs over many rows") << nulls;
    Values repeated;
    for (int r = 0; r < 3000; ++r) repeated.push_back(r % 3 == 0 ? null() : text("2024-03-0" + std::to_string(r % 7)));
    QTest::newRow("few texts, often") << repeated;
    Values different;
    for (int r = 0; r < 20000; ++r)
        different.push_back(r % 5 == 0   ? text("Ulica")
                            : r % 7 == 0 ? blob("b" + std::to_string(r))
                            : r % 11 == 0 ? integer(r)
                                          : text("Ime" + std::to_string(r)));
    QTest::newRow("mostly different texts, blobs among them") << different;
}

void TestRowStore::valuesComeBackAsTheyWent() {
    QFETCH(Values, values);
    const int n = static_cast<int>(values.size());
    Echo echo;
    bool gone = false;
    db::RowStore adopted, appended;
    adopted.Reset(2, false);
    appended.Reset(2, false);
    adopted.Adopt(std::make_unique<GivenRows>(values, gone));
    for (int r = 0; r < n; ++r) appended.Append(echo.Of(values[static_cast<size_t>(r)], r));
    const auto check = [&](const db::RowStore& store, const Values& expected, const char* how) {
        QCOMPARE(store.Count(), n);
        for (int r = 0; r < n; ++r)
            QVERIFY2(same(store.RefAt(r, 0), expected[static_cast<size_t>(r)]),
                     how + QByteArray(": row ") + QByteArray::number(r) + " is " + describe(store.RefAt(r, 0)) + ", not " +
                         describe(expected[static_cast<size_t>(r)].ref()));
    };
    check(adopted, values, "handed over");
    check(appended, values, "stepped");
    if (QTest::currentTestFailed()) return;

    // Each row replaced by the next one's value, the first of them restored: the bytes
    // handed out before stay as they were, and each row holds what it should.
    std::vector<db::ValueRef> before;
    for (int r = 0; r < n; ++r) before.push_back(appended.RefAt(r, 0));
    std::vector<std::vector<db::Cell>> saved;
    for (int r = 0; r < n; ++r) saved.push_back(appended.Replace(r, echo.Of(values[static_cast<size_t>((r + 1) % n)], r)));
    Values rotated(values.begin() + 1, values.end());
    rotated.push_back(values.front());
    check(appended, rotated, "replaced");
    appended.Restore(0, saved[0]);
    rotated[0] = values[0];
    check(appended, rotated, "one restored");
    for (int r = 1; r < n; ++r) appended.Restore(r, saved[static_cast<size_t>(r)]);
    check(appended, values, "all restored");
    for (int r = 0; r < n; ++r) QVERIFY(same(before[static_cast<size_t>(r)], values[static_cast<size_t>(r)]));

    // Sorted by the values: in the order of KeyCompare, equal ones as they were, each
    // row whole (its number moved with it).
    adopted.SortBy({0});
    for (int r = 0; r < n; ++r) {
        const db::ValueRef v = adopted.RefAt(r, 0);
        QVERIFY(same(v, values[static_cast<size_t>(adopted.RefAt(r, 1).i)]));
        if (r == 0) continue;
        const int cmp = db::KeyCompare(adopted.RefAt(r - 1, 0), v);
        QVERIFY2(cmp < 0 || (cmp == 0 && adopted.RefAt(r - 1, 1).i < adopted.RefAt(r, 1).i),
                 "row " + QByteArray::number(r) + " out of order");
    }
    for (int r = 0; r < n; ++r) QVERIFY(same(before[static_cast<size_t>(r)], values[static_cast<size_t>(r)]));
    // The row appended last taken back, and another in its place.
    appended.DropLast();
    QCOMPARE(appended.Count(), n - 1);
    appended.Append(echo.Of(text("novi"), n));
    QVERIFY(same(appended.RefAt(n - 1, 0), text("novi")));
    if (n > 1) QVERIFY(same(appended.RefAt(n - 2, 0), values[static_cast<size_t>(n - 2)]));
}

void TestRowStore::sortedByTheirKey_data() {
    QTest::addColumn<Values>("keys");
    QTest::addColumn<QList<int>>("order");  // the rows' first numbers, after sorting
    QTest::newRow("in order") << Values{integer(1), integer(2), integer(2), integer(7)} << QList<int>{0, 1, 2, 3};
    QTest::newRow("one out of order") << Values{integer(1), integer(3), integer(2)} << QList<int>{0, 2, 1};
    QTest::newRow("NULL keys first, as they came") << Values{integer(2), null(), integer(1), null()} << QList<int>{1, 3, 2, 0};
    QTest::newRow("a whole real is its integer")
        << Values{integer(3), real(2), integer(2), real(1.5)} << QList<int>{3, 1, 2, 0};
    QTest::newRow("texts after numbers") << Values{text("b"), integer(9), text("a")} << QList<int>{1, 2, 0};
}

void TestRowStore::sortedByTheirKey() {
    QFETCH(Values, keys);
    QFETCH(QList<int>, order);
    bool gone = false;
    db::RowStore store;
    store.Reset(2, false);
    store.Adopt(std::make_unique<GivenRows>(keys, gone));
    store.Kill(0);
    store.SortBy({0});
    QList<int> rows;
    for (int r = 0; r < store.Count(); ++r) {
        rows.push_back(static_cast<int>(store.RefAt(r, 1).i));
        // A row's mark of being dead goes with it.
        QCOMPARE(store.Dead(r), rows.back() == 0);
    }
    QCOMPARE(rows, order);
}

void TestRowStore::theEnginesRowsGoOnceConverted() {
    const Values values{text("a"), text("b")};
    bool gone = false;
    db::RowStore store;
    store.Reset(2, false);
    store.Adopt(std::make_unique<GivenRows>(values, gone));
    QVERIFY(gone);
    QCOMPARE(QByteArray::fromStdString(std::string(store.RefAt(0, 0).s) + std::string(store.RefAt(1, 0).s)), "ab");
    store.Reset(2, false);
    QCOMPARE(store.Count(), 0);
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "test_row_store.moc"
