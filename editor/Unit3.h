#pragma once
// The loan editor: a modal window over the browser's current loan (its loans data
// source), with its own member list for the member drop-down, read as it is shown.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TForm3;
}
namespace db {
class Connection;
class DataSource;
}
class KeyedListModel;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // Modal results of the buttons and the close box.
    static constexpr int mrNone = 0;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Edits the current record of loans; its member list names the connection. Both
    // must outlive the window.
    TForm3(db::DataSource* loans, db::Connection* connection, QWidget* parent = nullptr);
    ~TForm3() override;

    // The close check's message when the loan cannot be stored: the reason the failure
    // gave follows; with no reason to give, none is named.
    static QString StoreFailedText(const QString& reason);
    static QString StoreFailedText();

    // The editor's own member list over "Clan", reopened at every showing: it reads
    // the members the drop-down shows as it shows them, not the whole table.
    KeyedListModel* clanovi = nullptr;

    void FormShow();
    void FormClose();
    void FormCloseQuery(bool& CanClose);
    void BitBtn1Click();
    void Button1Click();

    // Every close runs the close check with the modal result set.
    void done(int result) override;
    // As the close box: modal result 2, through the close check. Esc does not close.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Sets the modal result and closes when the close check allows; otherwise resets
    // the result and keeps the window. True when closed.
    bool CloseModal(int modalResult);

    std::unique_ptr<Ui::TForm3> ui;
    db::DataSource* const loans_;
    db::Connection* const connection_;
    QMetaObject::Connection focusWatch_;
};
