// The desk's circulation on both engines: finding members, the checks before an item
// is issued, due dates over closed days, returns with undo, renewals, the rules, and two
// desks issuing one title at once.
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "database/engine/postgres/PostgresClient.h"
#include "desk/Circulation.h"
#include "desk/MemberSearch.h"
#include "desk/Rules.h"
#include "tests/CirculationRows.h"
#include "tests/LinkedTables.h"
#include "tests/ServerSupport.h"
#include "tests/TestSupport.h"
#include "tests/TextWatch.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

using desk::IssueCheck;
using testing::kToday;

namespace {

// A fresh library for one test. The order of the fields matters: db has to exist before conn opens
// it, and c is built on conn; on the way out conn is destroyed before the database under it. The
// text in more goes to UpgradeForDesk and not in with the first rows, so it may name the desk's
// own columns, as renewals() does with Broj_Produzenja.
struct Library {
    testing::TempDatabase db;
    db::Connection conn;
    desk::Circulation c{conn};
    explicit Library(const QString& more = QString()) : db(testing::kLibraryRows) {
        conn.SetConnectionString(testing::kConnectionString);
        conn.SetLoginPrompt(false);
        conn.Open();
        testing::UpgradeForDesk(db, conn, more);
    }
    // The id must belong to a member: the result of the lookup is dereferenced unchecked.
    desk::Member Member(qint64 id) { return *c.MemberById(id); }
    // Who has the title out now, as member ids in order joined by commas: "1" for one holder, an
    // empty string when no item of it is open. It asks through db and not through the desk's
    // connection, so it shows what is really stored.
    QString Open(qint64 title) const {
        return db.Column(QStringLiteral("SELECT r.ID_Clana FROM Stavke_Reversa s JOIN Revers r ON r.ID = s.ID_Reversa "
                                        "WHERE s.ID_Naslova = %1 AND s.Datum_Vracanja IS NULL ORDER BY 1")
                             .arg(title))
            .join(QLatin1Char(','));
    }
};

// Keeps the order of the list, so comparing with it tests the sorting as well as who was found.
QList<qint64> ids(const desk::MemberSearch& m) {
    QList<qint64> out;
    for (int r = 0; r < m.rowCount(); ++r) out.append(m.IdAt(r));
    return out;
}

}  // namespace

// Each database test builds its own Library, so none relies on rows left by another. Qt Test runs
// the slots in the order declared here and feeds a test from the slot of the same name ending in
// _data; that order is what keeps the check of the English texts last.
class TestCirculation : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    void dueDates_data();
    void dueDates();
    void membersByCardAndName_data();
    void membersByCardAndName();
    void memberSearchReadsFiftyByIndex();
    void failedMemberSearchEmptiesTheList();
    void checks_data();
    void checks();
    void visitOfThreeItems();
    void returnsAndUndo();
    void renewals();
    void membersKeptWithUniqueCards();
    void rulesShared();
    void twoDesksIssueOneTitle();
    void deskLoginDoesTheDesksWork();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

