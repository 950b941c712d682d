#pragma once
// A drop-down that chooses a key for a field of a data source from the records of a
// list source.
//
// The box shows the first list field of the list record whose key field equals the data
// field (blank when none matches). Dropped down, it lists the list records in one column
// per list field. Choosing a record writes its key into the data field, after automatic
// editing. Keyboard: Up and Down choose the previous or next record without opening the
// list, Alt+Down or F4 opens it, Enter in the open list chooses, Esc closes it unchosen.
// The wheel over the closed box chooses nothing (the open list still scrolls).

#include "controls/FieldBound.h"

#include <QComboBox>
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

    QTableView* ListView() const { return view_; }
    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    class ListLink;
    class Model;
    void Sync();
    void UpdateState();
    void Choose(int row);

    std::unique_ptr<ListLink> list_;
    Model* model_;
    QTableView* view_;
    QString keyField_;
};
