#include "shell/Unit1.h"

#include "database/Connection.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
}

TForm1::~TForm1() = default;
