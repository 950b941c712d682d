#include "shell/Unit1.h"

#include "browser/Unit2.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

namespace {

// Kept in the order and spelling the desk's installations have always used; the
// data layer reads "Data Source" and "Mode" and keeps the rest as written.
const char kConnectionString[] =
    "Provider=Microsoft.Jet.OLEDB.4.0;"
    "Password=\"\";"
    "User ID=Admin;"
    "Data Source=Projekat.mdb;"
    "Mode=Share Deny None;"
    "Extended Properties=\"\";"
    "Jet OLEDB:System database=\"\";"
    "Jet OLEDB:Registry Path=\"\";"
    "Jet OLEDB:Database Password=\"\";"
    "Jet OLEDB:Engine Type=5;"
    "Jet OLEDB:Database Locking Mode=1;"
    "Jet OLEDB:Global Partial Bulk Ops=2;"
    "Jet OLEDB:Global Bulk Transactions=1;"
    "Jet OLEDB:New Database Password=\"\";"
    "Jet OLEDB:Create System Database=False;"
    "Jet OLEDB:Encrypt Database=False;"
    "Jet OLEDB:Don't Copy Locale on Compact=False;"
    "Jet OLEDB:Compact Without Replica Repair=False;"
    "Jet OLEDB:SFP=False";

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    // The .ui geometry is the client area; the window's outer corner goes here.
    move(556, 206);

    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    ADOConnection1->SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    ADOConnection1->SetLoginPrompt(false);
    ADOConnection1->SetKeepConnection(true);
    ADOConnection1->SetConnectionString(QString::fromLatin1(kConnectionString));

    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click() {
    ui::Guarded([&] { Form2->exec(); });
}
