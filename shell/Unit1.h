#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}
namespace db {
class Connection;
}

// The main window: owns the program's one database connection and opens the loan
// browser. Its menu is for show only; no item does anything.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The program's one database connection; every table names it. Not connected
    // until the first table opens.
    db::Connection* ADOConnection1 = nullptr;

public slots:
    // Shows the loan browser modally; returns when it is closed.
    void Button1Click();

private:
    std::unique_ptr<Ui::TForm1> ui;
};

extern TForm1* Form1;