// The rows count from kToday, Monday 4 January 2027. Weekdays are numbered as Qt does, 1 for
// Monday to 7 for Sunday. A due date on a closed day moves forward to the next open one, while a
// date cut short by the end of the membership moves back, so that it stays within the membership.
void TestCirculation::dueDates_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("weekdays");
    QTest::addColumn<QStringList>("closed");
    QTest::addColumn<QDate>("membershipEnd");
    QTest::addColumn<QDate>("due");
    const QDate none;
    QTest::newRow("an open day") << 14 << "7" << QStringList() << none << QDate(2027, 1, 18);
    QTest::newRow("a Sunday, on to Monday") << 13 << "7" << QStringList() << none << QDate(2027, 1, 18);
    // 4 January and 12 days is Saturday the 16th, closed by date; the 17th is a Sunday, closed by
    // weekday; so the 18th. The two kinds of closed day have to be tested together at each step,
    // not one after the other.
    QTest::newRow("a closed date, then Sunday") << 12 << "7" << QStringList{"2027-01-16"} << none << QDate(2027, 1, 18);
    QTest::newRow("Saturdays closed too") << 12 << "6,7" << QStringList() << none << QDate(2027, 1, 18);
    QTest::newRow("Christmas") << 3 << "7" << QStringList{"2027-01-07"} << none << QDate(2027, 1, 8);
    QTest::newRow("membership ends before") << 14 << "7" << QStringList() << QDate(2027, 1, 12) << QDate(2027, 1, 12);
    // The 14 days would give the 18th, but the membership ends on Sunday the 10th. Moving on to
    // Monday would pass its end, so the date steps back to Saturday the 9th; the next row closes
    // that too and gets Friday the 8th.
    QTest::newRow("membership ends on a Sunday") << 14 << "7" << QStringList() << QDate(2027, 1, 10) << QDate(2027, 1, 9);
    QTest::newRow("and the Saturday is closed") << 14 << "7" << QStringList{"2027-01-09"} << QDate(2027, 1, 10)
                                                << QDate(2027, 1, 8);
    QTest::newRow("membership ends after") << 14 << "7" << QStringList() << QDate(2027, 6, 30) << QDate(2027, 1, 18);
    // An end already past does not shorten the loan, or the item would be due before it was
    // issued. Whether such a member gets anything at all is decided by Check, not by the due date.
    QTest::newRow("membership ended, let through") << 14 << "7" << QStringList() << QDate(2027, 1, 1) << QDate(2027, 1, 18);
}

// Needs no database: the rules are filled in memory and DueDate works from them and its two
// arguments alone. An invalid membershipEnd, the rows' none, stands for a membership with no end.
void TestCirculation::dueDates() {
    QFETCH(int, days);
    QFETCH(QString, weekdays);
    QFETCH(QStringList, closed);
    QFETCH(QDate, membershipEnd);
    QFETCH(QDate, due);
    desk::Rules rules;
    rules.loanDays = days;
    rules.closedWeekdays = desk::WeekdaysFromText(weekdays);
    for (const QString& d : closed) rules.closedDates.insert(QDate::fromString(d, Qt::ISODate), QStringLiteral("praznik"));
    QCOMPARE(rules.DueDate(kToday, membershipEnd), due);
}

// Typed text and stored names are compared without case or diacritics, and đ also answers to dj.
// Words may come in either order and the last may be only a beginning, as in "anic an". Blank text
// finds nobody, not everybody.
void TestCirculation::membersByCardAndName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("a name without its letters") << "sasa" << QList<qint64>{2};
    QTest::newRow("dj for đ") << "djor" << QList<qint64>{2};
    QTest::newRow("c for č and ć") << "c" << QList<qint64>{3};
    QTest::newRow("capitals and diacritics typed") << "PETROVIĆ" << QList<qint64>{1};
    QTest::newRow("surnames before names") << "a" << QList<qint64>{4};
    QTest::newRow("a card") << "K3" << QList<qint64>{3};
    QTest::newRow("name and surname") << "ana anic" << QList<qint64>{4};
    QTest::newRow("surname and name") << "anic an" << QList<qint64>{4};
    QTest::newRow("nobody") << "zz" << QList<qint64>{};
    QTest::newRow("nothing typed") << "  " << QList<qint64>{};
}

void TestCirculation::membersByCardAndName() {
    QFETCH(QString, typed);
    QFETCH(QList<qint64>, found);
    // The fifth member has a surname and a name that both contain an "a" but only the surname
    // begins with it, and has no card; the row that types "a" is the one that meets her.
    Library lib(QStringLiteral("INSERT INTO Clan (ID, Ime, Prezime) VALUES (5, 'Katarina', 'Anđelić');"));
    desk::MemberSearch search(&lib.conn);
    search.Search(typed);
    // The row's own {4} is replaced because this test adds member 5. Both are found by surname,
    // and Anđelić comes before Anić; Ana also matches by name, but a member already listed is not
    // listed twice.
    if (typed == QStringLiteral("a")) found = {5, 4};  // Anđelić, Anić by surname; Ana's name adds nobody new
    QCOMPARE(ids(search), found);
    QCOMPARE(lib.c.MemberByCard(QStringLiteral("K2"))->surname, QStringLiteral("Đorđević"));
    QVERIFY(!lib.c.MemberByCard(QStringLiteral("K9")));
}

