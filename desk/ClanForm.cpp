/*
 * Shows one member in a modal dialog and stores what was typed. Edit fills the fields, runs the
 * dialog and returns saved_; SaveClick reads the fields back through Typed and hands them to
 * Circulation, closing the dialog only once that succeeds. id_ carries the member's id from Edit
 * to Typed, so Edit has to run first for changes to reach an existing member.
 */
#include "desk/ClanForm.h"

#include "controls/Clock.h"
#include "controls/Messages.h"
#include "ui_ClanForm.h"

#include <QKeyEvent>
#include <QPushButton>

TClanForm::TClanForm(desk::Circulation& circulation, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TClanForm>()), circulation_(circulation) {
    ui->setupUi(this);
    ui->Dugmad->button(QDialogButtonBox::Save)->setText(tr("&Sačuvaj"));
    ui->Dugmad->button(QDialogButtonBox::Cancel)->setText(tr("&Odustani"));
    connect(ui->Dugmad, &QDialogButtonBox::accepted, this, &TClanForm::SaveClick);
    connect(ui->Dugmad, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->BezClanarine, &QCheckBox::toggled, ui->ClanDo, &QWidget::setDisabled);
    // A scanner ends the card with Enter: on to the next field, not the form stored.
    ui->Karta->installEventFilter(this);
}

bool TClanForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Karta && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true eats the key, so the dialog does not get it and cannot press its
            // default button.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Defined here, where Ui::TClanForm is complete, as the unique_ptr's deleter needs.
TClanForm::~TClanForm() = default;

qint64 TClanForm::Edit(const desk::Member& m) {
    id_ = m.id;
    // Cleared on each call, so a cancelled edit returns 0 even after an earlier save on this form.
    saved_ = 0;
    setWindowTitle(m.id == 0 ? tr("Novi član") : tr("Član: %1").arg(m.FullName()));
    ui->Ime->setText(m.name);
    ui->Prezime->setText(m.surname);
    ui->Adresa->setText(m.address);
    ui->Telefon->setText(m.phone);
    ui->Email->setText(m.email);
    ui->Karta->setText(m.card);
    ui->BezClanarine->setChecked(!m.membershipEnd.isValid());
    // Without a recorded end the date starts at today; Typed leaves it out while the box is
    // ticked.
    ui->ClanDo->setDate(m.membershipEnd.isValid() ? m.membershipEnd : ui::Today());
    ui->Blokiran->setChecked(m.blocked);
    ui->Napomena->setText(m.note);
    exec();
    return saved_;
}

void TClanForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui->Ime->setFocus();
}

desk::Member TClanForm::Typed() const {
    desk::Member m;
    m.id = id_;
    m.name = ui->Ime->text().trimmed();
    m.surname = ui->Prezime->text().trimmed();
    m.address = ui->Adresa->text().trimmed();
    m.phone = ui->Telefon->text().trimmed();
    m.email = ui->Email->text().trimmed();
    m.card = ui->Karta->text().trimmed();
    if (!ui->BezClanarine->isChecked()) m.membershipEnd = ui->ClanDo->date();
    m.blocked = ui->Blokiran->isChecked();
    m.note = ui->Napomena->text().trimmed();
    return m;
}

void TClanForm::SaveClick() {
    ui::Guarded([&] {
        const desk::Member m = Typed();
        if (m.name.isEmpty() && m.surname.isEmpty()) {
            ui::ShowMessage(tr("Upišite ime ili prezime člana."));
            ui->Ime->setFocus();
            return;
        }
        // A refusal throws past accept(), so the form stays open and saved_ is still 0.
        saved_ = circulation_.SaveMember(m);
        accept();
    });
}
