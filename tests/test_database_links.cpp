// Linked tables following their master, leaving pending records in the right order,
// and the notifications data sources pass on to their links.
#include "tests/DeskFixture.h"

#include "database/engine/Engine.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <utility>

using db::DataSetState;
using testing::Desk;
using testing::Recorder;
using testing::Texts;

class TestDatabaseLinks : public QObject {
    Q_OBJECT
private slots:
    void eachTriggerReselects();
    void cascadeFromLoanToItemsToTitle();
    void noRowsWhileMasterIsInserting();
    void emptyMasterFieldSelectsRowsWithEmptyIndexField();
    void linkOverTwoFieldsPairsThemInOrder();
    void newDetailRecordsTakeMasterValues_data();
    void newDetailRecordsTakeMasterValues();
    void newDetailRefusedWhileMasterLinkTextIsInvalid();
    void masterMoveStoresModifiedDetailFirst();
    void failedDetailStoreStopsTheMove();
    void droppedChangeTakesAnUnstorableDetailAlong();
    void closingTheMasterDropsDetailChanges();
    void closingTheRootDropsChangesAllTheWayDown_data();
    void closingTheRootDropsChangesAllTheWayDown();
    void droppingStaysInItsChain_data();
    void droppingStaysInItsChain();
    void changedLinkValueMovesRowBetweenMasters();
    void detailRowsAreReadPerLinkValue_data();
    void detailRowsAreReadPerLinkValue();
    void anotherDesksNewItemShowsWithItsLoan_data();
    void anotherDesksNewItemShowsWithItsLoan();
    void loanNotReadYetWhileTheFileIsLocked();
    void notificationsOfOneOperation_data();
    void notificationsOfOneOperation();
    void leavingOrderDetailsThenControlsThenStore();
    void valueRefusedByADetailIsTakenBack();
    void automaticEditingThroughLinks();
    void fieldLinkFollowsItsField();
    void destroyingSourcesAndDatasetsDetachesLinks();
    void linkDestroyedByAnEarlierOneIsNotTold_data();
    void linkDestroyedByAnEarlierOneIsNotTold();
};

void TestDatabaseLinks::eachTriggerReselects() {
    Desk d;
    d.OpenAll();
    // 1. opening selects the current loan's member
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Petar"});
    // 2. the master moves
    d.reversi.Next();
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Ana"});
    // 3. a master field changes while its record is edited, before it is stored
    d.reversi.Edit();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Marko"});
    // the master's state changes: dropping the change brings the stored member back
    d.reversi.Cancel();
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Ana"});
    // a member that does not exist leaves the member rows empty
    d.reversi.Edit();
    d.reversi.FieldByName("ID_Clana")->SetText("77");
    QCOMPARE(d.clanovi.RecordCount(), 0);
    QCOMPARE(d.clanovi.RecNo(), -1);
}

void TestDatabaseLinks::cascadeFromLoanToItemsToTitle() {
    Desk d;
    d.OpenAll();
    d.stavke.Next();
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Dervis i smrt"});
    d.reversi.Next();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"12"});
    QCOMPARE(d.stavke.RecNo(), 0);
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Seobe"});
    d.reversi.Next();  // loan 3: no member, no items, so no title
    QCOMPARE(d.clanovi.RecordCount(), 0);
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.naslovi.RecordCount(), 0);
    d.reversi.First();
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Na Drini cuprija"});
}

void TestDatabaseLinks::noRowsWhileMasterIsInserting() {
    Desk d;
    d.OpenAll();
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    d.reversi.FieldByName("ID")->SetValue(1);
    QCOMPARE(d.clanovi.RecordCount(), 0);
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.naslovi.RecordCount(), 0);
    // Nothing can be added under it until it has its key; the loan stays as it was.
    for (db::TableDataset* detail : {&d.stavke, &d.clanovi}) {
        bool refused = false;
        try {
            detail->Append();
        } catch (const db::Error& e) {
            refused = QString::fromUtf8(e.what()).contains(QStringLiteral("još nije sačuvan"));
        }
        QVERIFY(refused);
        QCOMPARE(detail->State(), DataSetState::Browse);
        QCOMPARE(detail->RecordCount(), 0);
        QVERIFY_THROWS_EXCEPTION(db::Error, detail->Edit());
    }
    QCOMPARE(d.reversi.State(), DataSetState::Insert);
    QVERIFY(d.reversi.Modified());
    d.reversi.FieldByName("ID")->Clear();
    d.reversi.Post();
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Petar"});
    QCOMPARE(d.stavke.RecordCount(), 0);
    // A master with no rows at all selects nothing either.
    d.file.Exec("DELETE FROM Stavke_Reversa; DELETE FROM Revers;");
    d.reversi.Close();
    d.reversi.Open();
    QVERIFY(d.reversi.IsEmpty());
    QCOMPARE(d.clanovi.RecordCount(), 0);
}