namespace {
// Counts the rows the engine reports as read, which can be far more than the rows a query returns;
// the difference is what shows a scan.
struct RowCounter : db::engine::Trace {
    int rows = 0;
    void RowRead(std::string_view) override { ++rows; }
};
}  // namespace

// 301 members, ids 100 to 400, share one surname, so the search has many more matches than it may
// list. Equal surnames are ordered by id, which is why the first is 100.
void TestCirculation::memberSearchReadsFiftyByIndex() {
    Library lib(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                               "INSERT INTO Clan (ID, Ime, Prezime) SELECT i, 'Ime', 'Marković' FROM n;"));
    desk::MemberSearch search(&lib.conn);
    RowCounter counter;
    lib.conn.Handle().SetTrace(&counter);
    search.Search(QStringLiteral("mark"));
    // The counter is a local that the session only points to, so it is taken off before it goes;
    // this also keeps the plan query below out of the count.
    lib.conn.Handle().SetTrace(nullptr);
    QCOMPARE(search.rowCount(), desk::MemberSearch::kLimit);
    QCOMPARE(search.IdAt(0), 100);
    // The surnames' fifty; the names are not asked once there are fifty.
    QVERIFY2(counter.rows <= desk::MemberSearch::kLimit, qPrintable(QString::number(counter.rows)));
    if (!testing::OnServer()) {
        // The file's plan: a search of the folded surnames' index, no scan of the table.
        db::engine::Session& s = lib.conn.Handle();
        const QByteArray f = db::desk::FoldedSql(s, "\"Prezime\"");
        // A prefix written as a range: from 'mark' up to but not including 'marl', the next word
        // of that length, so that an index in order can answer it. The columns and their order
        // have to match the index, or the plan says nothing about the search.
        auto plan = s.Prepare(("EXPLAIN QUERY PLAN SELECT \"ID\" FROM \"Clan\" WHERE " + f + " >= 'mark' AND " + f +
                               " < 'marl' ORDER BY " + f + ", \"ID\" LIMIT 50")
                                  .toStdString());
        QStringList details;
        while (plan->Step()) details.append(QString::fromUtf8(plan->Column(3).s.data(), qsizetype(plan->Column(3).s.size())));
        QVERIFY2(details.join(' ').contains(QStringLiteral("USING INDEX Clan_Prezime_Trazi")), qPrintable(details.join(' ')));
        // A temporary B-tree would mean the rows are sorted after reading, so all the matches
        // would be read before the first fifty could be given.
        QVERIFY(!details.join(' ').contains(QStringLiteral("TEMP B-TREE")));
    }
}

// A search the database refuses leaves no rows of the search before it to be chosen.
void TestCirculation::failedMemberSearchEmptiesTheList() {
    Library lib;
    desk::MemberSearch search(&lib.conn);
    search.Search(QStringLiteral("an"));
    QCOMPARE(ids(search), QList<qint64>{4});
    // Renaming the table makes the next query fail in the database itself, after a search that did
    // fill the list.
    lib.db.Exec(QStringLiteral("ALTER TABLE Clan RENAME TO Clanovi"));
    QVERIFY(!testing::ErrorOf([&] { search.Search(QStringLiteral("ana")); }).isEmpty());
    QCOMPARE(search.rowCount(), 0);
    QCOMPARE(search.Text(), QString());
}

