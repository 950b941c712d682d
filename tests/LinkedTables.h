#pragma once
// The browser's four linked tables over one connection, wired as the program wires
// them. Shared by the data layer's tests and its benchmark.

#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/Dataset.h"

namespace testing {

// Data Source is a bare file name, so the current directory decides which database is used.
inline const QString kConnectionString = QStringLiteral(
    "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=Projekat.mdb;"
    "Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
    "Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1");

struct LinkedTables {
    // Members are destroyed in reverse order: the sources go first, then the tables, and the
    // connection they point to last.
    db::Connection conn;
    db::TableDataset reversi, clanovi, stavke, naslovi;
    db::DataSource dsReversi, dsClanovi, dsStavke, dsNaslovi;

    LinkedTables() {
        conn.SetConnectionString(kConnectionString);
        conn.SetLoginPrompt(false);
        auto table = [this](db::TableDataset& t, db::DataSource& ds, const char* name) {
            t.SetConnection(&conn);
            t.SetTableName(QString::fromLatin1(name));
            t.SetCursorType(db::CursorType::ctStatic);
            ds.SetDataSet(&t);
        };
        table(reversi, dsReversi, "Revers");
        table(clanovi, dsClanovi, "Clan");
        table(stavke, dsStavke, "Stavke_Reversa");
        table(naslovi, dsNaslovi, "Naslov");
        reversi.SetPageSize(100);  // the loans a page at a time, as the browser reads them
        reversi.SetFirstPageSize(20);  // and first what a screen shows
        link(clanovi, dsReversi, "ID", "ID_Clana");
        link(stavke, dsReversi, "ID_Reversa", "ID");
        link(naslovi, dsStavke, "ID", "ID_Naslova");
    }
    static void link(db::TableDataset& t, db::DataSource& master, const char* index, const char* masterFields) {
        t.SetIndexFieldNames(QString::fromLatin1(index));
        t.SetMasterSource(&master);
        t.SetMasterFields(QString::fromLatin1(masterFields));
    }
    // Masters first, as the browser opens and closes them.
    void OpenAll() {
        reversi.Open();
        clanovi.Open();
        stavke.Open();
        naslovi.Open();
    }
    void CloseAll() {
        reversi.Close();
        clanovi.Close();
        stavke.Close();
        naslovi.Close();
    }
};

}  // namespace testing
