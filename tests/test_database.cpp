// The table datasets: the state table, leaving a pending record, storing and its
// failures, the static cursor, values stored verbatim.
#include "tests/AwkwardTexts.h"
#include "tests/DeskFixture.h"
#include "tests/TextWatch.h"
#include "database/DeskSchema.h"
#include "database/KeyedList.h"
#include "database/engine/Engine.h"

#include <QtTest>

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

namespace {
// The text expected when a loan that still has items is deleted, shared by two rows of
// stateTable_data. The engine's own message stays in the brackets, so a change of either part
// shows up here.
const QString kReferredTo =
    QStringLiteral("Zapis ne može da se obriše: na njega se pozivaju drugi zapisi (FOREIGN KEY constraint failed).");
}  // namespace

using db::DataSetState;
using testing::Desk;
using testing::Texts;

// Lets the state travel as a column of test data: stateTable_data adds it and stateTable fetches
// it. The macro specialises a Qt template, so it stands at global scope, outside the namespaces.
Q_DECLARE_METATYPE(db::DataSetState)

class TestDatabase : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    // Qt Test runs the private slots in the order they are declared, and a slot ending in _data
    // fills the rows for its namesake, which then runs once per row. A new test therefore goes
    // above the last slot, or its texts are looked up after the check of the English has already
    // run.
    void stateTable_data();
    void stateTable();
    void openOnOpenTableKeepsRecordAndRereadsNothing();
    void appendedLoanGetsItsIdAtOnce();
    void cancelOfNewRecordMakesThePreviousRowCurrent();
    void insertPutsTheNewRecordBeforeTheCurrentOne();
    void editOnEmptyTableInserts();
    void storingFailureKeepsRecordPending_data();
    void storingFailureKeepsRecordPending();
    void rowChangedOrDeletedElsewhere_data();
    void rowChangedOrDeletedElsewhere();
    void changeOfAnotherFieldElsewhereDoesNotConflict();
    void guardedStoresFindTheRowByItsKeysIndex();
    void newLoanRecordsWhoIssuedIt();
    void busyDatabaseKeepsRecordPending();
    void staticCursorShowsOthersChangesOnlyAfterReopen();
    void valuesAreStoredVerbatim_data();
    void valuesAreStoredVerbatim();
    void valuesOfEachKindReadAndStored_data();
    void valuesOfEachKindReadAndStored();
    void identifiersWithQuotesAreQuoted();
    void fieldKindsFollowDeclaredTypes_data();
    void fieldKindsFollowDeclaredTypes();
    void textLongerThanItsSizeIsRefused();
    void tableWithoutKeyIsUpdatedByRowid();
    void findRowAndRefresh();
    void reopenAfterSchemaChangeKeepsOldFieldsValid();
    void withoutRowidTableIsStoredByItsKey();
    void indexFieldNamesOrderAnUnlinkedTable();
    void keyedListFindsByTextAndKey_data();
    void keyedListFindsByTextAndKey();
    void keyedListPagesInKeyOrder();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

// --- the state table

// Runs the comma-separated operations on the loans table, the last one possibly failing.
static QString runScript(Desk& d, const QString& script) {
    // All steps work on the one loans table of the desk, which is closed until a script says
    // "open".
    db::TableDataset& t = d.reversi;
    QString error;
    for (const QString& op : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The try stands inside the loop, so an operation that fails does not end the script. The
        // steps after it still run, on whatever state the failure left.
        try {
            if (op == "open") t.Open();
            else if (op == "close") t.Close();
            else if (op == "append") t.Append();
            else if (op == "insert") t.Insert();
            else if (op == "edit") t.Edit();
            else if (op == "set") t.FieldByName("Datum")->SetText("9.9.2024");
            else if (op == "bad") t.FieldByName("Datum")->SetText("31.2.2024");
            else if (op == "post") t.Post();
            else if (op == "cancel") t.Cancel();
            else if (op == "first") t.First();
            else if (op == "last") t.Last();
            else if (op == "delete") t.Delete();
            else qFatal("unknown step %s", qPrintable(op));
        } catch (const db::Error& e) {
            // A later failure replaces an earlier one, so the caller sees the last error, or an
            // empty text when no step threw.
            error = e.message();
        }
    }
    return error;
}