// The members are picked for their state: 1 has one item out and is otherwise in order, 2 has a
// membership that ended on 31.12.2026, 3 is blocked, 4 has an overdue item. Refuse stops the
// issue, while Ask leaves it to the desk, so the rows with refusing on and off show the same fact
// giving either verdict.
void TestCirculation::checks_data() {
    QTest::addColumn<qint64>("member");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("refusing");  // the rules refuse an ended membership and the limit
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("says");
    QTest::newRow("a free title") << qint64(1) << "S-1" << 5 << false << int(IssueCheck::Issue) << "";
    QTest::newRow("an unknown code") << qint64(1) << "X-9" << 5 << false << int(IssueCheck::Refuse) << "Nepoznata šifra „X-9“";
    QTest::newRow("out to this member") << qint64(1) << "A-2" << 5 << false << int(IssueCheck::Refuse)
                                        << "već kod ovog člana, od 01.12.2026.";
    // Out to somebody else is a question and not a refusal: the item is in the desk's hands, so a
    // yes lets Issue take it back from that member first.
    QTest::newRow("out to another member") << qint64(1) << "C-1" << 5 << false << int(IssueCheck::Ask)
                                           << "je kod člana Saša Đorđević (od 20.12.2026.)";
    QTest::newRow("a blocked member") << qint64(3) << "S-1" << 5 << false << int(IssueCheck::Refuse) << "Dug od 500 din.";
    QTest::newRow("membership ended asks") << qint64(2) << "S-1" << 5 << false << int(IssueCheck::Ask)
                                           << "Članarina je istekla 31.12.2026.";
    QTest::newRow("membership ended refuses") << qint64(2) << "S-1" << 5 << true << int(IssueCheck::Refuse)
                                              << "Članarina je istekla";
    // Member 1 has A-2 out, so with a limit of 1 one more item would go over it.
    QTest::newRow("at the limit asks") << qint64(1) << "S-1" << 1 << false << int(IssueCheck::Ask) << "granica je 1";
    QTest::newRow("at the limit refuses") << qint64(1) << "S-1" << 1 << true << int(IssueCheck::Refuse) << "granica je 1";
    // Due 15.12.2026 and today 4.1.2027: 16 days left in December and 4 in January make the 20
    // days late.
    QTest::newRow("overdue items ask, listed") << qint64(4) << "S-1" << 5 << false << int(IssueCheck::Ask)
                                               << "„Tvrđava“, rok 15.12.2026. (kasni 20 dana)";
}

void TestCirculation::checks() {
    QFETCH(qint64, member);
    QFETCH(QString, code);
    QFETCH(int, limit);
    QFETCH(bool, refusing);
    QFETCH(int, verdict);
    QFETCH(QString, says);
    Library lib;
    // Read from the database and then changed only in memory; Check goes by the rules it is
    // handed, so nothing has to be written for a row.
    desk::Rules rules = desk::Rules::Read(lib.conn);
    rules.loanLimit = limit;
    rules.endedMembershipRefuses = rules.limitRefuses = refusing;
    const IssueCheck check = lib.c.Check(lib.Member(member), code, desk::Visit(), rules, kToday);
    QCOMPARE(int(check.verdict), verdict);
    QVERIFY2(check.text.contains(says), qPrintable(check.text));
}