void TestDatabaseLinks::emptyMasterFieldSelectsRowsWithEmptyIndexField() {
    // The file's integer column may hold '' too; the server's cannot.
    const bool emptyText = !testing::OnServer();
    Desk d(testing::kDeskRows +
           "CREATE TABLE Napomena (ID_Clana INTEGER, Tekst TEXT);"
           "INSERT INTO Napomena VALUES (NULL, 'bez clana'), (1, 'prvi'), (NULL, 'opet bez');" +
           (emptyText ? "INSERT INTO Napomena VALUES ('', 'prazno');" : ""));
    db::TableDataset notes;
    notes.SetConnection(&d.conn);
    notes.SetTableName("Napomena");
    Desk::link(notes, d.dsReversi, "ID_Clana", "ID_Clana");
    d.reversi.Open();
    notes.Open();
    QCOMPARE(Texts(notes, "Tekst"), QStringList{"prvi"});
    d.reversi.Last();  // loan 3 has no member
    QCOMPARE(Texts(notes, "Tekst"), (emptyText ? QStringList{"bez clana", "opet bez", "prazno"} : QStringList{"bez clana", "opet bez"}));
}

void TestDatabaseLinks::linkOverTwoFieldsPairsThemInOrder() {
    // 1.0 in an integer column is the number 1 to the file; the server takes no 1.0 there.
    Desk d(QStringLiteral(
               "CREATE TABLE Polica (Red INTEGER, Mesto TEXT, PRIMARY KEY (Red, Mesto));"
               "INSERT INTO Polica VALUES (1,'a'),(1,'b'),(2,'a');"
               "CREATE TABLE Knjiga (Br INTEGER PRIMARY KEY, Naziv TEXT, Mesto TEXT, Red INTEGER);"
               "INSERT INTO Knjiga VALUES (1,'x','a',1),(2,'y','b',1),(3,'z','a',2),(4,'w','1',1),(5,'v','a',%1);")
               .arg(testing::OnServer() ? "1" : "1.0"));
    db::TableDataset shelves, books;
    db::DataSource dsShelves;
    for (db::TableDataset* t : {&shelves, &books}) t->SetConnection(&d.conn);
    shelves.SetTableName("Polica");
    dsShelves.SetDataSet(&shelves);
    books.SetTableName("Knjiga");
    Desk::link(books, dsShelves, "Red;Mesto", "Red;Mesto");
    shelves.Open();
    books.Open();
    QCOMPARE(Texts(books, "Naziv"), (QStringList{"x", "v"}));  // 1.0 is the number 1
    shelves.Next();
    QCOMPARE(Texts(books, "Naziv"), QStringList{"y"});
    shelves.Next();
    QCOMPARE(Texts(books, "Naziv"), QStringList{"z"});
    books.Append();
    QCOMPARE(books.FieldByName("Red")->Value(), QVariant(qlonglong(2)));
    QCOMPARE(books.FieldByName("Mesto")->Value(), QVariant(QStringLiteral("a")));
    books.FieldByName("Naziv")->SetText("nova");
    books.Post();
    shelves.First();
    shelves.Last();
    QCOMPARE(Texts(books, "Naziv"), (QStringList{"z", "nova"}));
}

void TestDatabaseLinks::newDetailRecordsTakeMasterValues_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("loan item takes the loan's ID") << "Stavke_Reversa" << "ID_Reversa" << QVariant(qlonglong(2));
    QTest::newRow("member takes the loan's member") << "Clan" << "ID" << QVariant(qlonglong(2));
    QTest::newRow("title takes the item's title") << "Naslov" << "ID" << QVariant(qlonglong(12));
}

void TestDatabaseLinks::newDetailRecordsTakeMasterValues() {
    QFETCH(QString, detail);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    Desk d;
    d.OpenAll();
    d.reversi.Next();
    db::TableDataset& t = detail == "Clan" ? d.clanovi : detail == "Naslov" ? d.naslovi : d.stavke;
    for (bool append : {true, false}) {
        append ? t.Append() : t.Insert();
        QCOMPARE(t.FieldByName(field)->Value(), value);
        QVERIFY(!t.Modified());
        t.Cancel();
    }
}