// Each row is a script and what must hold after it, starting from a closed table over three stored
// loans. The values after the name follow the order of the columns below: state, modified, visible
// rows, stored rows, error, dated loans. Visible and stored rows differ just while a new record is
// pending or the table is closed.
void TestDatabase::stateTable_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<DataSetState>("state");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("rows");    // visible rows
    QTest::addColumn<int>("stored");  // rows of "Revers" in the file
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("dated");   // loans in the file with the date that "set" gives
    using S = DataSetState;
    // The message is a plain char array, so it is turned into a QString once here to fit the error
    // column.
    const QString closed = QString::fromLatin1(db::kClosedDatasetMessage);
    // Opening makes the first loan current and changes nothing in the file.
    QTest::newRow("open") << "open" << S::Browse << false << 3 << 3 << "" << 0;
    // Close and Cancel are harmless on a closed table, while the operations that need a record,
    // below, fail with the closed message.
    QTest::newRow("close on closed does nothing") << "close" << S::Inactive << false << 0 << 3 << "" << 0;
    QTest::newRow("cancel on closed does nothing") << "cancel" << S::Inactive << false << 0 << 3 << "" << 0;
    QTest::newRow("cancel in browse does nothing") << "open,cancel" << S::Browse << false << 3 << 3 << "" << 0;
    QTest::newRow("append on closed fails") << "append" << S::Inactive << false << 0 << 3 << closed << 0;
    QTest::newRow("post on closed fails") << "post" << S::Inactive << false << 0 << 3 << closed << 0;
    QTest::newRow("edit on closed fails") << "edit" << S::Inactive << false << 0 << 3 << closed << 0;
    QTest::newRow("delete on closed fails") << "delete" << S::Inactive << false << 0 << 3 << closed << 0;
    QTest::newRow("move on closed fails") << "first" << S::Inactive << false << 0 << 3 << closed << 0;
    // The pending record already counts as a visible row, 4 against 3 in the file, but it is not
    // modified until a field is set.
    QTest::newRow("append") << "open,append" << S::Insert << false << 4 << 3 << "" << 0;
    QTest::newRow("append, set") << "open,append,set" << S::Insert << true << 4 << 3 << "" << 0;
    QTest::newRow("append, set, post") << "open,append,set,post" << S::Browse << false << 4 << 4 << "" << 1;
    // An explicit Post stores even an untouched new record, so the file goes to 4. Leaving such a
    // record by a move drops it instead, as a row further down shows.
    QTest::newRow("append, post unmodified stores") << "open,append,post" << S::Browse << false << 4 << 4 << "" << 0;
    QTest::newRow("append, set, cancel") << "open,append,set,cancel" << S::Browse << false << 3 << 3 << "" << 0;
    // Close throws a modified record away rather than storing it: the file keeps 3 loans and none
    // has the new date.
    QTest::newRow("append, set, close drops") << "open,append,set,close" << S::Inactive << false << 0 << 3 << "" << 0;
    // The second append first stores the modified record, which makes 4 loans in the file with one
    // dated, and then adds its own pending row as the fifth visible one.
    QTest::newRow("append modified, append stores first") << "open,append,set,append" << S::Insert << false << 5 << 4 << "" << 1;
    QTest::newRow("edit modified, append stores first") << "open,edit,set,append" << S::Insert << false << 4 << 3 << "" << 1;
    // The first new record was untouched, so it is dropped and not stored: 4 visible rows remain
    // and not 5.
    QTest::newRow("append unmodified, append drops first") << "open,append,append" << S::Insert << false << 4 << 3 << "" << 0;
    // Moving away posts a modified record first. The next row is the contrast: an unmodified new
    // record leaves no trace.
    QTest::newRow("leave modified new record stores") << "open,append,set,first" << S::Browse << false << 4 << 4 << "" << 1;
    QTest::newRow("leave unmodified new record drops") << "open,append,first" << S::Browse << false << 3 << 3 << "" << 0;
    QTest::newRow("edit") << "open,edit" << S::Edit << false << 3 << 3 << "" << 0;
    QTest::newRow("edit, set, post") << "open,edit,set,post" << S::Browse << false << 3 << 3 << "" << 1;
    QTest::newRow("edit, set, cancel") << "open,edit,set,cancel" << S::Browse << false << 3 << 3 << "" << 0;
    QTest::newRow("edit, set, leave stores") << "open,edit,set,last" << S::Browse << false << 3 << 3 << "" << 1;
    // SetText itself throws here, since no record is being edited, so nothing is left to post.
    QTest::newRow("set in browse fails") << "open,set" << S::Browse << false << 3 << 3
                                         << "Dataset not in edit or insert mode" << 0;
    // SetText takes the impossible date without complaint, and the check comes with Post. The
    // record stays in Insert and modified, so the user can correct the text.
    QTest::newRow("bad text fails the post") << "open,append,bad,post" << S::Insert << true << 4 << 3
                                             << "'31.2.2024' is not a valid date for field \"Datum\" "
                                                "(expected day.month.year, e.g. 5.3.2024)" << 0;
    // A move posts first, and the failed post stops it: the table stays in Edit on the same record
    // with the bad text still there.
    QTest::newRow("bad text stops the move") << "open,edit,bad,last" << S::Edit << true << 3 << 3
                                             << "'31.2.2024' is not a valid date for field \"Datum\" "
                                                "(expected day.month.year, e.g. 5.3.2024)" << 0;
    // The script goes to the last loan because no items refer to it. The first loan has items,
    // which the foreign key protects in the rows that expect a failure.
    QTest::newRow("delete a loan without items") << "open,last,delete" << S::Browse << false << 2 << 2 << "" << 0;
    // The delete goes ahead without storing the edit: 2 loans are left and none has the new date.
    QTest::newRow("delete while editing drops the changes") << "open,last,edit,set,delete" << S::Browse << false << 2 << 2 << "" << 0;
    QTest::newRow("delete a loan with items fails") << "open,delete" << S::Browse << false << 3 << 3
                                                    << kReferredTo << 0;
    // The edit must outlive the refused delete, so the state is still Edit and the record still
    // modified, with nothing written to the file.
    QTest::newRow("failed delete while editing keeps the changes") << "open,edit,set,delete" << S::Edit << true << 3 << 3
                                                                   << kReferredTo << 0;
    // A record that was never stored has no row to delete, so Delete acts as a cancel and the file
    // keeps its 3 loans.
    QTest::newRow("delete of a new record drops it") << "open,append,set,delete" << S::Browse << false << 3 << 3 << "" << 0;
}

void TestDatabase::stateTable() {
    QFETCH(QString, script);
    QFETCH(DataSetState, state);
    QFETCH(bool, modified);
    QFETCH(int, rows);
    QFETCH(int, stored);
    QFETCH(QString, error);
    QFETCH(int, dated);
    Desk d;
    // The script runs inside this comparison, so it must come before the checks below, which look
    // at the state it left.
    QCOMPARE(runScript(d, script), error);
    // Read from the file and not from the dataset, to see what was really stored. The "set" step
    // types 9.9.2024, which is stored as 2024-09-09.
    QCOMPARE(d.file.Exec("SELECT count(*) FROM Revers WHERE Datum = '2024-09-09'").toInt(), dated);
    QCOMPARE(d.reversi.State(), state);
    QCOMPARE(d.reversi.Modified(), modified);
    QCOMPARE(d.reversi.RecordCount(), rows);
    QCOMPARE(d.file.Count("Revers"), stored);
}

void TestDatabase::openOnOpenTableKeepsRecordAndRereadsNothing() {
    Desk d;
    d.reversi.Open();
    d.reversi.Next();
    // A loan added behind the dataset's back tells whether the second Open reads the table again:
    // the count below would become 4.
    d.file.Exec("INSERT INTO Revers VALUES (9, 1, '2024-05-01')");
    d.reversi.Open();
    // Row numbers start at 0, so 1 is the second loan, where Next had left the table.
    QCOMPARE(d.reversi.RecNo(), 1);
    QCOMPARE(d.reversi.RecordCount(), 3);
    // Nor does it leave a pending record, or tell the controls anything.
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("9.9.2024");
    // The recorder is attached after the edit, so that any event it holds can come from the second
    // Open alone.
    testing::Recorder events(&d.dsReversi);
    d.reversi.Open();
    QCOMPARE(events.events, QStringList());
    QCOMPARE(d.reversi.State(), DataSetState::Edit);
    QVERIFY(d.reversi.Modified());
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("9.9.2024"));
    // The file still has the old date, so Open did not post the pending change either.
    QCOMPARE(d.file.Exec("SELECT Datum FROM Revers WHERE ID = 2"), QStringLiteral("2024-03-06"));
}

void TestDatabase::appendedLoanGetsItsIdAtOnce() {
    Desk d;
    d.OpenAll();
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    // A date typed with a dot after the year is accepted too, and is stored as 2024-03-07.
    d.reversi.FieldByName("Datum")->SetText("7.3.2024.");
    d.reversi.Post();
    // The test never sets the ID. The file held loans 1 to 3, so the database gave 4, and Post
    // read it back into the record as a 64-bit integer.
    QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(4)));
    QCOMPARE(d.reversi.RecNo(), 3);
    QCOMPARE(d.file.Exec("SELECT ID_Clana || ' ' || Datum FROM Revers WHERE ID = 4"), QStringLiteral("3 2024-03-07"));
    // A loan item entered under it takes its ID.
    d.stavke.Append();
    // The link to the current loan fills the field as soon as the item is appended, before Post.
    // That works because the new loan already knows its ID.
    QCOMPARE(d.stavke.FieldByName("ID_Reversa")->Value(), QVariant(qlonglong(4)));
    d.stavke.FieldByName("ID_Naslova")->SetValue(12);
    d.stavke.Post();
    QCOMPARE(d.file.Exec("SELECT count(*) FROM Stavke_Reversa WHERE ID_Reversa = 4"), QStringLiteral("1"));
}

