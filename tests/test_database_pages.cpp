// The loans table read a page at a time around what is shown: moves, jumps, edits on
// page edges, rows another desk stored or deleted between page reads, finding rows, and
// the rows each step reads, counted through the engine's seam.
#include "tests/DeskFixture.h"

#include "database/engine/Engine.h"

#include <QtTest>

using db::DataSetState;
using testing::Desk;
using testing::Recorder;
using testing::Texts;

namespace {

constexpr int kPage = 4;

// Loans with the even keys 2, 4, ... 2n (room for another desk's rows between them);
// the loan of key 2k has member 1 when k is a multiple of 7, else none.
QString loans(int n) {
    if (n == 0) return QStringLiteral("INSERT INTO \"Clan\" (\"ID\", \"Ime\") VALUES (1, 'Petar');");
    return QStringLiteral(
               "INSERT INTO \"Clan\" (\"ID\", \"Ime\") VALUES (1, 'Petar');"
               "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
               "INSERT INTO \"Revers\" (\"ID\", \"ID_Clana\") SELECT 2 * i, CASE WHEN i % 7 = 0 THEN 1 END FROM s;")
        .arg(n);
}

QStringList keys(int from, int to) {
    QStringList out;
    for (int k = from; k <= to; ++k) out << QString::number(2 * k);
    return out;
}

// Loans with exactly these keys, in one statement.
QString loansWith(const QStringList& keys) {
    QString sql = QStringLiteral("INSERT INTO \"Clan\" (\"ID\", \"Ime\") VALUES (1, 'Petar');");
    if (!keys.isEmpty()) sql += QStringLiteral("INSERT INTO \"Revers\" (\"ID\") VALUES (%1);").arg(keys.join(QStringLiteral("), (")));
    return sql;
}

// Whole rows read from the loans table through the engine's seam (not a count's or a
// key's), and whether any statement skipped rows by OFFSET (the engine walks them).
struct LoanReads : db::engine::Trace {
    int rows = 0;
    bool offset = false;
    void RowRead(std::string_view sql) override { rows += sql.find("FROM \"Revers\"") != std::string_view::npos &&
                                                       (sql.find("* FROM") != std::string_view::npos ||
                                                        sql.find("\"Datum\" FROM") != std::string_view::npos); }
    void Executed(std::string_view sql) override { offset = offset || sql.find("OFFSET") != std::string_view::npos; }
    int Take() { return std::exchange(rows, 0); }
};

struct Paged : Desk {
    LoanReads reads;
    explicit Paged(int n, const QString& more = QString()) : Paged(loans(n) + more, 0) {}
    Paged(const QString& rows, int) : Desk(rows) {
        reversi.SetPageSize(kPage);
        reversi.SetFirstPageSize(0);
        conn.Open();
        conn.Handle().SetTrace(&reads);
    }
    ~Paged() { conn.Handle().SetTrace(nullptr); }
    QString id() const { return reversi.FieldByName("ID")->Text(); }
    int unread() const {
        int n = 0;
        for (int r = 0; r < reversi.RecordCount(); ++r) n += reversi.RowUnread(r);
        return n;
    }
    // Every row, each read by moving onto it from the first on (or the last back),
    // until a move stays: a row counted but gone since ends the rows as it is read.
    QStringList walk(bool back = false) {
        QStringList out;
        if (reversi.IsEmpty()) return out;
        back ? reversi.Last() : reversi.First();
        for (;;) {
            back ? out.prepend(id()) : out.append(id());
            const QString was = id();
            back ? reversi.Prior() : reversi.Next();
            if (id() == was) return out;
        }
    }
};

}  // namespace

class TestDatabasePages : public QObject {
    Q_OBJECT
private slots:
    void movesAndJumpsOverPages_data();
    void movesAndJumpsOverPages();
    void firstPageOfItsOwnSize();
    void storingOnAPageEdge();
    void newLoanAfterAnUnreadTail();
    void deleteInAnUnreadPage();
    void editsAroundRunsOfAnyCount_data();
    void editsAroundRunsOfAnyCount();
    void anotherDesksRowsBetweenPageReads();
    void findAndRefreshReadOnlyThePageFound();
    void lostUpdateGuardAndDetailsOnAPagedTable();
    void tableWithoutAnOrderedKeyIsReadWhole();
};

