#pragma once
// A small library for the desk's tests: members, titles and loans, with the desk's own
// data on a database upgraded for it.

#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "tests/TestSupport.h"

#include <QDate>
#include <QString>

namespace testing {

inline const QDate kToday(2027, 1, 4);  // a Monday

inline const QString kLibraryRows = QStringLiteral(
    "INSERT INTO Clan VALUES (1,'Petar','Petrović','Beograd'),(2,'Saša','Đorđević','Niš'),"
    "(3,'Čedomir','Ćirić','Novi Sad'),(4,'Ana','Anić',NULL);"
    "INSERT INTO Naslov VALUES (10,'Na Drini ćuprija','Ivo Andrić','A-1'),(11,'Derviš i smrt','Meša Selimović','S-1'),"
    "(12,'Seobe','Miloš Crnjanski','C-1'),(13,'Prokleta avlija','Ivo Andrić','A-2'),(14,'Tvrđava','Meša Selimović','S-2'),"
    "(15,'Roman o Londonu','Miloš Crnjanski','C-2');"
    "INSERT INTO Revers VALUES (1,2,'2026-12-20'),(2,1,'2026-12-01'),(3,4,'2026-11-01');"
    "INSERT INTO Stavke_Reversa VALUES (1,12,NULL),(2,13,NULL),(3,14,NULL);");

// Member 1 has "Prokleta avlija" due on the 10th; member 2's membership ended, and he
// has "Seobe" with no due date (from before the desk); member 3 is blocked; member 4
// has "Tvrđava" 20 days late.
inline const QString kLibraryDeskRows = QStringLiteral(
    "UPDATE Clan SET Broj_Karte = 'K1', Clan_Do = '2027-12-31' WHERE ID = 1;"
    "UPDATE Clan SET Broj_Karte = 'K2', Clan_Do = '2026-12-31' WHERE ID = 2;"
    "UPDATE Clan SET Broj_Karte = 'K3', Blokiran = 1, Napomena = 'Dug od 500 din.' WHERE ID = 3;"
    "UPDATE Clan SET Broj_Karte = 'K4' WHERE ID = 4;"
    "UPDATE Stavke_Reversa SET Datum_Dospeca = '2027-01-10', Broj_Produzenja = 0 WHERE ID_Naslova = 13;"
    "UPDATE Stavke_Reversa SET Datum_Dospeca = '2026-12-15' WHERE ID_Naslova = 14;");

// The fixture's database upgraded over the connection, then the desk's rows and more.
inline void UpgradeForDesk(TempDatabase& db, db::Connection& connection, const QString& more = QString()) {
    db::desk::Upgrade(connection.Handle());
    db.Exec(kLibraryDeskRows + more);
}

}  // namespace testing
