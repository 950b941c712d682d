#include "shell/Forms.h"

#include "browser/Unit2.h"
#include "database/Connection.h"
#include "desk/Pult.h"
#include "editor/Unit3.h"
#include "shell/Unit1.h"

#include <memory>

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TPult* FormPult = nullptr;

namespace {

// Kept in the order and spelling the desk's installations have always used; the
// data layer reads "Provider" and "Data Source" and keeps the rest as written (the file
// is always opened shared, whatever "Mode" says).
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

// Held here rather than by a window: the tables of all three windows name it, so it
// must outlive every one of them whatever order they go in.
std::unique_ptr<db::Connection> connection;

std::unique_ptr<db::Connection> MakeConnection() {
    auto c = std::make_unique<db::Connection>();
    c->setObjectName(QStringLiteral("ADOConnection1"));
    c->SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    c->SetLoginPrompt(false);
    c->SetKeepConnection(true);
    c->SetConnectionString(QString::fromLatin1(kConnectionString));
    return c;
}

}  // namespace

void CreateForms() {
    CreateMainForm();
    CreateHiddenForms();
}

void CreateMainForm() {
    connection = MakeConnection();
    Form1 = new TForm1(connection.get());
}

void CreateHiddenForms() {
    if (Form2) return;
    auto browser = std::make_unique<TForm2>(connection.get(), Form1);
    auto editor = std::make_unique<TForm3>(browser->dsReversi, connection.get(), Form1);
    auto desk = std::make_unique<TPult>(connection.get(), Form1);
    Form2 = browser.release();
    Form3 = editor.release();
    FormPult = desk.release();
    Form1->SetBrowser(Form2);
    Form1->SetDesk(FormPult);
    Form2->SetEditor(Form3);
}

void DestroyForms() {
    delete FormPult;
    FormPult = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    connection.reset();
}