// The visit is what ties the items together: the first Issue makes a loan and keeps its number in
// visit.loan, and the later ones add to that loan. The checks are given the same visit, so they
// know what was issued in it.
void TestCirculation::visitOfThreeItems() {
    Library lib;
    const desk::Rules rules = desk::Rules::Read(lib.conn);
    const desk::Member petar = lib.Member(1);
    desk::Visit visit;
    const auto scan = [&](const char* code) { return lib.c.Check(petar, QLatin1String(code), visit, rules, kToday); };
    IssueCheck first = scan("S-1");
    QCOMPARE(first.verdict, IssueCheck::Issue);
    QCOMPARE(lib.c.Issue(visit, petar, *first.title, first.elsewhere, rules, kToday), QDate(2027, 1, 18));
    // A second scan of an item issued in this same visit is passed over without a word, where an
    // item the member had from before would be refused.
    QCOMPARE(scan("S-1").verdict, IssueCheck::Ignore);
    IssueCheck taken = scan("C-1");
    QCOMPARE(taken.verdict, IssueCheck::Ask);
    // The item found in the check goes back in as the holder the desk agreed to take it from.
    // Issue closes that item and opens the new one, which the queries below see on loan 1.
    lib.c.Issue(visit, petar, *taken.title, taken.elsewhere, rules, kToday);
    IssueCheck third = scan("A-1");
    lib.c.Issue(visit, petar, *third.title, third.elsewhere, rules, kToday);
    // One loan of today with its three items, each due by the rule; "Seobe" back from Saša.
    QCOMPARE(lib.db.Exec(QStringLiteral("SELECT count(*) FROM Revers WHERE ID_Clana = 1 AND Datum = '2027-01-04'")),
             QStringLiteral("1"));
    QCOMPARE(lib.db.Column(QStringLiteral("SELECT ID_Naslova || ' ' || Datum_Dospeca FROM Stavke_Reversa WHERE ID_Reversa = %1 "
                                          "ORDER BY ID_Naslova")
                               .arg(visit.loan)),
             QStringList({"10 2027-01-18", "11 2027-01-18", "12 2027-01-18"}));
    QCOMPARE(lib.db.Exec(QStringLiteral("SELECT Datum_Vracanja FROM Stavke_Reversa WHERE ID_Reversa = 1")),
             QStringLiteral("2027-01-04"));
    QCOMPARE(lib.Open(12), QStringLiteral("1"));
    // Another desk took "Na Drini ćuprija" back meanwhile and gave it to Ana: the
    // answer given for Saša's item is no answer for hers.
    IssueCheck stale = lib.c.Check(lib.Member(4), QStringLiteral("A-1"), desk::Visit(), rules, kToday);
    // Title 10 went to Petar just above, so the check for member 4 names him as the holder; that
    // is the answer Issue is later given.
    QVERIFY(stale.elsewhere && stale.elsewhere->member == 1);
    // Written past the desk, as another desk's work would be: Petar's item is closed and loan 9
    // puts the title out to member 2, so the holder named in stale is no longer the one who has
    // it.
    lib.db.Exec(QStringLiteral("UPDATE Stavke_Reversa SET Datum_Vracanja = '2027-01-04' WHERE ID_Naslova = 10;"
                               "INSERT INTO Revers (ID, ID_Clana, Datum) VALUES (9, 2, '2027-01-04'); INSERT INTO Stavke_Reversa "
                               "(ID_Reversa, ID_Naslova) VALUES (9, 10);"));
    desk::Visit ana;
    const QString error = testing::ErrorOf([&] { lib.c.Issue(ana, lib.Member(4), *stale.title, stale.elsewhere, rules, kToday); });
    QVERIFY2(error.contains(QStringLiteral("u međuvremenu izdata")), qPrintable(error));
    // The refusal leaves no trace: the visit has no loan, so a later item would start one properly
    // instead of joining a loan that was never kept.
    QCOMPARE(ana.loan, 0);
    QCOMPARE(lib.Open(10), QStringLiteral("2"));
}

// Return hands back the item as it was, and that is all Undo gets to restore it. The two returns
// differ in their due date: S-2 has one, C-1 has none.
void TestCirculation::returnsAndUndo() {
    Library lib;
    const desk::Returned late = lib.c.Return(QStringLiteral("S-2"), kToday);
    QCOMPARE(late.item.memberName, QStringLiteral("Ana Anić"));
    QCOMPARE(late.item.loanDate, QDate(2026, 11, 1));
    // From 15.12.2026 to 4.1.2027 is 20 days.
    QCOMPARE(late.item.DaysLate(kToday), 20);
    const desk::Returned undated = lib.c.Return(QStringLiteral("C-1"), kToday);
    QCOMPARE(undated.item.DaysLate(kToday), 0);  // no due date: never late
    QCOMPARE(lib.Open(14), QString());
    QVERIFY(testing::ErrorOf([&] { lib.c.Return(QStringLiteral("S-2"), kToday); }).contains(QStringLiteral("nije izdata")));
    QVERIFY(testing::ErrorOf([&] { lib.c.Return(QStringLiteral("nema"), kToday); }).contains(QStringLiteral("Nepoznata šifra")));
    // Undone, the item is out again as it was, and only once.
    lib.c.Undo(late);
    // The CASE has no ELSE, and joining text to NULL gives NULL, so this one value checks both
    // that the due date is kept and that the item is out.
    QCOMPARE(lib.db.Exec(QStringLiteral("SELECT Datum_Dospeca || CASE WHEN Datum_Vracanja IS NULL THEN ' out' END "
                                        "FROM Stavke_Reversa WHERE ID_Naslova = 14")),
             QStringLiteral("2026-12-15 out"));
    QVERIFY(!testing::ErrorOf([&] { lib.c.Undo(late); }).isEmpty());
    QCOMPARE(lib.Open(14), QStringLiteral("4"));
    // An undo after another desk issued the title again is refused and changes nothing.
    lib.db.Exec(QStringLiteral("INSERT INTO Revers (ID, ID_Clana, Datum) VALUES (9, 1, '2027-01-04');"
                               "INSERT INTO Stavke_Reversa (ID_Reversa, ID_Naslova) VALUES (9, 12);"));
    // Title 12 is now out on loan 9; reopening the earlier item as well would leave one title with
    // two holders.
    QVERIFY(testing::ErrorOf([&] { lib.c.Undo(undated); }).contains(QStringLiteral("ponovo izdata")));
    QCOMPARE(lib.Open(12), QStringLiteral("1"));
}