void TestDatabaseLinks::newDetailRefusedWhileMasterLinkTextIsInvalid() {
    // The item's title typed as a text that is no number: a new title would take it as
    // its "ID", and the file would refuse it in its own words.
    Desk d;
    d.OpenAll();
    const int titles = d.file.Count("Naslov");
    d.stavke.Edit();
    d.stavke.FieldByName("ID_Naslova")->SetText("x");
    // No title has that number: the titles are empty, not asked for by it.
    QCOMPARE(d.naslovi.RecordCount(), 0);
    for (bool append : {true, false}) {
        QString message;
        try {
            append ? d.naslovi.Append() : d.naslovi.Edit();
        } catch (const db::ConversionError& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("'x' is not a valid integer for field \"ID_Naslova\" (expected a whole number, e.g. 42)"));
        QCOMPARE(d.naslovi.State(), DataSetState::Browse);
    }
    QCOMPARE(d.stavke.FieldByName("ID_Naslova")->Text(), QStringLiteral("x"));
    QCOMPARE(d.file.Count("Naslov"), titles);
}

void TestDatabaseLinks::masterMoveStoresModifiedDetailFirst() {
    Desk d;
    d.OpenAll();
    d.stavke.Edit();
    d.stavke.FieldByName("Datum_Vracanja")->SetText("1.4.2024");
    d.stavke.Next();
    d.stavke.Append();  // unmodified new item: dropped when the loan changes
    d.reversi.Next();
    QCOMPARE(d.stavke.State(), DataSetState::Browse);
    QCOMPARE(d.file.Column("SELECT coalesce(Datum_Vracanja || '', '-') FROM Stavke_Reversa WHERE ID_Reversa = 1 ORDER BY ID_Naslova"),
             (QStringList{"2024-04-01", "-"}));
    QCOMPARE(d.file.Count("Stavke_Reversa"), 3);
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"12"});
}

void TestDatabaseLinks::failedDetailStoreStopsTheMove() {
    Desk d;
    d.OpenAll();
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("1.1.2023");
    d.stavke.Next();
    d.stavke.Edit();
    d.stavke.FieldByName("Datum_Vracanja")->SetText("2024-13-01");
    QVERIFY_THROWS_EXCEPTION(db::ConversionError, d.reversi.Next());
    // Nothing moved, nothing was stored, everything is pending as it was.
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("1.1.2023"));
    QCOMPARE(d.stavke.RecNo(), 1);
    QCOMPARE(d.stavke.State(), DataSetState::Edit);
    QCOMPARE(d.stavke.FieldByName("Datum_Vracanja")->Text(), QStringLiteral("2024-13-01"));
    QCOMPARE(d.file.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-03-05"));
    // Corrected, the move goes through and stores both.
    d.stavke.FieldByName("Datum_Vracanja")->SetText("1.12.2024");
    d.reversi.Next();
    QCOMPARE(d.file.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2023-01-01"));
    QCOMPARE(d.file.Exec("SELECT Datum_Vracanja FROM Stavke_Reversa WHERE ID_Naslova = 11"), QStringLiteral("2024-12-01"));
}

// An item's change dropped while the title shown for it is a new one that cannot be
// stored: a drop cannot be refused, so that title goes too, reported once, and the
// titles follow the item back to its stored title; nothing is left to raise it again.
void TestDatabaseLinks::droppedChangeTakesAnUnstorableDetailAlong() {
    Desk d;
    d.OpenAll();
    d.stavke.Edit();
    d.stavke.FieldByName("ID_Naslova")->SetText("");
    QCOMPARE(d.naslovi.RecordCount(), 0);
    d.naslovi.Append();
    d.naslovi.FieldByName("ID")->SetText("x");
    QVERIFY_THROWS_EXCEPTION(db::ConversionError, d.stavke.Cancel());
    QCOMPARE(d.stavke.State(), DataSetState::Browse);
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), (QStringList{"10", "11"}));
    QCOMPARE(d.naslovi.State(), DataSetState::Browse);
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Na Drini cuprija"});
    d.stavke.Edit();
    d.stavke.Cancel();
    QCOMPARE(d.file.Count("Naslov"), 3);
}

