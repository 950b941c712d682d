// Rows an engine hands over whole: kept as they came, each converted into the store's
// cells the first time it is wanted, and what came from the engine let go once all are.
#include "database/RowStore.h"

#include <QtTest>

#include <string>
#include <utility>
#include <vector>

namespace {

// Rows of (id, text) that count their reads of whole rows. The bytes of a text live in
// one buffer that the next read overwrites, as a server result's decoded bytes may.
struct CountedRows : db::engine::Rows {
    struct Counts {
        std::vector<int> whole;  // per row
        bool gone = false;
    };
    std::vector<std::pair<std::int64_t, std::string>> rows;
    Counts& counts;
    std::string buffer;

    CountedRows(std::vector<std::pair<std::int64_t, std::string>> r, Counts& c) : rows(std::move(r)), counts(c) {
        counts.whole.assign(rows.size(), 0);
    }
    ~CountedRows() override { counts.gone = true; }
    int Count() const override { return static_cast<int>(rows.size()); }
    void Read(int row, int first, int count, db::ValueRef* out) override {
        const auto& [id, text] = rows[static_cast<size_t>(row)];
        if (first == 0 && count == 2) ++counts.whole[static_cast<size_t>(row)];
        buffer = text;
        for (int c = first; c < first + count; ++c) {
            db::ValueRef& v = out[c - first];
            v = {};
            if (c == 0 && id >= 0) {
                v.type = db::ValueType::Int;
                v.i = id;
            } else if (c == 1) {
                v.type = db::ValueType::Text;
                v.s = buffer;
            }
        }
    }
};

using Stored = std::vector<std::pair<std::int64_t, std::string>>;

QString textAt(const db::RowStore& store, int row) { return QString::fromStdString(std::string(store.RefAt(row, 1).s)); }

}  // namespace

Q_DECLARE_METATYPE(Stored)

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void rowsAreReadWhenFirstWanted();
    void sortedByTheirKey_data();
    void sortedByTheirKey();
    void theEnginesRowsGoOnceAllAreRead();
};

void TestRowStore::rowsAreReadWhenFirstWanted() {
    CountedRows::Counts counts;
    db::RowStore store;
    store.Reset(2, false);
    store.Adopt(std::make_unique<CountedRows>(Stored{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, counts));
    QCOMPARE(store.Count(), 4);
    QCOMPARE(counts.whole, (std::vector<int>{0, 0, 0, 0}));
    QCOMPARE(store.RefAt(2, 0).i, 3);
    QCOMPARE(textAt(store, 2), QStringLiteral("c"));
    QCOMPARE(counts.whole, (std::vector<int>{0, 0, 1, 0}));
    // Another row read over the engine's buffer leaves the first one's text as it was.
    QCOMPARE(textAt(store, 0), QStringLiteral("a"));
    QCOMPARE(textAt(store, 2), QStringLiteral("c"));
    QCOMPARE(counts.whole, (std::vector<int>{1, 0, 1, 0}));
    // A row marked dead is still there to be read.
    store.Kill(3);
    QVERIFY(store.Dead(3));
    QCOMPARE(textAt(store, 3), QStringLiteral("d"));
    QVERIFY(!counts.gone);
}

void TestRowStore::sortedByTheirKey_data() {
    QTest::addColumn<Stored>("rows");
    QTest::addColumn<int>("readFirst");  // a row read before sorting; -1: none
    QTest::addColumn<QString>("sorted");  // the texts in the store's order after sorting
    QTest::addColumn<bool>("readAll");    // whether sorting read every row
    const Stored inOrder{{1, "a"}, {2, "b"}, {2, "c"}, {7, "d"}};
    QTest::newRow("in order: no row read") << inOrder << -1 << "abcd" << false;
    QTest::newRow("in order, one read already") << inOrder << 2 << "abcd" << true;
    QTest::newRow("one out of order") << Stored{{1, "a"}, {3, "c"}, {2, "b"}} << -1 << "abc" << true;
    QTest::newRow("the last read already, out of order") << Stored{{2, "b"}, {3, "c"}, {1, "a"}} << 2 << "abc" << true;
    QTest::newRow("a key with no value") << Stored{{1, "b"}, {-1, "a"}} << -1 << "ab" << true;
}

void TestRowStore::sortedByTheirKey() {
    QFETCH(Stored, rows);
    QFETCH(int, readFirst);
    QFETCH(QString, sorted);
    QFETCH(bool, readAll);
    CountedRows::Counts counts;
    db::RowStore store;
    store.Reset(2, false);
    store.Adopt(std::make_unique<CountedRows>(rows, counts));
    if (readFirst >= 0) store.RefAt(readFirst, 0);
    store.SortBy({0});
    int read = 0;
    for (size_t r = 0; r < rows.size(); ++r) read += counts.whole[r];
    QCOMPARE(read, readAll ? int(rows.size()) : readFirst >= 0 ? 1 : 0);
    QString texts;
    for (int r = 0; r < store.Count(); ++r) texts += textAt(store, r);
    QCOMPARE(texts, sorted);
    // Each row converted once at most, whatever read it.
    for (int n : counts.whole) QVERIFY(n <= 1);
}

void TestRowStore::theEnginesRowsGoOnceAllAreRead() {
    CountedRows::Counts counts;
    db::RowStore store;
    store.Reset(2, false);
    store.Adopt(std::make_unique<CountedRows>(Stored{{1, "a"}, {2, "b"}}, counts));
    store.RefAt(1, 0);
    QVERIFY(!counts.gone);
    store.RefAt(0, 1);
    QVERIFY(counts.gone);
    QCOMPARE(textAt(store, 0) + textAt(store, 1), QStringLiteral("ab"));
    // Emptied before all are read, the store lets them go too.
    CountedRows::Counts second;
    store.Reset(2, false);
    store.Adopt(std::make_unique<CountedRows>(Stored{{1, "a"}, {2, "b"}}, second));
    store.RefAt(0, 0);
    store.Reset(2, false);
    QVERIFY(second.gone);
    QCOMPARE(store.Count(), 0);
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "test_row_store.moc"