// Renew answers with one entry for each item given, in the order of ItemsOut, holding either a new
// due date or a refusal; one refused item does not stop the others.
void TestCirculation::renewals() {
    // Title 15 has already been renewed twice, which is as many times as the rules read here
    // allow, so it is the one refused beside title 13.
    Library lib(QStringLiteral("INSERT INTO Revers (ID, ID_Clana, Datum) VALUES (5, 1, '2026-12-28');"
                               "INSERT INTO Stavke_Reversa (ID_Reversa, ID_Naslova, Datum_Dospeca, Broj_Produzenja) "
                               "VALUES (5, 15, '2027-01-11', 2);"));
    desk::Rules rules = desk::Rules::Read(lib.conn);
    const desk::Member petar = lib.Member(1);
    std::vector<desk::Renewal> done = lib.c.Renew(petar, lib.c.ItemsOut(1), rules, kToday);
    QCOMPARE(done.size(), size_t(2));
    QCOMPARE(done[0].item.title.id, 13);  // by due date
    QCOMPARE(done[0].newDue, QDate(2027, 1, 18));
    QVERIFY2(done[1].refusal.contains(QStringLiteral("već produžena 2")), qPrintable(done[1].refusal));
    QCOMPARE(lib.db.Column(QStringLiteral("SELECT ID_Naslova || ' ' || Datum_Dospeca || ' ' || Broj_Produzenja "
                                          "FROM Stavke_Reversa WHERE ID_Naslova IN (13, 15) ORDER BY 1")),
             QStringList({"13 2027-01-18 1", "15 2027-01-11 2"}));
    // Renewing again today would not move the date: no count spent on it.
    done = lib.c.Renew(petar, lib.c.ItemsOut(1), rules, kToday);
    // Now due on the 18th, title 13 comes after title 15, still due on the 11th, and so has moved
    // from first place to second.
    QCOMPARE(done[1].item.title.id, 13);
    // The new date is counted from today, so it would be the 18th again.
    QVERIFY2(done[1].refusal.contains(QStringLiteral("ne bi pomerio")), qPrintable(done[1].refusal));
    // Late, refused while the rule says so; an item from before the due dates gets one.
    const desk::Member ana = lib.Member(4);
    QVERIFY(lib.c.Renew(ana, lib.c.ItemsOut(4), rules, kToday)[0].refusal.contains(QStringLiteral("kasni 20 dana")));
    rules.overdueNotRenewed = false;
    QCOMPARE(lib.c.Renew(ana, lib.c.ItemsOut(4), rules, kToday)[0].newDue, QDate(2027, 1, 18));
    // Member 2's membership has ended, yet the date is the full 14 days: an end in the past does
    // not cut the due date.
    QCOMPARE(lib.c.Renew(lib.Member(2), lib.c.ItemsOut(2), rules, kToday)[0].newDue, QDate(2027, 1, 18));
}

void TestCirculation::membersKeptWithUniqueCards() {
    Library lib;
    desk::Member m;
    m.name = QStringLiteral("Đurđa");
    m.surname = QStringLiteral("Žižić");
    m.card = QStringLiteral("K1");
    m.membershipEnd = QDate(2028, 1, 4);
    // The message names who has the card, so the desk can tell whose it is.
    QVERIFY(testing::ErrorOf([&] { lib.c.SaveMember(m); }).contains(QStringLiteral("već data članu Petar Petrović")));
    // The spaces around the number are dropped on saving, as the lookup by plain "K9" shows;
    // otherwise two cards that look alike could both be kept.
    m.card = QStringLiteral(" K9 ");
    m.id = lib.c.SaveMember(m);
    QVERIFY(m.id > 4);
    const std::optional<desk::Member> back = lib.c.MemberByCard(QStringLiteral("K9"));
    QVERIFY(back);
    QCOMPARE(back->id, m.id);
    QCOMPARE(back->membershipEnd, QDate(2028, 1, 4));
    // By now m has its id, so this changes a stored member; the refusal has to leave the old card
    // in place, which the last line checks.
    m.card = QStringLiteral("K2");
    QVERIFY(testing::ErrorOf([&] { lib.c.SaveMember(m); }).contains(QStringLiteral("Saša Đorđević")));
    QCOMPARE(lib.c.MemberById(m.id)->card, QStringLiteral("K9"));
}

