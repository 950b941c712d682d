#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}
namespace db {
class Connection;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The program's one database connection; every table names it.
    db::Connection* ADOConnection1 = nullptr;

private:
    std::unique_ptr<Ui::TForm1> ui;
};

extern TForm1* Form1;
