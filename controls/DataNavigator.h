#pragma once
// A bar of ten buttons that move through and change a data source's dataset: first,
// prior, next, last, insert, delete, edit, post, cancel, refresh. Each button is
// enabled only while it can act, following the dataset's state and position. Delete
// asks "Delete record?" first. Refresh reads again the dataset and the tables linked
// to it that its owner made. The buttons take no focus, so pressing one does not
// take the focus from the grid being worked in.

#include "database/DataSource.h"

#include <QWidget>

#include <array>
#include <memory>

class QToolButton;

class DataNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    static constexpr int kButtons = nbRefresh + 1;

    explicit DataNavigator(QWidget* parent = nullptr);
    ~DataNavigator() override;

    void SetDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    // The button's object name is its action's English name ("First" ... "Refresh").
    QToolButton* ButtonAt(Button button) const { return buttons_[button]; }

private:
    class Link;
    void UpdateButtons();
    void Clicked(Button button);

    std::unique_ptr<Link> link_;
    std::array<QToolButton*, kButtons> buttons_{};
};
