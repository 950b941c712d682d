#pragma once
// The desk's member form: a new member or changes to the open one, with the desk's own
// fields (card, membership end, block and its note, phone, e-mail). Stores on "Sačuvaj";
// a refusal (a card another member has) is shown and the form stays open as typed.

#include "desk/Circulation.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TClanForm;
}

class TClanForm : public QDialog {
    Q_OBJECT
public:
    TClanForm(desk::Circulation& circulation, QWidget* parent = nullptr);
    ~TClanForm() override;

    // Shows the member (id 0: a new one) and waits; the stored member's id on success,
    // 0 when given up.
    qint64 Edit(const desk::Member& member);
    // The member as the fields have it.
    desk::Member Typed() const;

public slots:
    void SaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TClanForm> ui;
    desk::Circulation& circulation_;
    qint64 id_ = 0;
    qint64 saved_ = 0;
};