void TestDatabase::cancelOfNewRecordMakesThePreviousRowCurrent() {
    Desk d;
    d.reversi.Open();
    d.reversi.Next();
    // The new record takes row 1 and pushes loan 2 down to row 2.
    d.reversi.Insert();  // before loan 2: row 1
    QCOMPARE(d.reversi.RecNo(), 1);
    d.reversi.Cancel();
    // After the cancel the row before the new one is current, loan 1, and not loan 2, from which
    // Insert was called.
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(d.reversi.FieldByName("ID")->Text(), QStringLiteral("1"));
    d.reversi.Insert();  // before loan 1: the first row
    d.reversi.Cancel();
    // With no row before the dropped record, the first row stays current; the number must not fall
    // to -1 while there are rows.
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(d.reversi.RecordCount(), 3);
}

void TestDatabase::insertPutsTheNewRecordBeforeTheCurrentOne() {
    Desk d;
    d.reversi.Open();
    d.reversi.Last();
    d.reversi.Insert();
    // Loan 3 stood in row 2. The new record takes that number and loan 3 moves to row 3, which the
    // text of column 0, the ID, confirms below.
    QCOMPARE(d.reversi.RecNo(), 2);
    QVERIFY(d.reversi.IsNewRow(2));
    QCOMPARE(d.reversi.TextAt(3, 0), QStringLiteral("3"));
    // The field reads the year-first form as well as day.month.year.
    d.reversi.FieldByName("Datum")->SetText("2024-06-01");
    d.reversi.Post();
    // The stored record keeps the place where it was inserted, although its ID of 4 is the
    // highest: Post does not sort the rows again.
    QCOMPARE(d.reversi.TextAt(2, 0), QStringLiteral("4"));
    QVERIFY(!d.reversi.IsNewRow(2));
}

void TestDatabase::editOnEmptyTableInserts() {
    // The braces matter: with round brackets this line would declare a function and not a desk.
    // The argument replaces the usual rows, so the tables start empty.
    Desk d{QString()};
    d.reversi.Open();
    QVERIFY(d.reversi.IsEmpty());
    // An empty table has no current row, shown as -1.
    QCOMPARE(d.reversi.RecNo(), -1);
    // There is nothing to edit, so Edit starts a new record, which counts as a row at once.
    d.reversi.Edit();
    QCOMPARE(d.reversi.State(), DataSetState::Insert);
    QCOMPARE(d.reversi.RecordCount(), 1);
}

// --- storing failures

void TestDatabase::storingFailureKeepsRecordPending_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("edit");  // the values given to the last stored row, else to a new one
    // Everything after the first "=" is the text, so "ID_Naslova=" clears the field.
    QTest::addColumn<QStringList>("assignments");  // field=text
    QTest::addColumn<QString>("error");
    const QString badDate = QStringLiteral(
        "'31.2.2024' is not a valid date for field \"Datum\" (expected day.month.year, e.g. 5.3.2024)");
    // The required title is simply left out, so the engine refuses the insert. The next row
    // reaches the same error by clearing the field of a stored item.
    QTest::newRow("not null, new") << "Stavke_Reversa" << false << QStringList{"ID_Reversa=1", "Datum_Vracanja=1.1.2025"}
                                   << "NOT NULL constraint failed: Stavke_Reversa.ID_Naslova";
    QTest::newRow("not null, changed") << "Stavke_Reversa" << true << QStringList{"ID_Naslova=", "Datum_Vracanja=1.1.2025"}
                                       << "NOT NULL constraint failed: Stavke_Reversa.ID_Naslova";
    // Another title already has the code A-1. Here a new title asks for it, and in the next row
    // the last stored title does.
    QTest::newRow("duplicate key, new") << "Naslov" << false << QStringList{"Naziv=Prokleta avlija", "Sifra_Naslova=A-1"}
                                        << "UNIQUE constraint failed: Naslov.Sifra_Naslova";
    QTest::newRow("duplicate key, changed") << "Naslov" << true << QStringList{"Sifra_Naslova=A-1"}
                                            << "UNIQUE constraint failed: Naslov.Sifra_Naslova";
    QTest::newRow("duplicate primary key") << "Clan" << false << QStringList{"ID=2", "Ime=Jovan"}
                                           << "UNIQUE constraint failed: Clan.ID";
    const QString missingLink = QStringLiteral("Zapis se poziva na zapis koji ne postoji (FOREIGN KEY constraint failed).");
    // No member 99 exists. The insert and the update must both end in the same translated text.
    QTest::newRow("foreign key, new") << "Revers" << false << QStringList{"ID_Clana=99", "Datum=1.2.2024"} << missingLink;
    QTest::newRow("foreign key, changed") << "Revers" << true << QStringList{"ID_Clana=99"} << missingLink;
    QTest::newRow("date the field cannot take, new") << "Revers" << false << QStringList{"ID_Clana=1", "Datum=31.2.2024"}
                                                     << badDate;
    QTest::newRow("date the field cannot take, changed") << "Revers" << true << QStringList{"Datum=31.2.2024"} << badDate;
    // The letters are taken by SetText and refused by Post, like the impossible date: the test
    // sets its texts outside the try block, so a throw there would fail it.
    QTest::newRow("number with letters") << "Revers" << false << QStringList{"ID_Clana=1x", "Datum=1.2.2024"}
                                         << "'1x' is not a valid integer for field \"ID_Clana\" "
                                            "(expected a whole number, e.g. 42)";
}

void TestDatabase::storingFailureKeepsRecordPending() {
    QFETCH(QString, table);
    QFETCH(bool, edit);
    QFETCH(QStringList, assignments);
    QFETCH(QString, error);
    Desk d;
    db::TableDataset t;
    d.OpenTable(t, table);
    // Taken before the failing posts and compared after each of them, to show that nothing was
    // written, not even in part.
    const QString contents = d.file.Column("SELECT * FROM \"" + table + "\"").join(',');
    if (edit) {
        t.Last();
        t.Edit();
    } else {
        t.Append();
    }
    // Insert or Edit, depending on the row of data; a failed post must leave exactly this state.
    const DataSetState pending = t.State();
    QStringList texts;
    for (const QString& a : assignments) {
        // The second section runs to the end of the string, so a value could itself contain "=".
        const QString field = a.section('=', 0, 0), text = a.section('=', 1);
        t.FieldByName(field)->SetText(text);
        // What the field shows is remembered, not what was typed, as a field may show a text in
        // another form.
        texts << t.FieldByName(field)->Text();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second try fails alike
        try {
            t.Post();
            // This returns from the test, so it does not reach the handler below, which is for the
            // expected error.
            QFAIL("the post succeeded");
        } catch (const db::Error& e) {
            QCOMPARE(e.message(), error);
        }
        QCOMPARE(t.State(), pending);
        QVERIFY(t.Modified());
        QStringList after;
        for (const QString& a : assignments) after << t.FieldByName(a.section('=', 0, 0))->Text();
        // The user's texts must survive the failure, including those of the fields that were not
        // at fault.
        QCOMPARE(after, texts);
        QCOMPARE(d.file.Column("SELECT * FROM \"" + table + "\"").join(','), contents);
    }
}