void TestDatabaseLinks::closingTheMasterDropsDetailChanges() {
    Desk d;
    d.OpenAll();
    d.stavke.Edit();
    d.stavke.FieldByName("Datum_Vracanja")->SetText("1.4.2024");
    d.reversi.Close();
    QCOMPARE(d.stavke.State(), DataSetState::Browse);
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.naslovi.RecordCount(), 0);
    QCOMPARE(d.file.Exec("SELECT count(*) FROM Stavke_Reversa WHERE Datum_Vracanja IS NOT NULL"), QStringLiteral("1"));
    d.reversi.Open();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), (QStringList{"10", "11"}));
}

// A close, or the tables going away at the program's end, reaches the title through
// the items: the title's pending change is dropped there too, never stored, and a
// change the engine would refuse does not escape as an exception.
void TestDatabaseLinks::closingTheRootDropsChangesAllTheWayDown_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed, storable") << "N-9" << false;
    QTest::newRow("closed, refused") << "S-1" << false;
    QTest::newRow("destroyed, storable") << "N-9" << true;
    QTest::newRow("destroyed, refused") << "S-1" << true;
}

void TestDatabaseLinks::closingTheRootDropsChangesAllTheWayDown() {
    QFETCH(QString, code);
    QFETCH(bool, destroy);
    testing::TempDatabase file(testing::kDeskRows);
    auto d = std::make_unique<testing::LinkedTables>();
    d->OpenAll();
    d->naslovi.Edit();
    d->naslovi.FieldByName("Sifra_Naslova")->SetText(code);
    if (destroy) {
        d.reset();
    } else {
        d->reversi.Close();
        QCOMPARE(d->naslovi.State(), DataSetState::Browse);
        QCOMPARE(d->naslovi.RecordCount(), 0);
    }
    QCOMPARE(file.Exec("SELECT group_concat(Sifra_Naslova) FROM (SELECT Sifra_Naslova FROM Naslov ORDER BY ID) AS t"), QStringLiteral("A-1,S-1,C-1"));
}

void TestDatabaseLinks::droppingStaysInItsChain_data() {
    QTest::addColumn<bool>("rebind");  // the data source binds no dataset, else the table closes
    QTest::newRow("table closed") << false;
    QTest::newRow("data source rebound") << true;
}

// While one chain of tables drops its pending records (its root closes, or its data
// source lets go of it), another chain on the same file works as always: a member
// changed there is stored when its loan takes another member, not dropped unseen.
void TestDatabaseLinks::droppingStaysInItsChain() {
    QFETCH(bool, rebind);
    Desk a;
    testing::LinkedTables b;  // a second window's tables on the same file
    a.OpenAll();
    b.OpenAll();
    b.clanovi.Edit();
    b.clanovi.FieldByName("Prezime")->SetText("Petrovic-Njegos");
    // A link of the first chain whose handler works on the second one.
    struct OnGone : db::DataLink {
        std::function<void()> then;
        void ActiveChanged() override {
            if (!Active() && then) std::exchange(then, nullptr)();
        }
    } onGone;
    onGone.SetDataSource(&a.dsReversi);
    onGone.then = [&] {
        b.reversi.Edit();
        b.reversi.FieldByName("ID_Clana")->SetValue(2);
    };
    if (rebind)
        a.dsReversi.SetDataSet(nullptr);
    else
        a.reversi.Close();
    QVERIFY(!onGone.then);
    QCOMPARE(b.clanovi.State(), DataSetState::Browse);
    QCOMPARE(Texts(b.clanovi, "Prezime"), QStringList{"Anic"});
    QCOMPARE(a.file.Exec("SELECT Prezime FROM Clan WHERE ID = 1"), QStringLiteral("Petrovic-Njegos"));
}

void TestDatabaseLinks::changedLinkValueMovesRowBetweenMasters() {
    Desk d;
    d.OpenAll();
    d.stavke.Edit();
    d.stavke.FieldByName("ID_Naslova")->SetValue(12);
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Seobe"});  // the title follows at once
    d.stavke.FieldByName("ID_Reversa")->SetValue(3);
    d.stavke.Post();
    d.reversi.Last();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"12"});
    d.reversi.First();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"11"});
    d.stavke.Delete();
    QCOMPARE(d.stavke.RecordCount(), 0);
    d.reversi.Next();
    d.reversi.First();
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.file.Count("Stavke_Reversa"), 2);
}

// --- reading a linked table

