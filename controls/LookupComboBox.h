#pragma once
// A drop-down that chooses a key for a field of a data source from the records of a
// list source.
//
// The box shows the first list field of the list record whose key field equals the data
// field (blank when none matches). Dropped down, it lists the list records in one column
// per list field. Choosing a record writes its key into the data field, after automatic
// editing. Keyboard: Up and Down choose the previous or next record without opening the
// list, Alt+Down or F4 opens it, Enter in the open list chooses, Esc closes it unchosen;
// a letter typed chooses the next record whose first list field starts with it (in the
// open list: moves the highlight there).
//
// The records come from the list source's dataset, or from a list set with SetList
// that may hold only part of them (a KeyedListModel over a long table).
// The wheel over the closed box chooses nothing (the open list still scrolls).

#include "controls/FieldBound.h"
#include "controls/LookupList.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>

class QTableView;

class LookupComboBox : public QComboBox, public FieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QString KeyField READ KeyField WRITE SetKeyField)
    Q_PROPERTY(QString ListField READ ListField WRITE SetListField)
public:
    explicit LookupComboBox(QWidget* parent = nullptr);
    ~LookupComboBox() override;

    void SetListSource(db::DataSource* source);
    db::DataSource* ListSource() const;
    void SetKeyField(const QString& name);
    QString KeyField() const;
    // Field names separated by ";"; the first is shown in the box.
    void SetListField(const QString& names);
    QString ListField() const;
    // Lists these records in place of the list source's (null: the list source's again).
    // Not owned; it must outlive the box or be unset first.
    void SetList(LookupList* list);

    QTableView* ListView() const { return view_; }
    void showPopup() override;
    void hidePopup() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ListLink;
    class Model;
    void Sync();
    void UpdateState();
    void Choose(int row);
    void ChooseKey(const QVariant& key);
    QVariant typedKey(const QString& text, int fromRow);

    std::unique_ptr<ListLink> list_;
    QTableView* view_;
    Model* model_;
    LookupList* shown_;  // model_, or the list set
    bool syncing_ = false;
    QString typed_;  // the letters typed in quick succession
    QElapsedTimer typedTimer_;
    QString keyField_;
};