void TestDatabasePages::movesAndJumpsOverPages_data() {
    QTest::addColumn<QStringList>("keys");
    // Whether the count at open is the rows' own: keys as evenly spread as the first
    // page's. Otherwise it is corrected as the rows are read.
    QTest::addColumn<bool>("exact");
    QTest::newRow("empty") << QStringList() << true;
    QTest::newRow("one") << keys(1, 1) << true;
    QTest::newRow("page - 1") << keys(1, kPage - 1) << true;
    QTest::newRow("page") << keys(1, kPage) << true;
    QTest::newRow("page + 1") << keys(1, kPage + 1) << true;
    QTest::newRow("many pages") << keys(1, 9 * kPage + 3) << true;
    QStringList far = keys(1, 4 * kPage);
    for (int i = 1; i <= 2 * kPage + 1; ++i) far << QString::number(1000000 + 2 * i);
    QTest::newRow("keys far apart: counted too many") << far << false;
    QTest::newRow("one key far away") << (keys(1, 3 * kPage) << QStringLiteral("2000000000")) << false;
    QStringList holes = keys(1, 15 * kPage);
    for (int k = 2 * kPage; k < 12 * kPage; ++k) holes.removeAll(QString::number(2 * k));
    QTest::newRow("rows deleted in the middle") << holes << false;
    QStringList denser = keys(1, 2 * kPage);
    for (int k = 4 * kPage + 1; k <= 12 * kPage; ++k) denser << QString::number(k);
    QTest::newRow("keys denser further on: counted too few") << denser << false;
}

void TestDatabasePages::movesAndJumpsOverPages() {
    QFETCH(QStringList, keys);
    QFETCH(bool, exact);
    const int n = static_cast<int>(keys.size());
    Paged d(loansWith(keys), 0);
    d.reversi.Open();
    if (exact) QCOMPARE(d.reversi.RecordCount(), n);
    QCOMPARE(d.reads.Take(), std::min(n, kPage));
    // The engine's count, where one must be exact, reads no row.
    QCOMPARE(d.reversi.ExactRecordCount(), n);
    QCOMPARE(d.reads.Take(), 0);
    if (n == 0) {
        QCOMPARE(d.reversi.RecordCount(), 0);
        QCOMPARE(d.reversi.RecNo(), -1);
        d.reversi.Last();
        QCOMPARE(d.reversi.RecNo(), -1);
        return;
    }
    QCOMPARE(d.id(), keys.front());
    // The end: one page read from the end, nothing between.
    d.reversi.Last();
    QCOMPARE(d.reversi.RecNo(), d.reversi.RecordCount() - 1);
    QCOMPARE(d.id(), keys.back());
    QVERIFY(d.reversi.Eof());
    QVERIFY(d.reads.Take() <= kPage);
    if (exact) QCOMPARE(d.reversi.RecordCount(), n);
    // The middle: the page there, read past what lies before it.
    const int middle = d.reversi.RecordCount() / 2;
    d.reversi.MoveTo(middle);
    QVERIFY(keys.contains(d.id()));
    if (exact) QCOMPARE(d.id(), keys[middle]);
    QVERIFY(d.reads.Take() <= kPage);
    if (n > 4 * kPage) QVERIFY(d.unread() > 0);
    // Back and forth over every page edge: each row once, in key order, and the count
    // the rows' own.
    QCOMPARE(d.walk(true), keys);
    QCOMPARE(d.walk(), keys);
    QCOMPARE(d.reversi.RecordCount(), n);
    QCOMPARE(d.unread(), 0);
    QCOMPARE(Texts(d.reversi, "ID"), keys);
    QVERIFY(!d.reads.offset);
    // Rows once read stay as read.
    d.reads.Take();
    d.walk();
    QCOMPARE(d.reads.Take(), 0);
    // Down to the end as the navigator goes, until Eof: the last row read is the end.
    d.reversi.Close();
    d.reversi.Open();
    QStringList down{d.id()};
    for (int i = 0; i <= n && !d.reversi.Eof(); ++i) {
        d.reversi.Next();
        down << d.id();
    }
    QCOMPARE(down, keys);
}

