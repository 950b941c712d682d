#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

namespace Ui {
class TForm1;
}
namespace db {
class Connection;
}
class TForm2;
class TPult;

// The main window: names the program's one database connection and opens the loan
// browser. Its menu is for show only; no item does anything.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The connection is the program's (see CreateForms); it outlives the window.
    explicit TForm1(db::Connection* connection, QWidget* parent = nullptr);
    ~TForm1() override;

    // The browser Button1 shows; none until set.
    void SetBrowser(TForm2* browser) { browser_ = browser; }
    // The desk window Button2 opens; none until set.
    void SetDesk(TPult* desk) { desk_ = desk; }
    // Asked by Button1 to set the browser when none is set yet: the hidden windows are
    // made after this one is first drawn, and a click that comes sooner waits for them.
    void SetBrowserMaker(std::function<void()> make) { makeBrowser_ = std::move(make); }

    // The program's one database connection; every table names it. Not connected
    // until the first table opens.
    db::Connection* const ADOConnection1;

public slots:
    // Shows the loan browser modally; returns when it is closed.
    void Button1Click();
    // Opens the desk window "Pult" modally (after the upgrade its data may need).
    void Button2Click();

private:
    std::unique_ptr<Ui::TForm1> ui;
    TForm2* browser_ = nullptr;
    TPult* desk_ = nullptr;
    std::function<void()> makeBrowser_;
};
