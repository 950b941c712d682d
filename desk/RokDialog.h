#pragma once
// The explicit command that changes an item's due date: the date asked for, with the
// title it is for.

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TRok;
}

class TRok : public QDialog {
    Q_OBJECT
public:
    explicit TRok(QWidget* parent = nullptr);
    ~TRok() override;
    // The new date for the title, starting from its due date; invalid when given up.
    QDate Ask(const QString& title, const QDate& due);

private:
    std::unique_ptr<Ui::TRok> ui;
};