void TestCirculation::rulesShared() {
    Library lib;
    desk::Rules rules;
    rules.loanDays = 21;
    rules.loanLimit = 3;
    rules.renewalLimit = 1;
    rules.membershipMonths = 6;
    rules.closedWeekdays = {Qt::Saturday, Qt::Sunday};
    rules.limitRefuses = true;
    rules.closedDates.insert(QDate(2027, 1, 7), QStringLiteral("Božić"));
    rules.Write(lib.conn);
    // A second connection, as another desk would have, sees only what was really written to the
    // database.
    db::Connection other;
    other.SetConnectionString(testing::kConnectionString);
    other.SetLoginPrompt(false);
    other.Open();
    const desk::Rules read = desk::Rules::Read(other);
    QCOMPARE(read.loanDays, 21);
    QCOMPARE(read.loanLimit, 3);
    QCOMPARE(read.renewalLimit, 1);
    QCOMPARE(read.membershipMonths, 6);
    QCOMPARE(read.closedWeekdays, QSet<int>({6, 7}));
    QVERIFY(read.limitRefuses && !read.endedMembershipRefuses);
    QCOMPARE(read.closedDates.value(QDate(2027, 1, 7)), QStringLiteral("Božić"));
    // With all seven days closed no date could ever be found for an item to come back, so Write
    // refuses. The stored rules stay as they were, with Saturday and Sunday closed.
    rules.closedWeekdays = {1, 2, 3, 4, 5, 6, 7};
    QVERIFY(testing::ErrorOf([&] { rules.Write(lib.conn); }).contains(QStringLiteral("radni")));
    QCOMPARE(desk::Rules::Read(other).closedWeekdays, QSet<int>({6, 7}));
}

// The helper program issues in two steps: it prints "checked" once its check is done, waits for a
// line, then issues and prints the outcome. Waiting for "checked" from both before writing "go" to
// either makes both act on a check that found the title free.
void TestCirculation::twoDesksIssueOneTitle() {
    Library lib;
    // Both desks have checked the title free before either issues it.
    std::vector<std::unique_ptr<QProcess>> desks;
    for (const char* member : {"1", "4"}) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(lib.db.Folder());
        p->start(QStringLiteral(DESK_ISSUER), {QLatin1String(member), QStringLiteral("S-1"), kToday.toString(Qt::ISODate)});
        QVERIFY(p->waitForStarted(30000));
        desks.push_back(std::move(p));
    }
    for (auto& p : desks) {
        QVERIFY(p->waitForReadyRead(60000));
        QVERIFY(p->readLine().startsWith("checked"));
    }
    // On the server, a third party holds the items' table against writes until both
    // desks wait for a lock: each has then read the title's items, or waits to, inside
    // its transaction, so that the two transactions surely overlap.
    std::unique_ptr<pg::Client> holder;
    if (testing::OnServer()) {
        holder = std::make_unique<pg::Client>(lib.db.Server()->ConnInfo().toStdString(), 60000);
        holder->Exec("BEGIN");
        // SHARE mode lets others read the table but makes their writes wait, so both desks get as
        // far as they can and then stop at a lock.
        holder->Exec("LOCK TABLE \"Stavke_Reversa\" IN SHARE MODE");
    }
    for (auto& p : desks) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten(30000));
    }
    if (holder) {
        // A connection of its own and outside a transaction: PostgreSQL keeps one view of the
        // activity for a whole transaction, so asking inside one could go on showing the first
        // answer. The number of tries is bounded, so that desks that never wait fail the test
        // instead of hanging it.
        pg::Client watcher(lib.db.Server()->ConnInfo().toStdString(), 60000);
        int waiting = 0;
        for (int asked = 0; waiting < 2 && asked < 1000000; ++asked)
            waiting = watcher
                          .Exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                "AND wait_event_type = 'Lock'")
                          .Text(0, 0)
                          .toInt();
        QCOMPARE(waiting, 2);
        // Lets go of the table; only now can either desk write.
        holder->Exec("COMMIT");
    }
    QStringList said;
    for (auto& p : desks) {
        QVERIFY(p->waitForFinished(60000));
        said.append(QString::fromUtf8(p->readAll()).trimmed());
    }
    // Either desk may win, so the answers are sorted and "issued" comes before "refused:"
    // whichever it was.
    said.sort();
    QCOMPARE(said.size(), 2);
    QCOMPARE(said[0], QStringLiteral("issued"));
    QVERIFY2(said[1].startsWith(QStringLiteral("refused:")) && said[1].contains(QStringLiteral("u međuvremenu izdata")),
             qPrintable(said[1]));
    QCOMPARE(lib.Open(11).split(QLatin1Char(',')).size(), 1);
}

