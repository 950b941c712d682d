#include "browser/Unit2.h"

#include "browser/OldDatabase.h"
#include "controls/Messages.h"
#include "controls/Placement.h"
#include "database/Connection.h"
#include "database/engine/EngineRegistry.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "editor/Unit3.h"
#include "ui_Unit2.h"

#include "import/Importer.h"

#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace {

// The form is passed as owner and keeps the returned pointer only for use. The table is set up
// here but stays closed.
db::TableDataset* MakeTable(QObject* owner, db::Connection* connection, const char* name, const QString& table) {
    auto* t = new db::TableDataset(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->SetConnection(connection);
    t->SetTableName(table);
    t->SetCursorType(db::CursorType::ctStatic);
    return t;
}

db::DataSource* MakeSource(QObject* owner, const char* name, db::TableDataset* table) {
    auto* s = new db::DataSource(owner);
    s->setObjectName(QString::fromLatin1(name));
    s->SetDataSet(table);
    return s;
}

// The file the connection is about to open, as the engine registry would choose it;
// empty when it is open already, names none, or the desk uses a database server.
QString fileToOpen(const db::Connection* connection) {
    if (!connection || connection->Connected()) return QString();
    return db::engine::FileToOpen(connection->Settings());
}

// The index fields belong to the detail and the master fields to the master, matched in order.
// With ID against ID_Clana, a loan whose ID_Clana is 7 shows the member whose ID is 7.
void Link(db::TableDataset* detail, const QString& indexFields, db::DataSource* master, const QString& masterFields) {
    detail->SetIndexFieldNames(indexFields);
    detail->SetMasterSource(master);
    detail->SetMasterFields(masterFields);
}

}  // namespace

TForm2::TForm2(db::Connection* connection, QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm2>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    move(264, 173);
    ui::KeepOnScreen(this);

    tblReversi = MakeTable(this, connection, "tblReversi", QStringLiteral("Revers"));
    // The loans are read a page at a time around what the grid shows, so that the first
    // screen costs the same at any number of loans.
    tblReversi->SetPageSize(100);
    dsReversi = MakeSource(this, "dsReversi", tblReversi);
    tblClanovi = MakeTable(this, connection, "tblClanovi", QStringLiteral("Clan"));
    Link(tblClanovi, QStringLiteral("ID"), dsReversi, QStringLiteral("ID_Clana"));
    dsClanovi = MakeSource(this, "dsClanovi", tblClanovi);
    tblStavkeReversa = MakeTable(this, connection, "tblStavkeReversa", QStringLiteral("Stavke_Reversa"));
    Link(tblStavkeReversa, QStringLiteral("ID_Reversa"), dsReversi, QStringLiteral("ID"));
    dsStavkeReversa = MakeSource(this, "dsStavkeReversa", tblStavkeReversa);
    tblNaslovi = MakeTable(this, connection, "tblNaslovi", QStringLiteral("Naslov"));
    Link(tblNaslovi, QStringLiteral("ID"), dsStavkeReversa, QStringLiteral("ID_Naslova"));
    dsNaslovi = MakeSource(this, "dsNaslovi", tblNaslovi);

    using Col = DataGrid::Column;
    const Qt::Alignment centred = Qt::AlignCenter;
    ui->DBGrid1->SetOptions(DataGrid::DefaultOptions & ~DataGrid::Options(DataGrid::dgEditing));
    ui->DBGrid1->SetColumns({Col{QStringLiteral("ID")}, Col{QStringLiteral("ID_Clana")}, Col{QStringLiteral("Datum")}});
    ui->DBGrid1->SetDataSource(dsReversi);
    ui->DBGrid2->SetColumns({Col{QStringLiteral("ID")}, Col{QStringLiteral("Ime"), 100},
                             Col{QStringLiteral("Prezime"), 100}, Col{QStringLiteral("Adresa"), 100}});
    ui->DBGrid2->SetDataSource(dsClanovi);
    ui->DBGrid3->SetDataSource(dsStavkeReversa);
    ui->DBGrid4->SetColumns({Col{QStringLiteral("ID"), -1, centred}, Col{QStringLiteral("Naziv"), 100},
                             Col{QStringLiteral("Ime_Autora"), 100}, Col{QStringLiteral("Sifra_Naslova")}});
    ui->DBGrid4->SetDataSource(dsNaslovi);
    ui->DBNavigator1->SetDataSource(dsReversi);

    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(ui->DBGrid1, &DataGrid::DblClick, this, &TForm2::DBGrid1DblClick);
    ui->DBGrid1->setFocus();
}

TForm2::~TForm2() {
    // Details first, so that no table is asked to store a pending record on its way
    // out (a store can fail, and nothing may throw from here); the program's end
    // drops pending changes as closing does.
    for (db::TableDataset* t : {tblNaslovi, tblStavkeReversa, tblClanovi, tblReversi}) {
        // The try sits inside the loop so that one failing table does not keep the others from
        // being closed. The data sources and grids still exist here, as members and child objects
        // go only after this body.
        try {
            t->Close();
        } catch (const std::exception&) {
            // Closing drops; there is nothing left to tell anyone at this point.
        }
    }
}

void TForm2::Button1Click() {
    ui::Guarded([&] {
        // A library's old Access file under the database's name is offered to be
        // brought over first; stopping that opens nothing.
        const QString file = fileToOpen(tblReversi->GetConnection());
        if (!file.isEmpty() && !ui::BringOverOldDatabase(file, imp::Options())) return;
        // The first page is what the loans grid shows: opening reads no more of them.
        const int rowHeight = std::max(1, ui->DBGrid1->verticalHeader()->defaultSectionSize());
        tblReversi->SetFirstPageSize(std::clamp(ui->DBGrid1->viewport()->height() / rowHeight + 2, 8, tblReversi->PageSize()));
        tblReversi->Open();
        tblClanovi->Open();
        tblStavkeReversa->Open();
        tblNaslovi->Open();
    });
}

void TForm2::Button2Click() {
    ui::Guarded([&] {
        // Masters close first here, the reverse of the destructor. A throw skips the tables after
        // it.
        tblReversi->Close();
        tblClanovi->Close();
        tblStavkeReversa->Close();
        tblNaslovi->Close();
    });
}

void TForm2::Button3Click() {
    ui::Guarded([&] {
        // The new record is begun before the dialog runs, so the editor starts on it; if Append
        // throws, no editor appears.
        tblReversi->Append();
        if (editor_) editor_->exec();
    });
}

void TForm2::DBGrid1DblClick() {
    ui::Guarded([&] {
        // No Append here: the editor works on the row the table already stands on.
        if (editor_) editor_->exec();
    });
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    ui::Guarded([&] {
        // QDialog would close the window on a plain Escape, so the key is swallowed here. With a
        // modifier held, it goes to the base class like other keys.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return event->accept();
        QDialog::keyPressEvent(event);
    }, ui::Report::Later);
}