// All rows use loan 3, the last one. It has no items, so deleting it elsewhere does not break a
// foreign key. For a store the other user changes Datum, the same field this test edits; for a
// delete he changes ID_Clana, since any changed column matters when the whole row is to go.
void TestDatabase::rowChangedOrDeletedElsewhere_data() {
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("deleting");  // Delete instead of a changed Datum
    QTest::addColumn<QString>("error");
    const QString changed = QStringLiteral(
        "Zapis je promenio drugi korisnik otkako je pročitan. Zatvorite i otvorite tabele da vidite sadašnje vrednosti.");
    const QString deleted = QStringLiteral("Zapis je obrisao drugi korisnik.");
    QTest::newRow("changed, then stored") << "UPDATE Revers SET Datum = '2020-01-01' WHERE ID = 3" << false << changed;
    QTest::newRow("deleted, then stored") << "DELETE FROM Revers WHERE ID = 3" << false << deleted;
    QTest::newRow("changed, then deleted") << "UPDATE Revers SET ID_Clana = 2 WHERE ID = 3" << true << changed;
    QTest::newRow("deleted, then deleted") << "DELETE FROM Revers WHERE ID = 3" << true << deleted;
}

void TestDatabase::rowChangedOrDeletedElsewhere() {
    QFETCH(QString, elsewhere);
    QFETCH(bool, deleting);
    QFETCH(QString, error);
    Desk d;
    d.reversi.Open();
    d.reversi.Last();
    // Done after the table was read and before it is edited, so the dataset still holds the old
    // values when it stores.
    d.file.Exec(elsewhere);
    // Gives one text for both cases, such as "1:2020-01-01" for the changed loan and "0:" for the
    // deleted one. Over no rows group_concat is NULL, which would make the whole text NULL without
    // ifnull.
    const QString stored = d.file.Exec("SELECT count(*) || ':' || ifnull(group_concat(Datum), '') FROM Revers WHERE ID = 3");
    if (!deleting) {
        d.reversi.Edit();
        d.reversi.FieldByName("Datum")->SetText("8.8.2024");
    }
    try {
        deleting ? d.reversi.Delete() : d.reversi.Post();
        QFAIL("no conflict reported");
    } catch (const db::ConflictError& e) {
        // The handler takes conflicts alone; another database error would escape it and fail the
        // test.
        QCOMPARE(e.message(), error);
    }
    // The delete was asked for while browsing and returns there. The failed post leaves the record
    // open for editing, with the typed date kept.
    QCOMPARE(d.reversi.State(), deleting ? DataSetState::Browse : DataSetState::Edit);
    // A loan deleted elsewhere also stays visible: the conflict is reported but the row is not
    // taken out of the dataset.
    QCOMPARE(d.reversi.RecordCount(), 3);
    if (!deleting) QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("8.8.2024"));
    QCOMPARE(d.file.Exec("SELECT count(*) || ':' || ifnull(group_concat(Datum), '') FROM Revers WHERE ID = 3"), stored);
}

void TestDatabase::changeOfAnotherFieldElsewhereDoesNotConflict() {
    Desk d;
    d.reversi.Open();
    // The dataset goes on holding the old date of loan 1. If Post wrote or compared all fields and
    // not just the changed one, it would undo this date or report a conflict.
    d.file.Exec("UPDATE Revers SET Datum = '2020-01-01' WHERE ID = 1");
    d.reversi.Edit();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    d.reversi.Post();
    // The row read back carries the other program's date too.
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("1.1.2020"));
    QCOMPARE(d.file.Exec("SELECT ID_Clana FROM Revers WHERE ID = 1"), QStringLiteral("3"));
}