// On the server, a desk's login with the rights the README gives it, and no more, does
// the whole of the desk's work.
void TestCirculation::deskLoginDoesTheDesksWork() {
    if (!testing::OnServer()) QSKIP("the server's rights");
    Library lib;
    const QString role = lib.db.Server()->Name() + QStringLiteral("_desk");
    // On Revers the desk may write only the member and the date. Izdao is left out, so a desk
    // cannot put another's name to a loan; the column has to be filled by the database, and the
    // last line finds the login's name there.
    lib.db.Exec(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA public TO %1;"
                               "GRANT SELECT, INSERT, UPDATE, DELETE ON Clan, Naslov, Stavke_Reversa TO %1;"
                               "GRANT SELECT, DELETE, INSERT (ID_Clana, Datum), UPDATE (ID_Clana, Datum) ON Revers TO %1;"
                               "GRANT SELECT, INSERT, UPDATE, DELETE ON Pravila, Neradni_Dani TO %1")
                    .arg(role));
    const QByteArray owner = qgetenv("PROJEKAT_SERVER");
    // The connection opened below logs in as the new role, while lib opened earlier and keeps the
    // owner's login for looking at the results.
    qputenv("PROJEKAT_SERVER", (lib.db.Server()->ConnInfo() + QStringLiteral(" user=") + role).toUtf8());
    // Runs on an early return from a failed check too, so the tests that follow do not log in with
    // the narrow rights; lib was declared before it and is therefore taken down after the owner's
    // setting is back.
    const auto back = qScopeGuard([&] { qputenv("PROJEKAT_SERVER", owner); });
    db::Connection conn;
    conn.SetConnectionString(testing::kConnectionString);
    conn.SetLoginPrompt(false);
    conn.Open();
    desk::Circulation c(conn);
    desk::Rules rules = desk::Rules::Read(conn);
    rules.closedDates.insert(QDate(2027, 1, 7), QStringLiteral("Božić"));
    rules.Write(conn);
    desk::Member m = *c.MemberById(1);
    desk::Visit visit;
    // C-1 is out to another member, so this issue needs the right to close an item as well as to
    // add a loan and an item.
    const IssueCheck check = c.Check(m, QStringLiteral("C-1"), visit, rules, kToday);
    c.Issue(visit, m, *check.title, check.elsewhere, rules, kToday);
    const desk::Returned r = c.Return(QStringLiteral("S-2"), kToday);
    c.Undo(r);
    // Two items: A-2 from before and the C-1 just issued. The count covers refused renewals too,
    // so it says that the work was allowed, not that both dates moved.
    QCOMPARE(c.Renew(m, c.ItemsOut(1), rules, kToday).size(), size_t(2));
    c.ChangeDue(c.ItemsOut(1).front(), QDate(2027, 2, 1));
    m.card = QStringLiteral("K-novi");
    c.SaveMember(m);
    desk::Member fresh;
    // A surname alone is enough to save a member; no card is given.
    fresh.surname = QStringLiteral("Novaković");
    QVERIFY(c.SaveMember(fresh) > 4);
    QCOMPARE(lib.Open(12), QStringLiteral("1"));
    QCOMPARE(lib.db.Exec(QStringLiteral("SELECT Izdao FROM Revers WHERE ID = %1").arg(visit.loan)), role);
}

QTEST_GUILESS_MAIN(TestCirculation)
#include "test_circulation.moc"
