/*
 * Edits the lending rules together with the library's name and address. Edit fills the form from
 * the database and runs the dialog, Typed turns the form back into rules, and SaveClick stores
 * them and closes. Adding or removing a closed date changes just the form, so cancelling drops it.
 * The table of dates is the working copy in between, with the real date kept in each row beside
 * its text.
 */
#include "desk/PravilaDialog.h"

#include "controls/Clock.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "desk/Letters.h"
#include "ui_PravilaDialog.h"

#include <QCheckBox>
#include <QPushButton>

namespace {
// d runs from 1 to 7, as in the loops of show and Typed; day 1 is Dan1, at index 0.
QCheckBox* day(Ui::TPravila& ui, int d) {
    QCheckBox* days[] = {ui.Dan1, ui.Dan2, ui.Dan3, ui.Dan4, ui.Dan5, ui.Dan6, ui.Dan7};
    return days[d - 1];
}
}  // namespace

TPravila::TPravila(db::Connection* connection, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPravila>()), connection_(connection) {
    ui->setupUi(this);
    ui->Dugmad->button(QDialogButtonBox::Save)->setText(tr("&Sačuvaj"));
    ui->Dugmad->button(QDialogButtonBox::Cancel)->setText(tr("Od&ustani"));
    connect(ui->Dugmad, &QDialogButtonBox::accepted, this, &TPravila::SaveClick);
    connect(ui->Dugmad, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->Dodaj, &QPushButton::clicked, this, &TPravila::AddClick);
    connect(ui->Ukloni, &QPushButton::clicked, this, &TPravila::RemoveClick);
}

TPravila::~TPravila() = default;

// Fills the form; it shares its name with QWidget's show but puts nothing on the screen, which
// exec does in Edit.
void TPravila::show(const desk::Rules& r) {
    ui->Rok->setValue(r.loanDays);
    ui->Granica->setValue(r.loanLimit);
    ui->Produzenja->setValue(r.renewalLimit);
    ui->Clanarina->setValue(r.membershipMonths);
    for (int d = 1; d <= 7; ++d) day(*ui, d)->setChecked(r.closedWeekdays.contains(d));
    ui->IsteklaOdbija->setChecked(r.endedMembershipRefuses);
    ui->GranicaOdbija->setChecked(r.limitRefuses);
    ui->ZakasneleNe->setChecked(r.overdueNotRenewed);
    // Emptied first, since AddClick calls this with the rows already there.
    ui->Datumi->setRowCount(0);
    for (auto it = r.closedDates.begin(); it != r.closedDates.end(); ++it) {
        const int row = ui->Datumi->rowCount();
        ui->Datumi->insertRow(row);
        auto* date = new QTableWidgetItem(it.key().toString(QStringLiteral("dd.MM.yyyy.")));
        // Typed reads the date from here and not from the displayed text. The cell is made
        // read-only below so that the two cannot come to differ, while the reason beside it can
        // still be edited.
        date->setData(Qt::UserRole, it.key());
        date->setFlags(date->flags() & ~Qt::ItemIsEditable);
        ui->Datumi->setItem(row, 0, date);
        ui->Datumi->setItem(row, 1, new QTableWidgetItem(it.value()));
    }
    ui->NoviDatum->setDate(ui::Today());
}

// Reads everything again at each opening, so edits cancelled the last time do not come back.
bool TPravila::Edit() {
    show(desk::Rules::Read(*connection_));
    // The library's name and address, for its letters and slips.
    const desk::Library library = desk::Library::Read(connection_->Handle());
    ui->NazivBiblioteke->setText(library.name);
    ui->AdresaBiblioteke->setText(library.address);
    ui->Rok->setFocus();
    return exec() == QDialog::Accepted;
}

desk::Rules TPravila::Typed() const {
    desk::Rules r;
    r.loanDays = ui->Rok->value();
    r.loanLimit = ui->Granica->value();
    r.renewalLimit = ui->Produzenja->value();
    r.membershipMonths = ui->Clanarina->value();
    // Drops whatever weekdays a new Rules starts with, so that an unticked box really means an
    // open day.
    r.closedWeekdays.clear();
    for (int d = 1; d <= 7; ++d)
        if (day(*ui, d)->isChecked()) r.closedWeekdays.insert(d);
    r.endedMembershipRefuses = ui->IsteklaOdbija->isChecked();
    r.limitRefuses = ui->GranicaOdbija->isChecked();
    r.overdueNotRenewed = ui->ZakasneleNe->isChecked();
    for (int row = 0; row < ui->Datumi->rowCount(); ++row) {
        const QTableWidgetItem* reason = ui->Datumi->item(row, 1);
        r.closedDates.insert(ui->Datumi->item(row, 0)->data(Qt::UserRole).toDate(), reason ? reason->text().trimmed() : QString());
    }
    return r;
}

// Goes through a whole Rules and back, so numbers and reasons typed but not yet saved survive the
// rebuilding of the table. show also puts the new date's field back to today.
void TPravila::AddClick() {
    desk::Rules r = Typed();
    r.closedDates.insert(ui->NoviDatum->date(), ui->NoviOpis->text().trimmed());
    // The list as it stands with the new date in its place; the numbers as typed.
    show(r);
    ui->NoviOpis->clear();
}

void TPravila::RemoveClick() {
    // The current row is -1 when there is none, and then nothing is removed.
    const int row = ui->Datumi->currentRow();
    if (row >= 0) ui->Datumi->removeRow(row);
}

// accept comes last: when either write throws, it is skipped and the form stays open with what was
// typed.
void TPravila::SaveClick() {
    ui::Guarded([&] {
        Typed().Write(*connection_);
        desk::Library{ui->NazivBiblioteke->text().trimmed(), ui->AdresaBiblioteke->text().trimmed()}.Write(connection_->Handle());
        accept();
    });
}
