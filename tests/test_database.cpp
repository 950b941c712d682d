// The table datasets: states, moving, storing, linked tables and their notifications.
#include "tests/DeskFixture.h"

#include <QtTest>

using db::DataSetState;
using testing::Desk;
using testing::Texts;

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void opensWithFirstRowCurrentAndLinkedRows();
    void movingTheMasterCascades();
    void appendedLoanGetsItsIdAtOnce();
};

void TestDatabase::opensWithFirstRowCurrentAndLinkedRows() {
    Desk d;
    QVERIFY(!d.conn.Connected());
    d.OpenAll();
    QVERIFY(d.conn.Connected());
    QCOMPARE(d.reversi.State(), DataSetState::Browse);
    QCOMPARE(d.reversi.RecordCount(), 3);
    QCOMPARE(d.reversi.RecNo(), 0);
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Petar"});
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), (QStringList{"10", "11"}));
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Na Drini cuprija"});
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("5.3.2024"));
    QCOMPARE(d.reversi.FieldByName("Datum")->Value(), QVariant(QDate(2024, 3, 5)));
}

void TestDatabase::movingTheMasterCascades() {
    Desk d;
    d.OpenAll();
    d.stavke.Next();
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Dervis i smrt"});
    d.reversi.Next();
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Ana"});
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"12"});
    QCOMPARE(Texts(d.naslovi, "Naziv"), QStringList{"Seobe"});
    d.reversi.Next();
    QCOMPARE(d.clanovi.RecordCount(), 0);
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.naslovi.RecordCount(), 0);
}

void TestDatabase::appendedLoanGetsItsIdAtOnce() {
    Desk d;
    d.OpenAll();
    d.reversi.Append();
    QCOMPARE(d.reversi.State(), DataSetState::Insert);
    QCOMPARE(d.stavke.RecordCount(), 0);
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    d.reversi.FieldByName("Datum")->SetText("7.3.2024");
    QCOMPARE(d.clanovi.RecordCount(), 0);
    d.reversi.Post();
    QCOMPARE(d.reversi.State(), DataSetState::Browse);
    QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(4)));
    QCOMPARE(Texts(d.clanovi, "Ime"), QStringList{"Marko"});
    QCOMPARE(d.file.Exec("SELECT Datum FROM Revers WHERE ID = 4"), QStringLiteral("2024-03-07"));
    d.stavke.Append();
    QCOMPARE(d.stavke.FieldByName("ID_Reversa")->Value(), QVariant(qlonglong(4)));
    QVERIFY(!d.stavke.Modified());
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