// The open reads what a screen shows, the rest a page at a time.
void TestDatabasePages::firstPageOfItsOwnSize() {
    const int n = 6 * kPage;
    Paged d(n);
    d.reversi.SetFirstPageSize(kPage / 2);
    d.reversi.Open();
    QCOMPARE(d.reads.Take(), kPage / 2);
    QCOMPARE(d.reversi.RecordCount(), n);
    QVERIFY(d.reversi.RowUnread(kPage / 2));
    d.reversi.MoveTo(kPage / 2);
    QCOMPARE(d.reads.Take(), kPage);
    QCOMPARE(d.walk(), keys(1, n));
}

// Post and Cancel on the last row of a page keep it current and stored as it was given;
// the next row comes from the page after.
void TestDatabasePages::storingOnAPageEdge() {
    Paged d(3 * kPage);
    d.reversi.Open();
    d.reversi.MoveTo(kPage - 1);
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("5.3.2024");
    d.reversi.Post();
    QCOMPARE(d.reversi.RecNo(), kPage - 1);
    QCOMPARE(d.id(), QString::number(2 * kPage));
    QCOMPARE(d.file.Exec(QStringLiteral("SELECT count(*) FROM \"Revers\" WHERE \"Datum\" IS NOT NULL")), QStringLiteral("1"));
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("6.3.2024");
    d.reversi.Cancel();
    QCOMPARE(d.reversi.RecNo(), kPage - 1);
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("5.3.2024"));
    QVERIFY(d.reversi.RowUnread(kPage));
    d.reversi.Next();
    QCOMPARE(d.id(), QString::number(2 * (kPage + 1)));
    QCOMPARE(d.walk(), keys(1, 3 * kPage));
}

// A new loan goes after the rows not read yet; its key is read back, and the rows
// before it, read later, come before it once each.
void TestDatabasePages::newLoanAfterAnUnreadTail() {
    const int n = 5 * kPage;
    Paged d(n);
    d.reversi.Open();
    d.reversi.Append();
    QCOMPARE(d.reversi.RecNo(), n);
    QCOMPARE(d.reversi.State(), DataSetState::Insert);
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    d.reversi.Post();
    QCOMPARE(d.reversi.RecordCount(), n + 1);
    QCOMPARE(d.reversi.RecNo(), n);
    const QString key = d.id();
    QVERIFY(key.toInt() > 2 * n);
    QCOMPARE(d.file.Exec(QStringLiteral("SELECT \"ID_Clana\" FROM \"Revers\" WHERE \"ID\" = %1").arg(key)), QStringLiteral("1"));
    d.reversi.Prior();
    QCOMPARE(d.id(), QString::number(2 * n));
    QCOMPARE(d.walk(), keys(1, n) << key);
    // Dropped: a new loan appended and cancelled leaves the row before it current.
    d.reversi.Close();
    d.reversi.Open();
    d.reversi.Append();
    d.reversi.Cancel();
    QCOMPARE(d.id(), key);
    QCOMPARE(d.reversi.RecNo(), d.reversi.RecordCount() - 1);
    QCOMPARE(d.walk(true), keys(1, n) << key);
}

void TestDatabasePages::deleteInAnUnreadPage() {
    const int n = 9 * kPage;
    Paged d(n);
    d.reversi.Open();
    const int at = n / 2;
    d.reversi.MoveTo(at);
    // The last row of the page read there: the one after it is not read yet.
    d.reversi.MoveTo(at + kPage / 2 - 1);
    d.reversi.Delete();
    QCOMPARE(d.reversi.RecordCount(), n - 1);
    QCOMPARE(d.id(), QString::number(2 * (at + kPage / 2 + 1)));
    QCOMPARE(d.file.Count(QStringLiteral("Revers")), n - 1);
    QStringList expected = keys(1, n);
    expected.removeAll(QString::number(2 * (at + kPage / 2)));
    QCOMPARE(d.walk(), expected);
}