// The desk's rows with items stored out of key order, so that the order they show in is
// seen; and a file whose items table has no index on its link column.
const QString kDeskBase = QStringLiteral(
    "INSERT INTO Clan VALUES (1,'Petar','Petrovic','Beograd'),(2,'Ana','Anic','Novi Sad');"
    "INSERT INTO Naslov VALUES (10,'Na Drini cuprija','Ivo Andric','A-1'),(11,'Dervis i smrt','Mesa Selimovic','S-1'),"
    "(12,'Seobe','Milos Crnjanski','C-1');"
    "INSERT INTO Revers VALUES (1,1,'2024-03-05'),(2,2,'2024-03-06'),(3,NULL,NULL);");
const QString kItemsOutOfOrder = kDeskBase + "INSERT INTO Stavke_Reversa VALUES (1,11,NULL),(2,12,NULL),(1,10,NULL);";
const QString kItemsInLinkOrder = kDeskBase + "INSERT INTO Stavke_Reversa VALUES (1,11,NULL),(1,10,NULL),(2,12,NULL);";
const QString kNoLinkIndex = QStringLiteral(
    "DROP TABLE Stavke_Reversa;"
    "CREATE TABLE Stavke_Reversa (ID_Reversa INTEGER NOT NULL, ID_Naslova INTEGER NOT NULL, Datum_Vracanja DATE,"
    " PRIMARY KEY (ID_Naslova, ID_Reversa));");

// The items of one loan as shown: on the file in the order they were stored, on a server
// in its key's order, which within one loan is the titles' order.
QStringList shown(QStringList stored) {
    if (testing::OnServer()) std::sort(stored.begin(), stored.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return stored;
}

// The statements run and the rows read from one table's rows (not its schema), through
// the engine's seam.
struct TableReads : db::engine::Trace {
    std::string table;
    int statements = 0, rows = 0;
    explicit TableReads(const char* name) : table(std::string("FROM \"") + name + "\"") {}
    void Executed(std::string_view sql) override { statements += sql.find(table) != std::string_view::npos; }
    void RowRead(std::string_view sql) override { rows += sql.find(table) != std::string_view::npos; }
    // What was done since the last call, as "statements/rows".
    QString Take() {
        const QString done = QStringLiteral("%1/%2").arg(statements).arg(rows);
        statements = rows = 0;
        return done;
    }
};

void TestDatabaseLinks::detailRowsAreReadPerLinkValue_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("perValue");
    QTest::newRow("link column indexed") << kItemsOutOfOrder << true;
    QTest::newRow("no index, rows out of link order") << kNoLinkIndex + kItemsOutOfOrder << false;
    QTest::newRow("no index, rows in link order") << kNoLinkIndex + kItemsInLinkOrder << false;
}

void TestDatabaseLinks::detailRowsAreReadPerLinkValue() {
    QFETCH(QString, rows);
    QFETCH(bool, perValue);
    Desk d(rows);
    const QString listIndexes = testing::OnServer()
                                    ? QStringLiteral("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes "
                                                     "WHERE schemaname = current_schema()")
                                    : QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'index'");
    const QString indexes = d.file.Exec(listIndexes);
    // On the file, not a byte of it changes either.
    const auto fileBytes = [&d] {
        QFile f(d.file.FilePath());
        return testing::OnServer() || !f.open(QIODevice::ReadOnly) ? QByteArray() : f.readAll();
    };
    const QByteArray bytes = fileBytes();
    const QStringList firstLoan = shown({"11", "10"});
    TableReads items("Stavke_Reversa");
    d.conn.Open();
    d.conn.Handle().SetTrace(&items);
    d.OpenAll();
    // Either way the rows show as stored, and each loan shows only its own.
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), firstLoan);
    if (perValue) {
        QCOMPARE(items.Take(), QStringLiteral("1/2"));  // the first loan's two items only
    } else {
        QVERIFY(items.rows >= 3);  // the whole table, at once
        items.Take();
    }
    d.reversi.Next();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"12"});
    QCOMPARE(items.Take(), perValue ? QStringLiteral("1/1") : QStringLiteral("0/0"));
    d.reversi.Next();  // no items: asked once all the same
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(items.Take(), perValue ? QStringLiteral("1/0") : QStringLiteral("0/0"));
    // A loan shown before costs no statement.
    d.reversi.First();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), firstLoan);
    d.reversi.Last();
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(items.Take(), QStringLiteral("0/0"));
    // The titles follow the items either way; nothing was added to the file to help.
    d.reversi.First();
    d.stavke.Next();
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{QLatin1String(firstLoan.at(1) == "10" ? "Na Drini cuprija" : "Dervis i smrt")});
    QCOMPARE(d.file.Exec(listIndexes), indexes);
    QVERIFY2(fileBytes() == bytes, "the file was written to");
    d.conn.Handle().SetTrace(nullptr);
}

