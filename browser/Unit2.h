#pragma once
// The loan browser: loans, the current loan's member, its items and the current
// item's title in four linked grids; opening and closing the database and starting
// a new loan. Closing the window only hides it; its tables stay as they are.

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}
namespace db {
class Connection;
class DataSource;
class TableDataset;
}
class TForm3;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Every table names the connection, which must outlive the window.
    explicit TForm2(db::Connection* connection, QWidget* parent = nullptr);
    ~TForm2() override;

    // The editor "Novi revers" and a double-click on a loan show; none until set.
    // It works on dsReversi, so it is made after this window.
    void SetEditor(TForm3* editor) { editor_ = editor; }

    db::TableDataset* tblReversi = nullptr;
    db::TableDataset* tblClanovi = nullptr;
    db::TableDataset* tblStavkeReversa = nullptr;
    db::TableDataset* tblNaslovi = nullptr;
    db::DataSource* dsReversi = nullptr;
    db::DataSource* dsClanovi = nullptr;
    db::DataSource* dsStavkeReversa = nullptr;
    db::DataSource* dsNaslovi = nullptr;

public slots:
    void Button1Click();     // "Otvori Bazu": masters before the tables linked to them
    void Button2Click();     // "Zatvori Bazu": same order
    void Button3Click();     // "Novi revers": a new loan, then the editor on it
    void DBGrid1DblClick();  // the editor on the current loan

protected:
    // Esc belongs to the grids (it drops a record's changes): it never closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TForm2> ui;
    TForm3* editor_ = nullptr;
};
