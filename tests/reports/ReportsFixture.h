#pragma once
// A desk database with the desk's additions and the reports' own, and rows of overdue
// items late across months, items returned since and items that never had a due date.
// Today is 10.3.2026 for all of them.

#include "database/DeskSchema.h"
#include "tests/DeskFixture.h"

#include <QDate>
#include <QString>

namespace testing {

inline const QDate kReportsToday(2026, 3, 10);

// The loan windows' database upgraded as the desk upgrades it, then the case's rows.
struct ReportsDesk : Desk {
    explicit ReportsDesk(const QString& rows) : Desk(QString()) {
        conn.Open();
        db::desk::Upgrade(conn.Handle());
        if (!rows.isEmpty()) file.Exec(rows);
    }
};

// Members 1-3 (awkward texts for a CSV), titles 10-14; overdue: (1,10) 54 days with one
// reminder sent, (2,12) 4 days, (3,14) 115 days, (3,11) 1 day; not overdue: (1,11)
// returned, (2,13) due today, (4,12) no due date.
inline QString OverdueRows() {
    return QStringLiteral(
        "UPDATE \"Pravila\" SET \"Naziv_Biblioteke\" = 'Narodna biblioteka „Đura Jakšić“', "
        "\"Adresa_Biblioteke\" = 'Kralja Petra 12, 11000 Beograd';"
        "INSERT INTO \"Clan\" (\"ID\", \"Ime\", \"Prezime\", \"Adresa\", \"Broj_Karte\", \"Telefon\", \"Email\") VALUES "
        "(1, 'Petar', 'Petrović', 'Knez Mihailova 5, \"Palata\"', 'K-0001', '011/123-456', 'petar@example.rs'),"
        "(2, 'Ana', 'Šarić', 'Bulevar 1\nstan 3', 'K-0002', NULL, 'ana@example.rs'),"
        "(3, 'Đorđe', 'Čačić', 'Žička 7', 'K-0003', '064 111 222', NULL);"
        "INSERT INTO \"Naslov\" VALUES (10, 'Na Drini ćuprija', 'Ivo Andrić', 'A-1'), (11, 'Derviš i smrt', 'Meša Selimović', 'S-1'),"
        "(12, 'Seobe, knjiga \"prva\"', 'Miloš Crnjanski', 'C-1'), (13, 'Prokleta avlija', 'Ivo Andrić', 'A-2'),"
        "(14, '100% Kiša_i sneg', 'Nepoznat', 'N-1');"
        "INSERT INTO \"Revers\" (\"ID\", \"ID_Clana\", \"Datum\") VALUES (1, 1, '2026-01-01'), (2, 2, '2026-02-20'), (3, 3, '2025-11-01'), (4, 1, '2024-05-05');"
        "INSERT INTO \"Stavke_Reversa\" (\"ID_Reversa\", \"ID_Naslova\", \"Datum_Vracanja\", \"Datum_Dospeca\") VALUES "
        "(1, 10, NULL, '2026-01-15'), (1, 11, '2026-02-01', '2026-01-15'), (2, 12, NULL, '2026-03-06'),"
        "(2, 13, NULL, '2026-03-10'), (3, 14, NULL, '2025-11-15'), (3, 11, NULL, '2026-03-09'), (4, 12, NULL, NULL);"
        "INSERT INTO \"Opomena\" (\"ID_Clana\", \"Datum\", \"Broj\", \"ID_Reversa\", \"ID_Naslova\") VALUES (1, '2026-02-01', 1, 1, 10);");
}

}  // namespace testing