namespace {

// The texts of the guarded writes (UPDATE, DELETE) a session runs.
struct GuardedWrites : db::engine::Trace {
    // In the order they ran. Inserts and reads are left out, as they have no row to guard.
    QStringList sql;
    void Executed(std::string_view text) override {
        if (text.starts_with("UPDATE") || text.starts_with("DELETE")) sql << QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
};

// How the engine would find the statement's rows: its plan's lines, for any values.
QStringList planOf(const Desk& d, const QString& sql) {
    // The server can explain a statement with parameters only once it is prepared, so this way
    // goes through PREPARE and EXPLAIN EXECUTE with a NULL for each parameter.
    if (testing::OnServer()) {
        // Each "$" counts as one parameter, so the statement must use each number once and have no
        // other dollar sign. Three of them give s(NULL,NULL,NULL).
        const int params = int(sql.count(QLatin1Char('$')));
        QStringList nulls;
        for (int i = 0; i < params; ++i) nulls << QStringLiteral("NULL");
        // A scan chosen only where nothing else can serve; one plan for every value.
        return d.file.Column(QStringLiteral("SET enable_seqscan = off; SET plan_cache_mode = force_generic_plan; "
                                            "PREPARE s AS %1; EXPLAIN EXECUTE s(%2)")
                                 .arg(sql, nulls.join(QLatin1Char(','))));
    }
    // A connection of its own, opened read-only, so that asking for the plan leaves the desk's
    // connection alone.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(qPrintable(d.file.FilePath()), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QStringList plan;
    // EXPLAIN QUERY PLAN describes the statement without running it, so the parameters can stay
    // unbound and no row changes. Column 3 of each result row holds the readable description.
    if (sqlite3_prepare_v2(raw, qPrintable("EXPLAIN QUERY PLAN " + sql), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    else
        plan << QString::fromUtf8(sqlite3_errmsg(raw));
    // The statement has to go before its connection, since sqlite3_close refuses to close one that
    // still has statements.
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return plan;
}

}  // namespace

// The guard of a change or a delete compares the key with "=", which the key's index
// serves, and only the other columns null-safely: no store reads the whole table.
void TestDatabase::guardedStoresFindTheRowByItsKeysIndex() {
    Desk d;
    d.OpenAll();
    GuardedWrites writes;
    // Set after the tables are open, so that the list holds just the writes made below.
    d.conn.Handle().SetTrace(&writes);
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("9.9.2024");
    d.reversi.Post();
    d.stavke.Edit();
    d.stavke.FieldByName("Datum_Vracanja")->SetText("9.9.2024");
    d.stavke.Post();
    d.stavke.Delete();
    // The last loan has no items, so its delete is not refused by the foreign key.
    d.reversi.Last();
    d.reversi.Delete();
    // The connection holds a plain pointer to a local object that is destroyed before the desk is,
    // so it is taken off here.
    d.conn.Handle().SetTrace(nullptr);
    // Two updates and two deletes. The exact count keeps the loop below from passing because
    // nothing was caught.
    QCOMPARE(writes.sql.size(), 4);
    for (const QString& sql : writes.sql) {
        const QString plan = planOf(d, sql).join(QLatin1Char('\n'));
        // The server writes a full read as "Seq Scan" and SQLite writes it as "SCAN " before the
        // table's name. The comparison minds the case, so the server's "Index Scan" passes, as
        // does SQLite's "SEARCH".
        QVERIFY2(!plan.isEmpty() && !plan.contains(QLatin1String("Seq Scan")) && !plan.contains(QLatin1String("SCAN ")),
                 qPrintable(sql + "\n" + plan));
    }
    QCOMPARE(d.file.Count("Stavke_Reversa"), 2);
    QCOMPARE(d.file.Count("Revers"), 2);
}

// Once the desk's columns are there, a new loan records who issued it: the server's
// login, or on the file the login name of the user the program runs for.
void TestDatabase::newLoanRecordsWhoIssuedIt() {
    Desk d;
    d.reversi.Open();
    // The loans are already open when the columns are added, so the record below comes from a
    // dataset that was opened without them.
    db::desk::Upgrade(d.conn.Handle());
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    d.reversi.Post();
    // The environment is asked first, and the system's user database by the process's user id only
    // when USER is unset or empty.
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty()) login = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    const QString expected = testing::OnServer() ? d.file.Exec("SELECT session_user") : login;
    QCOMPARE(d.file.Exec("SELECT Izdao FROM Revers WHERE ID = 4"), expected);
    // Only the new loan names an issuer; the three that were there before the upgrade keep NULL.
    QCOMPARE(d.file.Exec("SELECT count(*) FROM Revers WHERE Izdao IS NOT NULL"), QStringLiteral("1"));
}

void TestDatabase::busyDatabaseKeepsRecordPending() {
    FILE_ONLY("the file's lock; a row another desk holds is the server's busy case");
    Desk d;
    // A short wait, so that the post below gives up soon.
    d.conn.SetBusyTimeout(50);
    d.reversi.Open();
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open_v2(qPrintable(d.file.FilePath()), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Takes the write lock at once, without writing anything. The desk can still read, but its
    // insert finds the file busy.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    QString message;
    try {
        d.reversi.Post();
    } catch (const db::Error& e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Baza podataka je zauzeta: koristi je drugi program. Pokušajte ponovo."));
    // The record survives the failure, which is what lets the same one be posted again below.
    QCOMPARE(d.reversi.State(), DataSetState::Insert);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The rollback has freed the lock, and the same pending record is now stored without being
    // entered again.
    d.reversi.Post();
    QCOMPARE(d.file.Count("Revers"), 4);
}

void TestDatabase::staticCursorShowsOthersChangesOnlyAfterReopen() {
    Desk d;
    d.OpenAll();
    // One new loan and one new item under loan 1, so both the main table and the linked one have
    // something to miss.
    d.file.Exec("INSERT INTO Revers VALUES (7, 1, '2024-05-05'); INSERT INTO Stavke_Reversa VALUES (1, 12, NULL);");
    QCOMPARE(d.reversi.RecordCount(), 3);
    QCOMPARE(d.stavke.RecordCount(), 2);
    // Leaving loan 1 and coming back makes the items follow their loan again. They still show 2,
    // so following does not read the file.
    d.reversi.Next();
    d.reversi.First();
    QCOMPARE(d.stavke.RecordCount(), 2);
    // Both tables are closed before either is opened again, so both are read afresh. Loan 1 is
    // then current and shows its third item.
    d.reversi.Close();
    d.stavke.Close();
    d.reversi.Open();
    d.stavke.Open();
    QCOMPARE(d.reversi.RecordCount(), 4);
    QCOMPARE(d.stavke.RecordCount(), 3);
}

// --- values

void TestDatabase::valuesAreStoredVerbatim_data() { testing::AddAwkwardTextRows("value", testing::TextUse::Plain); }

void TestDatabase::valuesAreStoredVerbatim() {
    QFETCH(QString, value);
    Desk d;
    db::TableDataset t;
    d.OpenTable(t, "Clan");
    t.Edit();
    // One field is set by text and the other by value, and further down a new record is stored
    // too, so the value goes through both setters and through both an update and an insert.
    t.FieldByName("Ime")->SetText(value);
    t.FieldByName("Adresa")->SetValue(value);
    t.Post();
    QCOMPARE(t.FieldByName("Ime")->Text(), value);
    t.Append();
    t.FieldByName("Prezime")->SetText(value);
    t.Post();
    QCOMPARE(d.file.Column("SELECT Ime || '|' || Adresa FROM Clan WHERE ID = 1"), QStringList{value + "|" + value});
    // Three members were there, so the appended one has the ID 4.
    QCOMPARE(d.file.Column("SELECT Prezime FROM Clan WHERE ID = 4"), QStringList{value});
    // A value taken for SQL could add or remove rows; the counts show that only the one appended
    // member came in.
    QCOMPARE(d.file.Count("Revers"), 3);
    QCOMPARE(d.file.Count("Clan"), 4);
    // Opened again so that the text comes from the file and not from the record held in memory.
    t.Close();
    t.Open();
    QCOMPARE(t.FieldByName("Ime")->Text(), value);
}

namespace {

// What a row shows of each column: its text, or "NULL".
QStringList shown(const db::TableDataset& t) {
    QStringList out;
    // IsNull is asked first, so that an empty text and a NULL look different here.
    for (int f = 0; f < t.FieldCount(); ++f) out << (t.FieldAt(f)->IsNull() ? QStringLiteral("NULL") : t.FieldAt(f)->Text());
    return out;
}

}  // namespace

void TestDatabase::valuesOfEachKindReadAndStored_data() {
    QTest::addColumn<QString>("column");
    // Pasted as it stands into the INSERT that fills the table, so texts carry their own quotes.
    QTest::addColumn<QString>("stored");  // as SQL
    QTest::addColumn<bool>("null");
    QTest::addColumn<bool>("fileOnly");
    QTest::newRow("integer NULL") << "N" << "NULL" << true << false;
    QTest::newRow("integer 0") << "N" << "0" << false << false;
    // This is 2 to the power of 32, which a 32-bit integer would turn into 0. The next row is one
    // below the smallest signed 32-bit number.
    QTest::newRow("integer beyond 32 bits") << "N" << "4294967296" << false << false;
    QTest::newRow("integer below 32 bits") << "N" << "-2147483649" << false << false;
    // SQLite keeps a value that does not convert to the column's type as it is, so a file can hold
    // 2.5 or a word in an integer column and the dataset has to show it unchanged.
    QTest::newRow("a real in an integer column") << "N" << "2.5" << false << true;
    QTest::newRow("a text in an integer column") << "N" << "'dva'" << false << true;
    QTest::newRow("real 0") << "R" << "0" << false << false;
    // Minus one eighth has an exact binary form, so no rounding can blur the comparison.
    QTest::newRow("real") << "R" << "-0.125" << false << false;
    QTest::newRow("text NULL") << "T" << "NULL" << true << false;
    // An empty text is a value, so the field must not report NULL for it.
    QTest::newRow("empty text") << "T" << "''" << false << false;
    QTest::newRow("long text") << "T" << "'" + QString(300, QLatin1Char('x')) + "'" << false << false;
    QTest::newRow("date") << "D" << "'2024-03-05'" << false << false;
    QTest::newRow("date NULL") << "D" << "NULL" << true << false;
    QTest::newRow("an empty text in a date column") << "D" << "''" << false << true;
}

// The value shows the same read whole, read a page at a time and read back after a
// store of another field of its row, and is stored unchanged by it.
void TestDatabase::valuesOfEachKindReadAndStored() {
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(bool, null);
    QFETCH(bool, fileOnly);
    if (fileOnly) FILE_ONLY("a column of the server takes values of its type only");
    // Rows 1 and 3 hold the value, row 2 NULLs, so that each column holds it twice.
    Desk d(QStringLiteral("CREATE TABLE \"Vrednost\" (\"ID\" INTEGER PRIMARY KEY, \"N\" BIGINT, \"R\" DOUBLE PRECISION, "
                          "\"T\" TEXT, \"D\" DATE, \"K\" TEXT);"
                          "INSERT INTO \"Vrednost\" (\"ID\", \"%1\", \"K\") VALUES (1, %2, 'k'), (2, NULL, 'k'), (3, %2, 'k');")
               .arg(column, stored));
    db::TableDataset whole, paged;
    // Set before the table is opened. With three rows and pages of two, the third row lies on the
    // second page, so the loop below has to cross from one to the other.
    paged.SetPageSize(2);
    d.OpenTable(whole, "Vrednost");
    d.OpenTable(paged, "Vrednost");
    QCOMPARE(whole.RecordCount(), 3);
    QCOMPARE(paged.RecordCount(), 3);
    QCOMPARE(whole.FieldByName(column)->IsNull(), null);
    QStringList rows;
    for (int r = 0; r < 3; ++r) {
        whole.MoveTo(r);
        paged.MoveTo(r);
        rows << shown(whole).join(QLatin1Char('|'));
        QCOMPARE(shown(paged), shown(whole));
    }
    // Rows 1 and 3 differ in their ID alone, so the part after the first bar must be the same.
    QCOMPARE(rows[2].section(QLatin1Char('|'), 1), rows[0].section(QLatin1Char('|'), 1));
    // Another field of row 1 stored, longer than it was, then as it was: the row read
    // back each time shows the value as before; so do the others and a new opening.
    whole.MoveTo(0);
    const QString longer = QString(500, QLatin1Char('y'));
    // The second pass puts "k" back, which the comparison of the whole rows after the reopening
    // depends on.
    for (const QString& k : {longer, QStringLiteral("k")}) {
        whole.Edit();
        whole.FieldByName("K")->SetText(k);
        whole.Post();
        QCOMPARE(whole.FieldByName("K")->Text(), k);
        QStringList now = shown(whole);
        // K is the last column and is the one being changed, so it is dropped and the other five
        // are compared with what row 1 showed at first.
        now.removeLast();
        QCOMPARE(now, rows[0].split(QLatin1Char('|')).mid(0, 5));
    }
    whole.Close();
    whole.Open();
    for (int r = 0; r < 3; ++r) {
        whole.MoveTo(r);
        QCOMPARE(shown(whole).join(QLatin1Char('|')), rows[r]);
    }
}

void TestDatabase::identifiersWithQuotesAreQuoted() {
    // The name holds a quote, a semicolon and a comment sign, so pasted without quoting it would
    // end the statement early. In SQL the quote is written twice, while the dataset is given the
    // plain name.
    Desk d(QStringLiteral("CREATE TABLE \"Knj\"\"iga; --\" (\"N\"\"o\" TEXT, \"K l\" INTEGER PRIMARY KEY);"));
    db::TableDataset t;
    d.OpenTable(t, "Knj\"iga; --");
    t.Append();
    t.FieldByName("N\"o")->SetText("a");
    t.Post();
    t.Edit();
    t.FieldByName("N\"o")->SetText("b");
    t.Post();
    // The integer key was left unset and became 1, so the changed text and the key together read
    // "b1".
    QCOMPARE(d.file.Column("SELECT \"N\"\"o\" || \"K l\" FROM \"Knj\"\"iga; --\""), QStringList{"b1"});
    t.Delete();
    // Count is given the name with its quote already doubled, unlike OpenTable above.
    QCOMPARE(d.file.Count("Knj\"\"iga; --"), 0);
}

void TestDatabase::fieldKindsFollowDeclaredTypes_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    // The kinds are held as ints, so that this enum needs no registration to be a test column.
    const int date = int(db::FieldKind::Date), integer = int(db::FieldKind::Integer), real = int(db::FieldKind::Real),
              text = int(db::FieldKind::Text);
    QTest::newRow("DATE") << "DATE" << date << 0;
    QTest::newRow("DATETIME before INT") << "DATETIME" << date << 0;
    QTest::newRow("TIMESTAMP") << "TIMESTAMP" << date << 0;
    QTest::newRow("INTEGER") << "INTEGER" << integer << 0;
    // Small letters in a declared type are recognised as well.
    QTest::newRow("bigint") << "bigint" << integer << 0;
    QTest::newRow("REAL") << "REAL" << real << 0;
    QTest::newRow("FLOAT") << "FLOAT" << real << 0;
    QTest::newRow("DOUBLE PRECISION") << "DOUBLE PRECISION" << real << 0;
    // The figures in brackets are not a text size, so a number field reports 0.
    QTest::newRow("NUMERIC(10,2)") << "NUMERIC(10,2)" << real << 0;
    QTest::newRow("DECIMAL") << "DECIMAL" << real << 0;
    QTest::newRow("VARCHAR(20)") << "VARCHAR(20)" << text << 20;
    // The size is found in spite of the spaces around the brackets and the number.
    QTest::newRow("TEXT ( 255 )") << "TEXT ( 255 )" << text << 255;
    QTest::newRow("TEXT") << "TEXT" << text << 0;
    QTest::newRow("no type") << "" << text << 0;
}

void TestDatabase::fieldKindsFollowDeclaredTypes() {
    FILE_ONLY("the file's declared types; the server's own are tested with the server");
    QFETCH(QString, declared);
    QFETCH(int, kind);
    QFETCH(int, size);
    // The only row holds NULL, so the kind can come from the declaration alone and not from a
    // stored value.
    Desk d(QStringLiteral("CREATE TABLE T (V %1); INSERT INTO T VALUES (NULL);").arg(declared));
    db::TableDataset t;
    d.OpenTable(t, "T");
    QCOMPARE(int(t.FieldByName("V")->Kind()), kind);
    QCOMPARE(t.FieldByName("V")->Size(), size);
}

// A text longer than its field's declared size is refused as it is set, by text or by
// value, naming the field and the size; what the record held stays. A text of the
// size goes in whole, a letter beyond the first plane counting once.
void TestDatabase::textLongerThanItsSizeIsRefused() {
    FILE_ONLY("a declared size on the file; the browser's suite declares one on the server too");
    Desk d(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, V VARCHAR(5)); INSERT INTO T VALUES (1, 'abc');"));
    db::TableDataset t;
    d.OpenTable(t, "T");
    t.Edit();
    db::Field* v = t.FieldByName("V");
    const QString refused = QStringLiteral("Polje \"V\" prima najviše 5 znakova, a tekst ih ima 6: tekst nije upisan.");
    QCOMPARE(testing::ErrorOf([&] { v->SetText(QStringLiteral("abcdef")); }), refused);
    QCOMPARE(testing::ErrorOf([&] { v->SetValue(QStringLiteral("abcdef")); }), refused);
    QCOMPARE(v->Text(), QStringLiteral("abc"));
    // A refused text must not mark the record as changed, although it is open for editing.
    QVERIFY(!t.Modified());
    // The letter U+1D11E takes two UTF-16 units, so this QString has a size of 6 but only 5
    // characters. A check by the string's size would refuse it.
    const QString five = QStringLiteral("ab\U0001D11Ecd");
    v->SetText(five);
    t.Post();
    QCOMPARE(d.file.Column("SELECT V FROM T"), QStringList{five});
}

void TestDatabase::tableWithoutKeyIsUpdatedByRowid() {
    FILE_ONLY("the file's row ids; the server refuses such a table for storing");
    // The two rows are equal in every column, so only the row id can tell which of them is meant.
    Desk d(QStringLiteral("CREATE TABLE Biljeska (Tekst TEXT, Broj REAL); INSERT INTO Biljeska VALUES ('a', 1.5), ('a', 1.5);"));
    db::TableDataset t;
    d.OpenTable(t, "Biljeska");
    t.Next();
    t.Edit();
    // A decimal comma is accepted in a real field; the file then holds 2.25.
    t.FieldByName("Broj")->SetText("2,25");
    t.Post();
    // Only the second row changed. An update that looked for the old values would have hit both.
    QCOMPARE(d.file.Column("SELECT Broj FROM Biljeska ORDER BY rowid"), (QStringList{"1.5", "2.25"}));
    t.First();
    t.Delete();
    QCOMPARE(d.file.Column("SELECT Broj FROM Biljeska"), QStringList{"2.25"});
    // After the delete the remaining row is the current one.
    QCOMPARE(t.FieldByName("Broj")->Value(), QVariant(2.25));
}

void TestDatabase::findRowAndRefresh() {
    Desk d;
    db::TableDataset t;
    d.OpenTable(t, "Clan");
    const int id = t.FieldByName("ID")->Index();
    // FindRow takes a column number and a value and gives the row number from 0, or -1 when no row
    // has the value.
    QCOMPARE(t.FindRow(id, 2), 1);
    // A text finds an integer too: "3" matches the ID 3.
    QCOMPARE(t.FindRow(id, QStringLiteral("3")), 2);
    QCOMPARE(t.FindRow(id, 9), -1);
    // An empty QVariant looks for NULL, and row 2 is the first member without an address.
    QCOMPARE(t.FindRow(t.FieldByName("Adresa")->Index(), QVariant()), 2);
    // A new row is found once it has its value; the hash follows the rows.
    t.Append();
    t.FieldByName("ID")->SetValue(9);
    QCOMPARE(t.FindRow(id, 9), 3);
    t.Post();
    t.MoveTo(1);
    d.file.Exec("INSERT INTO Clan VALUES (5, 'Nova', NULL, NULL); UPDATE Clan SET Ime = 'Anka' WHERE ID = 2");
    t.Refresh();
    QCOMPARE(t.RecordCount(), 5);
    QCOMPARE(t.FieldByName("Ime")->Text(), QStringLiteral("Anka"));
    // Refresh reads the rows in key order, 1, 2, 3, 5, 9, so the new member 5 stands in row 3,
    // where 9 was. The current row is kept by its member and not lost, as the name Anka above
    // shows.
    QCOMPARE(t.FindRow(id, 5), 3);
}

void TestDatabase::reopenAfterSchemaChangeKeepsOldFieldsValid() {
    Desk d;
    d.reversi.Open();
    db::Field* datum = d.reversi.FieldByName("Datum");
    d.reversi.Close();
    d.reversi.Open();
    QCOMPARE(d.reversi.FieldByName("Datum"), datum);  // same schema: the same fields
    d.reversi.Close();
    d.file.Exec("ALTER TABLE Revers ADD COLUMN Napomena TEXT DEFAULT 'nema'");
    d.reversi.Open();
    // A control may still hold the old field until it hears of the change.
    QCOMPARE(datum->Name(), QStringLiteral("Datum"));
    // The old field no longer belongs to a record, so it shows an empty text and not the date of
    // the current loan.
    QCOMPARE(datum->Text(), QString());
    QCOMPARE(d.reversi.FieldCount(), 4);
    QCOMPARE(d.reversi.FieldByName("Napomena")->Text(), QStringLiteral("nema"));
    // Posted without setting any field, so the new column is left to the database, which fills in
    // its default.
    d.reversi.Append();
    d.reversi.Post();
    QCOMPARE(d.reversi.FieldByName("Napomena")->Text(), QStringLiteral("nema"));  // the default, read back
}

void TestDatabase::withoutRowidTableIsStoredByItsKey() {
    // Such a table has no row id, so the dataset has just the key to find a row again after
    // storing it.
    Desk d(QStringLiteral("CREATE TABLE Sifra (Kod TEXT PRIMARY KEY, Broj INTEGER DEFAULT 7) WITHOUT ROWID;"
                          "INSERT INTO Sifra VALUES ('b', 2);"));
    db::TableDataset t;
    d.OpenTable(t, "Sifra");
    t.Append();
    t.FieldByName("Kod")->SetText("a");
    t.Post();
    QCOMPARE(t.FieldByName("Broj")->Value(), QVariant(qlonglong(7)));  // the default, read back by the key
    t.Edit();
    // The update must look for the row by the old key "a" and read it back by the new one, "c".
    t.FieldByName("Kod")->SetText("c");  // the key itself changes
    t.FieldByName("Broj")->SetText("8");
    t.Post();
    QCOMPARE(t.FieldByName("Kod")->Text(), QStringLiteral("c"));
    // The first row is still "b", which was there from the start; deleting it leaves only the
    // renamed one, with 8.
    t.First();
    t.Delete();
    QCOMPARE(d.file.Column("SELECT Kod || Broj FROM Sifra"), QStringList{"c8"});
}

void TestDatabase::indexFieldNamesOrderAnUnlinkedTable() {
    Desk d(QStringLiteral("INSERT INTO Clan VALUES (1,'Ana','Zec',NULL),(2,'Vera','Anic',NULL),(3,'Ana','Anic',NULL),"
                          "(4,NULL,NULL,NULL);"));
    db::TableDataset t;
    // Set up by hand and not through OpenTable, because the order has to be given before the table
    // is opened.
    t.SetConnection(&d.conn);
    t.SetTableName("Clan");
    t.SetIndexFieldNames("Prezime;Ime");
    t.Open();
    // By surname, then by first name: the member with NULLs comes first, then Ana Anic (3), Vera
    // Anic (2) and Ana Zec (1).
    QCOMPARE(Texts(t, "ID"), (QStringList{"4", "3", "2", "1"}));
    QVERIFY_THROWS_EXCEPTION(db::Error, t.SetIndexFieldNames("Nema"));  // a setting of a closed table only
    t.Close();
    // On a closed table the unknown name is accepted, and the error comes from Open, which must
    // leave the table closed.
    t.SetIndexFieldNames("Nema");
    QVERIFY_THROWS_EXCEPTION(db::Error, t.Open());
    QVERIFY(!t.Active());
}

// A main without a GUI application, so the tests need no display. The include below it brings in
// the meta-object code that Q_OBJECT needs when the class stands in a .cpp file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"

// --- a table listed a page at a time (the editor's member drop-down)

// Members whose keys and surnames test each way of finding the first one a text starts:
// by the key's digits (runs of keys on its index), by a text field (either case, the
// LIKE wildcards taken as letters), from a key on or after it, and round to the start.
static const QString kListedMembers = QStringLiteral(
    "INSERT INTO Clan VALUES (2,'Ana','Zec',NULL),(3,'Vera','50%',NULL),(7,'Ana','anic',NULL),"
    "(20,'Mira','a_b',NULL),(21,'Ana','Anic',NULL),(30,'Ana','500',NULL),(205,'Ana','axb',NULL),(300,'Ana','zec',NULL);");

// The keys in order are 2, 3, 7, 20, 21, 30, 205 and 300. A digit text stands for runs of keys:
// "2" means 2, then 20 to 29, then 200 to 299. The column "after" tells whether the key in "from"
// is itself passed over.
void TestDatabase::keyedListFindsByTextAndKey_data() {
    QTest::addColumn<QString>("field");  // the first list field
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QVariant>("found");
    QTest::addColumn<int>("asked");  // statements run; -1: not counted
    const QVariant none;
    QTest::newRow("digits, from the start") << "ID" << "2" << none << false << QVariant(2) << 2;
    QTest::newRow("digits, after a key: the next run") << "ID" << "2" << QVariant(2) << true << QVariant(20) << -1;
    QTest::newRow("digits, from a key on") << "ID" << "2" << QVariant(21) << false << QVariant(21) << -1;
    // Key 20 lies before 21, so the search goes on to the run 200 to 209 and finds 205.
    QTest::newRow("digits, three long") << "ID" << "20" << QVariant(21) << false << QVariant(205) << -1;
    QTest::newRow("digits, round to the start") << "ID" << "3" << QVariant(30) << true << QVariant(300) << -1;
    // No later key begins with 3, so the search starts over and finds key 3.
    QTest::newRow("digits, past the last round to the first") << "ID" << "3" << QVariant(300) << true << QVariant(3) << -1;
    QTest::newRow("digits no key has") << "ID" << "4" << none << false << none << -1;
    // No key is written with a leading zero, so the answer is known without running a statement;
    // the same goes for a text that is not digits.
    QTest::newRow("a leading zero") << "ID" << "02" << none << false << none << 0;
    QTest::newRow("not digits") << "ID" << "x" << none << false << none << 0;
    QTest::newRow("not digits, from a key") << "ID" << "x" << QVariant(7) << true << none << 0;
    QTest::newRow("text, either case") << "Prezime" << "AN" << none << false << QVariant(7) << -1;
    QTest::newRow("text, after a key") << "Prezime" << "an" << QVariant(7) << true << QVariant(21) << -1;
    QTest::newRow("text, round to the start") << "Prezime" << "zec" << QVariant(2) << true << QVariant(300) << -1;
    QTest::newRow("text, % is a letter") << "Prezime" << "50%" << none << false << QVariant(3) << -1;
    // As a wildcard "a_" would fit "anic" of member 7, which comes first; as a letter it fits only
    // "a_b" of member 20.
    QTest::newRow("text, _ is a letter") << "Prezime" << "a_" << none << false << QVariant(20) << -1;
}

void TestDatabase::keyedListFindsByTextAndKey() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, from);
    QFETCH(bool, after);
    QFETCH(QVariant, found);
    QFETCH(int, asked);
    Desk d(kListedMembers);
    db::KeyedList list;
    list.Open(&d.conn, "Clan", "ID", {field, "Ime"});
    // Counts the statements the engine reports, whatever they are.
    struct : db::engine::Trace {
        int runs = 0;
        void Executed(std::string_view) override { ++runs; }
    } trace;
    // Attached after the list is open, so that only the statements of the search count, and taken
    // off again before the local object ends.
    d.conn.Handle().SetTrace(&trace);
    const QVariant got = list.FindText(text, from, after);
    d.conn.Handle().SetTrace(nullptr);
    if (asked >= 0) QCOMPARE(trace.runs, asked);
    // Compared first, because an invalid QVariant converts to 0 and would look like a key.
    QCOMPARE(got.isValid(), found.isValid());
    if (found.isValid()) QCOMPARE(got.toLongLong(), found.toLongLong());
}

// Pages after and before a key and the first and last, in key order; a key found or
// not; a field the table lacks named; a closed list refuses to read.
void TestDatabase::keyedListPagesInKeyOrder() {
    Desk d(kListedMembers);
    db::KeyedList list;
    // The list has not been opened yet, so even the first page is refused.
    QCOMPARE(testing::ErrorOf([&] { list.After({}, 3); }), QString::fromLatin1(db::kClosedDatasetMessage));
    // An unknown field makes Open fail, and the list must then stay closed and not half open.
    QCOMPARE(testing::ErrorOf([&] { list.Open(&d.conn, "Clan", "ID", {"ID", "Nema"}); }),
             QStringLiteral("Field 'Nema' not found"));
    QVERIFY(!list.Active());
    list.Open(&d.conn, "Clan", "ID", {"ID", "Ime", "Prezime"});
    const auto keys = [](const std::vector<db::KeyedList::Row>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.key.toString();
        return out.join(',');
    };
    // An empty key means from the start for After, and from the end for Before further down.
    QCOMPARE(keys(list.After({}, 3)), QStringLiteral("2,3,7"));
    QCOMPARE(keys(list.After(7, 3)), QStringLiteral("20,21,30"));
    // There is nothing after the last key, and paging does not go round to the start as the text
    // search does.
    QCOMPARE(keys(list.After(300, 3)), QString());
    // The three keys nearest below 21 are wanted, yet they come in rising order: 3, 7, 20 and not
    // 20, 7, 3.
    QCOMPARE(keys(list.Before(21, 3)), QStringLiteral("3,7,20"));
    QCOMPARE(keys(list.Before({}, 2)), QStringLiteral("205,300"));
    QCOMPARE(keys(list.Before(2, 2)), QString());
    const std::optional<db::KeyedList::Row> row = list.Find(21);
    QVERIFY(row);
    // The texts follow the order of the fields given to Open, with the key shown as text as well.
    QCOMPARE(row->texts, (QStringList{"21", "Ana", "Anic"}));
    QVERIFY(!list.Find(22));
    list.Close();
    QCOMPARE(testing::ErrorOf([&] { list.Find(21); }), QString::fromLatin1(db::kClosedDatasetMessage));
}