// Delete, Post, Cancel and a new loan next to runs counted right, too long and too short:
// the rows in key order once each, the count the rows' own once read.
void TestDatabasePages::editsAroundRunsOfAnyCount_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("counted right") << keys(1, 6 * kPage);
    QStringList far = keys(1, 4 * kPage);
    for (int i = 1; i <= 2 * kPage + 1; ++i) far << QString::number(1000000 + 2 * i);
    QTest::newRow("counted too many") << far;
    QStringList denser = keys(1, 2 * kPage);
    for (int k = 4 * kPage + 1; k <= 10 * kPage; ++k) denser << QString::number(k);
    QTest::newRow("counted too few") << denser;
}

void TestDatabasePages::editsAroundRunsOfAnyCount() {
    QFETCH(QStringList, keys);
    Paged d(loansWith(keys), 0);
    d.reversi.Open();
    // The first page's last row deleted: the next in key order, read from the run after.
    d.reversi.MoveTo(kPage - 1);
    QCOMPARE(d.id(), keys[kPage - 1]);
    d.reversi.Delete();
    keys.removeAt(kPage - 1);
    QCOMPARE(d.id(), keys[kPage - 1]);
    // Stored and dropped on the row just read: it stays current, as stored.
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("5.3.2024");
    d.reversi.Post();
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("6.3.2024");
    d.reversi.Cancel();
    QCOMPARE(d.id(), keys[kPage - 1]);
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("5.3.2024"));
    // A new loan after the unread tail, and one inserted before a row and dropped.
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    d.reversi.Post();
    const QString key = d.id();
    d.reversi.MoveTo(kPage);
    const QString at = d.id();
    d.reversi.Insert();
    d.reversi.Cancel();
    QVERIFY(d.reversi.RecNo() >= 0);
    d.reversi.MoveTo(kPage);
    QCOMPARE(d.id(), at);
    QCOMPARE(d.walk(), keys << key);
    QCOMPARE(d.walk(true), keys);
    QCOMPARE(d.reversi.RecordCount(), keys.size());
    QCOMPARE(d.unread(), 0);
}

// Rows another desk stores or deletes in a part not read yet show, or go, when it is
// read; the links hear of them as rows inserted or removed. Rows read stay as read.
void TestDatabasePages::anotherDesksRowsBetweenPageReads() {
    const int n = 9 * kPage;
    Paged d(n);
    Recorder seen(&d.dsReversi);
    d.reversi.Open();
    d.file.Exec(QStringLiteral("DELETE FROM \"Revers\" WHERE \"ID\" IN (4, %1, %2);"
                               "INSERT INTO \"Revers\" (\"ID\") VALUES (%3), (%4), (%5);")
                    .arg(2 * (kPage + 2))
                    .arg(2 * (n - 1))
                    .arg(2 * (3 * kPage) + 1)
                    .arg(2 * n + 1)
                    .arg(2 * n + 3));
    QStringList expected = keys(1, n);
    expected.removeAll(QString::number(2 * (kPage + 2)));
    expected.removeAll(QString::number(2 * (n - 1)));
    expected.insert(expected.indexOf(QString::number(2 * (3 * kPage))) + 1, QString::number(2 * (3 * kPage) + 1));
    expected << QString::number(2 * n + 1) << QString::number(2 * n + 3);
    seen.events.clear();
    const int counted = d.reversi.RecordCount();
    QCOMPARE(d.walk(), expected);  // "4" stays: its page was read before it went
    QCOMPARE(d.reversi.RecordCount(), expected.size());
    // The links heard every place that came or went: following them gives the count.
    int followed = counted;
    for (const QString& e : seen.events)
        if (e.startsWith(QStringLiteral("inserted:")) || e.startsWith(QStringLiteral("removed:")))
            followed += (e.startsWith(QLatin1Char('i')) ? 1 : -1) * e.section(QLatin1Char('+'), 1).toInt();
    QCOMPARE(followed, expected.size());
    QVERIFY(seen.events.filter(QStringLiteral("inserted:")).size() >= 1);
    // From the end backwards: a row stored and deleted again after the count.
    d.reversi.Close();
    const QString passing = QString::number(2 * (5 * kPage) + 1);
    d.file.Exec(QStringLiteral("INSERT INTO \"Revers\" (\"ID\") VALUES (%1)").arg(passing));
    d.reversi.Open();
    d.file.Exec(QStringLiteral("DELETE FROM \"Revers\" WHERE \"ID\" = %1").arg(passing));
    const QStringList now = d.walk(true);
    expected.removeAll(QStringLiteral("4"));
    QCOMPARE(now, expected);
    QCOMPARE(d.reversi.RecordCount(), expected.size());
}

