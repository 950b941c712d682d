/*
 * Asks for a new due date in a dialog that can be used again: Ask() refills the fields on each
 * call, runs the dialog and returns the date, leaving the caller to store it.
 */
#include "desk/RokDialog.h"

#include "controls/Clock.h"
#include "ui_RokDialog.h"

#include <QPushButton>

TRok::TRok(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TRok>()) {
    ui->setupUi(this);
    ui->Dugmad->button(QDialogButtonBox::Save)->setText(tr("&Sačuvaj"));
    ui->Dugmad->button(QDialogButtonBox::Cancel)->setText(tr("&Odustani"));
    connect(ui->Dugmad, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Dugmad, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TRok::~TRok() = default;

QDate TRok::Ask(const QString& title, const QDate& due) {
    ui->Knjiga->setText(tr("Rok za „%1“:").arg(title));
    ui->NoviRok->setMinimumDate(ui::Today());
    // An overdue or missing date starts at today, the earliest the field accepts.
    ui->NoviRok->setDate(due.isValid() && due >= ui::Today() ? due : ui::Today());
    ui->NoviRok->setFocus();
    return exec() == QDialog::Accepted ? ui->NoviRok->date() : QDate();
}