// Rows another desk stores show the first time their loan is shown; a loan shown once
// keeps the rows it was shown with until the table is opened again. Where the table is
// read whole at open, nothing new shows before that.
void TestDatabaseLinks::anotherDesksNewItemShowsWithItsLoan_data() {
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QStringList>("secondLoan");
    QTest::newRow("read per loan") << QString() << QStringList{"12", "10"};
    QTest::newRow("read whole") << kNoLinkIndex << QStringList{"12"};
}

void TestDatabaseLinks::anotherDesksNewItemShowsWithItsLoan() {
    QFETCH(QString, schema);
    QFETCH(QStringList, secondLoan);
    Desk d(schema + kItemsOutOfOrder);
    d.OpenAll();
    d.file.Exec("INSERT INTO Stavke_Reversa VALUES (2,10,NULL),(1,12,NULL)");
    d.reversi.Next();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), shown(secondLoan));
    d.reversi.First();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), shown({"11", "10"}));
    d.stavke.Close();
    d.stavke.Open();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), shown({"11", "10", "12"}));
}

// Showing a loan not shown before reads the file: while another program holds it locked
// the move is refused as busy, and everything stays on the loan shown; once the lock
// goes, the same move goes through.
void TestDatabaseLinks::loanNotReadYetWhileTheFileIsLocked() {
    FILE_ONLY("the file's lock");
    Desk d;
    d.conn.SetBusyTimeout(50);
    d.OpenAll();
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open_v2(qPrintable(d.file.FilePath()), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    db::ErrorKind kind = db::ErrorKind::Other;
    try {
        d.reversi.Next();
    } catch (const db::Error& e) {
        kind = e.kind();
    }
    QCOMPARE(kind, db::ErrorKind::Busy);
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Petar"});
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), (QStringList{"10", "11"}));
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Na Drini cuprija"});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    d.reversi.Next();
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Ana"});
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"12"});
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Seobe"});
}

// --- notifications

void TestDatabaseLinks::notificationsOfOneOperation_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("open") << "open" << QStringList{"active", "state", "dataset"};
    QTest::newRow("close") << "close" << QStringList{"active", "state"};
    QTest::newRow("move") << "next" << QStringList{"check", "moved"};
    QTest::newRow("append") << "append" << QStringList{"check", "inserted:3+1", "state", "moved"};
    QTest::newRow("insert") << "insert" << QStringList{"check", "inserted:0+1", "state", "moved"};
    QTest::newRow("edit") << "edit" << QStringList{"state"};
    QTest::newRow("set") << "edit,set" << QStringList{"state", "changed:Datum"};
    QTest::newRow("post") << "edit,set,post" << QStringList{"state", "changed:Datum", "update", "state", "changed"};
    QTest::newRow("cancel edit") << "edit,cancel" << QStringList{"state", "state", "changed"};
    QTest::newRow("cancel new") << "last,append,cancel"
                                << QStringList{"check", "moved", "check", "inserted:3+1", "state", "moved", "removed:3+1",
                                               "state", "moved"};
    QTest::newRow("delete") << "last,delete" << QStringList{"check", "moved", "check", "removed:2+1", "moved"};
    QTest::newRow("leave modified") << "edit,set,next"
                                    << QStringList{"state", "changed:Datum", "check", "update", "state", "changed", "moved"};
}

void TestDatabaseLinks::notificationsOfOneOperation() {
    QFETCH(QString, operation);
    QFETCH(QStringList, events);
    Desk d;
    Recorder rec(&d.dsReversi);
    if (operation != "open") d.reversi.Open();
    rec.events.clear();
    for (const QString& op : operation.split(',')) {
        if (op == "open") d.reversi.Open();
        else if (op == "close") d.reversi.Close();
        else if (op == "next") d.reversi.Next();
        else if (op == "last") d.reversi.Last();
        else if (op == "append") d.reversi.Append();
        else if (op == "insert") d.reversi.Insert();
        else if (op == "edit") d.reversi.Edit();
        else if (op == "set") d.reversi.FieldByName("Datum")->SetText("1.1.2021");
        else if (op == "post") d.reversi.Post();
        else if (op == "cancel") d.reversi.Cancel();
        else if (op == "delete") d.reversi.Delete();
    }
    QCOMPARE(rec.events, events);
}

