/*
 * Builds the main window from its .ui form and ties its two buttons to the modal loan browser and
 * desk window, making the browser on demand.
 */
#include "shell/Unit1.h"

#include "browser/Unit2.h"
#include "controls/Messages.h"
#include "controls/Placement.h"
#include "desk/Pult.h"
#include "ui_Unit1.h"

TForm1::TForm1(db::Connection* connection, QWidget* parent)
    : QMainWindow(parent), ADOConnection1(connection), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    // The .ui geometry is the client area; the window's outer corner goes here.
    move(556, 206);
    ui::KeepOnScreen(this);

    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

// Defined here because unique_ptr needs the complete Ui::TForm1 to delete it.
TForm1::~TForm1() = default;

void TForm1::Button1Click() {
    ui::Guarded([&] {
        // The maker can fail and leave browser_ null, hence the second test.
        if (!browser_ && makeBrowser_) makeBrowser_();
        if (browser_) browser_->exec();
    });
}

void TForm1::Button2Click() {
    ui::Guarded([&] {
        if (desk_) desk_->Open();
    });
}
