#pragma once
// The browser's four linked tables on a fixture database with a few members, titles,
// loans and loan items.

#include "tests/LinkedTables.h"
#include "tests/TestSupport.h"

#include <QStringList>

namespace testing {

// Members 1-3, titles 10-12, loans 1 (member 1, two items), 2 (member 2, one item),
// 3 (no member, no items).
inline const QString kDeskRows = QStringLiteral(
    "INSERT INTO Clan VALUES (1,'Petar','Petrovic','Beograd'),(2,'Ana','Anic','Novi Sad'),(3,'Marko','Markovic',NULL);"
    "INSERT INTO Naslov VALUES (10,'Na Drini cuprija','Ivo Andric','A-1'),(11,'Dervis i smrt','Mesa Selimovic','S-1'),"
    "(12,'Seobe','Milos Crnjanski','C-1');"
    "INSERT INTO Revers VALUES (1,1,'2024-03-05'),(2,2,'2024-03-06'),(3,NULL,NULL);"
    "INSERT INTO Stavke_Reversa VALUES (1,10,NULL),(1,11,NULL),(2,12,'2024-04-01');");

struct DeskFile {
    TempDatabase file;
};

// The linked tables on a fixture database of their own, made the current directory.
// The file comes first, so that it outlives the connection.
struct Desk : DeskFile, LinkedTables {
    explicit Desk(const QString& rows = kDeskRows) : DeskFile{TempDatabase(rows)} {}
    // Opens an unlinked table of the file over the same connection.
    void OpenTable(db::TableDataset& t, const QString& table) {
        t.SetConnection(&conn);
        t.SetTableName(table);
        t.Open();
    }
};

// The texts of one field over all visible rows.
inline QStringList Texts(const db::TableDataset& t, const char* field) {
    QStringList out;
    const int f = t.FieldByName(QString::fromLatin1(field))->Index();
    for (int r = 0; r < t.RecordCount(); ++r) out.append(t.TextAt(r, f));
    return out;
}

// Every notification a data source passes on, in order, as short names.
struct Recorder : db::DataLink {
    QStringList events;
    explicit Recorder(db::DataSource* ds) { SetDataSource(ds); events.clear(); }
    void ActiveChanged() override { events << QStringLiteral("active"); }
    void DataSetChanged() override { events << QStringLiteral("dataset"); }
    void RecordMoved() override { events << QStringLiteral("moved"); }
    void RecordChanged(db::Field* f) override { events << (f ? QStringLiteral("changed:") + f->Name() : QStringLiteral("changed")); }
    void StateChanged() override { events << QStringLiteral("state"); }
    void RowsInserted(int first, int count) override { events << QStringLiteral("inserted:%1+%2").arg(first).arg(count); }
    void RowsRemoved(int first, int count) override { events << QStringLiteral("removed:%1+%2").arg(first).arg(count); }
    void RowsChanged(int first, int count) override { events << QStringLiteral("rows changed:%1+%2").arg(first).arg(count); }
    void UpdateData() override { events << QStringLiteral("update"); }
    void CheckBrowseMode() override { events << QStringLiteral("check"); }
};

}  // namespace testing