// One log for two data sources, so the order between master and detail shows.
struct Tagged : Recorder {
    QStringList* log;
    QString tag;
    Tagged(db::DataSource* ds, QStringList* l, QString t) : Recorder(ds), log(l), tag(std::move(t)) {}
    void UpdateData() override { *log << tag + ":update"; }
    void CheckBrowseMode() override { *log << tag + ":check"; }
    void StateChanged() override { *log << tag + ":state"; }
    void RecordMoved() override { *log << tag + ":moved"; }
    void DataSetChanged() override { *log << tag + ":dataset"; }
};

void TestDatabaseLinks::leavingOrderDetailsThenControlsThenStore() {
    Desk d;
    d.OpenAll();
    QStringList log;
    Tagged loans(&d.dsReversi, &log, "loans"), items(&d.dsStavke, &log, "items");
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("2.2.2022");
    d.stavke.Edit();
    d.stavke.FieldByName("Datum_Vracanja")->SetText("3.3.2023");
    log.clear();
    d.reversi.Next();
    // The detail's link on the loans registered before the probe, so it hears first:
    // the item leaves its record (its controls' text, then the store) before the loan's
    // controls are asked for theirs; after the move the items re-select.
    const QStringList expected{"items:check", "items:update", "items:state",   "loans:check", "loans:update",
                               "loans:state", "items:check",  "items:dataset", "loans:moved"};
    QCOMPARE(log, expected);
}

// The text a control bound to one field would show, at each notice it hears.
struct Shown : db::FieldDataLink {
    QStringList texts;
    Shown(db::DataSource* ds, const char* field) {
        SetDataSource(ds);
        SetFieldName(QString::fromLatin1(field));
        texts.clear();
    }
    void FieldDataChanged() override { texts << (GetField() ? GetField()->Text() : QString()); }
};

// A detail whose pending record cannot be stored refuses its master's new value: the
// master's record, the detail and every control are as they were before it was given.
void TestDatabaseLinks::valueRefusedByADetailIsTakenBack() {
    Desk d;
    // A control that hears before the members do, and a grid that hears after them.
    d.clanovi.SetMasterSource(nullptr);
    Shown before(&d.dsReversi, "ID_Clana");
    Desk::link(d.clanovi, d.dsReversi, "ID", "ID_Clana");
    Recorder grid(&d.dsReversi);
    d.OpenAll();
    d.clanovi.Edit();
    d.clanovi.FieldByName("ID")->SetText("abc");
    d.reversi.Edit();
    before.texts.clear();
    grid.events.clear();
    QVERIFY_THROWS_EXCEPTION(db::ConversionError, d.reversi.FieldByName("ID_Clana")->SetValue(2));
    QCOMPARE(d.reversi.FieldByName("ID_Clana")->Value(), QVariant(qlonglong(1)));
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    QVERIFY(!d.reversi.Modified());
    QCOMPARE(d.clanovi.State(), DataSetState::Edit);
    QCOMPARE(d.clanovi.FieldByName("ID")->Text(), QStringLiteral("abc"));
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Petar"});
    QCOMPARE(before.texts, (QStringList{"2", "1"}));
    QCOMPARE(grid.events, QStringList());
    // With the member's record put right, the same choice goes through to everyone.
    d.clanovi.Cancel();
    d.reversi.FieldByName("ID_Clana")->SetValue(2);
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Ana"});
    QVERIFY(d.reversi.Modified());
    QCOMPARE(grid.events, QStringList{"changed:ID_Clana"});
}

void TestDatabaseLinks::automaticEditingThroughLinks() {
    Desk d;
    db::DataLink link;
    link.SetDataSource(&d.dsReversi);
    QVERIFY(!link.Edit());  // closed
    QVERIFY_THROWS_EXCEPTION(db::Error, d.dsReversi.Edit());
    d.reversi.Open();
    QVERIFY(link.Edit());
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    d.reversi.Cancel();
    d.dsReversi.SetAutoEdit(false);
    QVERIFY(!link.Edit());
    QCOMPARE(d.reversi.State(), DataSetState::Browse);
    d.dsReversi.SetAutoEdit(true);
    // An empty dataset goes to insert instead.
    d.reversi.Last();
    QVERIFY(link.Edit());
    d.reversi.FieldByName("ID_Clana")->SetValue(77);
    d.reversi.Cancel();
    d.clanovi.Open();
    d.reversi.Edit();
    d.reversi.FieldByName("ID_Clana")->SetValue(77);
    db::DataLink memberLink;
    memberLink.SetDataSource(&d.dsClanovi);
    QVERIFY(memberLink.Edit());
    QCOMPARE(d.clanovi.State(), DataSetState::Insert);
    QCOMPARE(d.clanovi.FieldByName("ID")->Value(), QVariant(qlonglong(77)));
}

