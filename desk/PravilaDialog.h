#pragma once
// "Pravila": the library's lending rules and closed dates, stored for every desk.
// A refusal (a rule that cannot hold, the database's failure) is shown and the dialog
// stays open as edited.

#include "desk/Rules.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TPravila;
}
namespace db {
class Connection;
}

class TPravila : public QDialog {
    Q_OBJECT
public:
    explicit TPravila(db::Connection* connection, QWidget* parent = nullptr);
    ~TPravila() override;

    // Shows the stored rules; true when changed ones were stored.
    bool Edit();
    desk::Rules Typed() const;

public slots:
    void SaveClick();
    void AddClick();
    void RemoveClick();

private:
    void show(const desk::Rules& rules);
    std::unique_ptr<Ui::TPravila> ui;
    db::Connection* connection_;
};