// Finding by key or by another field asks the engine and reads the page of the row
// found; Refresh finds the current record again the same way.
void TestDatabasePages::findAndRefreshReadOnlyThePageFound() {
    const int n = 20 * kPage;
    Paged d(n);
    d.reversi.Open();
    d.reads.Take();
    const int id = d.reversi.FieldByName("ID")->Index();
    QCOMPARE(d.reversi.FindRow(id, 2 * 50), 49);
    QVERIFY(d.reads.Take() <= kPage);
    d.reversi.MoveTo(49);
    QCOMPARE(d.id(), QStringLiteral("100"));
    QCOMPARE(d.reversi.FindRow(id, 7), -1);
    QCOMPARE(d.reversi.FindRow(id, 2 * n + 2), -1);
    // By member: the first loan with member 1 is the 7th; the shown values of a read row
    // count, the pending ones of the current record first.
    const int member = d.reversi.FieldByName("ID_Clana")->Index();
    QCOMPARE(d.reversi.FindRow(member, 1), 6);
    d.reversi.First();
    d.reversi.Edit();
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    QCOMPARE(d.reversi.FindRow(member, 1), 0);
    d.reversi.Cancel();
    d.reversi.Close();
    d.reversi.Open();
    d.reads.Take();
    QCOMPARE(d.reversi.FindRow(member, 1), 6);
    QCOMPARE(d.reversi.FindRow(member, QVariant()), 0);
    QVERIFY(d.reads.Take() <= 2 * kPage);
    // Refresh: the same loan current again, its page read, no other.
    d.reversi.MoveTo(60);
    d.reads.Take();
    d.reversi.Refresh();
    QCOMPARE(d.reversi.RecNo(), 60);
    QCOMPARE(d.id(), QStringLiteral("122"));
    QVERIFY(d.reads.Take() <= 2 * kPage);
    QCOMPARE(d.walk(), keys(1, n));
}

void TestDatabasePages::lostUpdateGuardAndDetailsOnAPagedTable() {
    Paged d(6 * kPage, QStringLiteral("INSERT INTO \"Naslov\" (\"ID\", \"Naziv\") VALUES (10, 'Seobe');"
                                      "INSERT INTO \"Stavke_Reversa\" VALUES (%1, 10, NULL);")
                           .arg(2 * 21));
    d.OpenAll();
    d.reversi.MoveTo(20);
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Petar"});
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"10"});
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Seobe"});
    d.reversi.Next();
    QCOMPARE(d.clanovi.RecordCount(), 0);
    QCOMPARE(d.stavke.RecordCount(), 0);
    d.file.Exec(QStringLiteral("UPDATE \"Revers\" SET \"Datum\" = '2024-01-01' WHERE \"ID\" = 44"));
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("2.2.2024");
    QVERIFY_THROWS_EXCEPTION(db::ConflictError, d.reversi.Post());
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("2.2.2024"));
}

// Sorted by another field, or on a server table whose key is two columns, the table is
// read whole at open, as before.
void TestDatabasePages::tableWithoutAnOrderedKeyIsReadWhole() {
    Paged d(3 * kPage, QStringLiteral("INSERT INTO \"Naslov\" (\"ID\") VALUES (10), (11);"
                                      "INSERT INTO \"Stavke_Reversa\" VALUES (2, 10, NULL), (2, 11, NULL), (4, 10, NULL);"));
    d.reversi.SetIndexFieldNames(QStringLiteral("ID_Clana"));
    d.reversi.Open();
    QCOMPARE(d.reads.Take(), 3 * kPage);
    QCOMPARE(d.unread(), 0);
    db::TableDataset items;
    items.SetPageSize(1);
    d.OpenTable(items, QStringLiteral("Stavke_Reversa"));
    QCOMPARE(items.RecordCount(), 3);
    // The file pages it by its row ids; the server reads it whole.
    QCOMPARE(items.RowUnread(2), !testing::OnServer());
    QCOMPARE(Texts(items, "ID_Naslova").size(), 3);
}

QTEST_GUILESS_MAIN(TestDatabasePages)
#include "test_database_pages.moc"