struct FieldProbe : db::FieldDataLink {
    int active = 0, data = 0, state = 0, update = 0;
    void FieldActiveChanged() override { ++active; }
    void FieldDataChanged() override { ++data; }
    void FieldStateChanged() override { ++state; }
    void FieldUpdateData() override {
        ++update;
        GetField()->SetText("4.4.2024");  // the control's pending text
    }
};

void TestDatabaseLinks::fieldLinkFollowsItsField() {
    Desk d;
    FieldProbe probe;
    probe.SetDataSource(&d.dsReversi);
    probe.SetFieldName("Datum");
    QCOMPARE(probe.GetField(), nullptr);
    QVERIFY(!probe.CanModify());
    d.reversi.Open();
    QCOMPARE(probe.GetField(), d.reversi.FieldByName("Datum"));
    QVERIFY(probe.CanModify());
    probe.data = 0;
    d.reversi.Edit();
    d.reversi.FieldByName("ID_Clana")->SetValue(2);  // another field: nothing to show
    QCOMPARE(probe.data, 0);
    d.reversi.FieldByName("Datum")->SetText("1.1.2020");
    QCOMPARE(probe.data, 1);
    d.reversi.Post();  // takes the control's text first
    QCOMPARE(probe.update, 1);
    QCOMPARE(d.file.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-04-04"));
    QVERIFY(probe.state >= 2);
    d.reversi.Close();
    QCOMPARE(probe.GetField(), nullptr);
}

void TestDatabaseLinks::destroyingSourcesAndDatasetsDetachesLinks() {
    Desk d;
    auto ds = std::make_unique<db::DataSource>();
    ds->SetDataSet(&d.reversi);
    Recorder rec(ds.get());
    {
        db::TableDataset detail;
        detail.SetConnection(&d.conn);
        detail.SetTableName("Clan");
        Desk::link(detail, *ds, "ID", "ID_Clana");
        d.reversi.Open();
        detail.Open();
        QCOMPARE(detail.RecordCount(), 1);
    }  // the detail goes first: its link leaves the source
    d.reversi.Next();
    ds.reset();  // the source goes: its links are told
    QCOMPARE(rec.GetDataSource(), nullptr);
    d.reversi.Next();
    auto t = std::make_unique<db::TableDataset>();
    db::DataSource src;
    src.SetDataSet(t.get());
    t.reset();
    QCOMPARE(src.DataSet(), nullptr);
    QCOMPARE(src.State(), DataSetState::Inactive);
}

// Whatever it hears first, a link destroys the one bound after it, as a control closing
// another window might; the destroyed link must not be told anything more.
struct Destroyer : db::DataLink {
    std::unique_ptr<db::DataLink>* victim = nullptr;
    void destroy() {
        if (victim) victim->reset();
    }
    void ActiveChanged() override { destroy(); }
    void DataSetChanged() override { destroy(); }
    void RecordMoved() override { destroy(); }
    void StateChanged() override { destroy(); }
    void CheckBrowseMode() override { destroy(); }
    void DataSourceChanged() override { destroy(); }
};

void TestDatabaseLinks::linkDestroyedByAnEarlierOneIsNotTold_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("a dataset's notice") << "move";
    QTest::newRow("the source binds another dataset") << "rebind";
    QTest::newRow("the source goes away") << "destroy";
}

void TestDatabaseLinks::linkDestroyedByAnEarlierOneIsNotTold() {
    QFETCH(QString, operation);
    Desk d;
    d.OpenAll();
    auto source = std::make_unique<db::DataSource>();
    source->SetDataSet(&d.reversi);
    Destroyer first;
    first.SetDataSource(source.get());
    std::unique_ptr<db::DataLink> second = std::make_unique<Recorder>(source.get());
    first.victim = &second;
    if (operation == "move") d.reversi.Next();
    else if (operation == "rebind") source->SetDataSet(&d.clanovi);
    else source.reset();
    QVERIFY(!second);
    // The others carry on as before.
    Recorder after(&d.dsReversi);
    d.reversi.Next();
    QCOMPARE(after.events, (QStringList{"check", "moved"}));
}

QTEST_GUILESS_MAIN(TestDatabaseLinks)
#include "test_database_links.moc"
