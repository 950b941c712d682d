#include "editor/Unit3.h"

#include "controls/KeyedListModel.h"
#include "controls/LookupComboBox.h"
#include "controls/Messages.h"
#include "controls/Placement.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "database/MemberList.h"
#include "ui_Unit3.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

TForm3::TForm3(db::DataSource* loans, db::Connection* connection, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm3>()), loans_(loans), connection_(connection) {
    ui->setupUi(this);
    // The captions size themselves to their text at their designed place, so a font a
    // little wider than the designed one does not clip them.
    for (QLabel* label : {ui->Label1, ui->Label2}) label->resize(label->sizeHint().expandedTo(label->size()));
    move(881, 141);
    ui::KeepOnScreen(this);

    // Made after the controls, so that the controls bound to it go first. The members'
    // searchable list, as the desk's member search is.
    clanovi = new KeyedListModel(std::make_unique<db::MemberList>(), this);
    clanovi->setObjectName(QStringLiteral("tblClanovi"));

    ui->DBText1->SetDataSource(loans_);
    ui->DBLookupComboBox1->SetDataSource(loans_);
    ui->DBLookupComboBox1->SetList(clanovi);
    ui->Datum->SetDataSource(loans_);

    // Qt keeps an auto-default button as the window's default once it had the focus,
    // so that Enter anywhere would press it. This window has no default button: a
    // button is default only while it has the focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != this || qobject_cast<QPushButton*>(now)) return;
        for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(false);
    });

    connect(ui->Button1, &QPushButton::clicked, this, [this] { ui::Guarded([&] { Button1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { ui::Guarded([&] { CloseModal(mrOk); }); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        // The button's modal result is set before its click handler runs.
        setResult(mrCancel);
        ui::Guarded([&] { BitBtn1Click(); });
        ui::Guarded([&] { CloseModal(mrCancel); });
    });
}

// Destroying the controls moves the focus; the window must not hear of it by then.
TForm3::~TForm3() { disconnect(focusWatch_); }

void TForm3::FormShow() {
    if (clanovi->Active()) return;
    const LookupComboBox* lookup = ui->DBLookupComboBox1;
    clanovi->Open(connection_, QStringLiteral("Clan"), lookup->KeyField(), lookup->ListField().split(QLatin1Char(';')));
}

void TForm3::FormClose() { clanovi->Close(); }

void TForm3::BitBtn1Click() { loans_->DataSet()->Cancel(); }

void TForm3::Button1Click() {
    // Taken into the loan as if typed, so that Ok stores it.
    const QDate date(ui->Kalendar->Year(), ui->Kalendar->Month(), ui->Kalendar->Day());
    ui->Datum->EnterText(db::text::FormatDate(date));
}

QString TForm3::StoreFailedText(const QString& reason) {
    return StoreFailedText() + QStringLiteral(" Poruka sistema: ") + reason;
}

QString TForm3::StoreFailedText() { return QStringLiteral("Greska prilikom slanja zapisa u bazu podataka."); }

void TForm3::FormCloseQuery(bool& CanClose) {
    if (result() != mrOk) return;
    db::TableDataset* loan = loans_->DataSet();
    try {
        // Text still in the date box counts as a change. (A closed table is not modified.)
        if (loan->Active()) loan->UpdateRecord();
        if (!loan->Modified()) return;
        loan->Post();
    } catch (const std::exception& e) {
        CanClose = false;
        ui::ShowMessage(StoreFailedText(QString::fromUtf8(e.what())));
    } catch (...) {
        CanClose = false;
        ui::ShowMessage(StoreFailedText());
    }
}

bool TForm3::CloseModal(int modalResult) {
    setResult(modalResult);
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        setResult(mrNone);
        return false;
    }
    ui::Guarded([&] { FormClose(); });
    QDialog::done(modalResult);
    return true;
}

void TForm3::done(int result) {
    ui::Guarded([&] { CloseModal(result); });
}

// Closing as by the close box. Esc never gets here: keyPressEvent keeps it.
void TForm3::reject() {
    ui::Guarded([&] { CloseModal(mrCancel); });
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every showing starts on the first control by tab order.
    ui->BitBtn1->setFocus(Qt::TabFocusReason);
    // Shown over the editor once it is up: a box's loop inside the show would run
    // what is queued for a window not yet there.
    ui::Guarded([&] { FormShow(); }, ui::Report::Later);
}

void TForm3::closeEvent(QCloseEvent* event) {
    ui::Guarded([&] {
        if (!isVisible() || CloseModal(mrCancel))
            event->accept();
        else
            event->ignore();
    }, ui::Report::Later);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    ui::Guarded([&] {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            // A focused button handles Enter itself; from anywhere else it does nothing.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
        }
    }, ui::Report::Later);
}
