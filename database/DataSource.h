#pragma once
// A data source binds one dataset to data-aware controls and to linked datasets.
// Each of those holds a DataLink on the data source and is told, by plain calls,
// what happens to the dataset. Automatic editing is on by default: a control whose
// value the user changes calls Edit() on its link, which puts a browsing dataset
// into Edit (or Insert, when it has no rows) before the value is set.
//
// Event order of one operation: the dataset changes first, then every link is told,
// in the order the links were bound. UpdateData and CheckBrowseMode come before the
// change: their exceptions stop the operation that asked (a Post, a move) with nothing
// changed.
//
// A link may throw from the other notices too (a linked dataset whose pending record
// cannot be stored when its master changes). Which rule applies depends on whether the
// change can be taken back:
// - A value given to a field, or a move to another record, is taken back: the dataset
//   is left as it was before the operation (the value, Modified, the state, its linked
//   datasets' rows and pending records, what every bound control shows). The links told
//   before the one that failed hear of the way back; those after it never heard of the
//   change. Then the failure goes on to the caller.
// - Anything else (open, close, a record stored, a record dropped or deleted) has
//   happened: every link is still told, each once, and the first failure is rethrown
//   after the last.
// A link that unbinds or is destroyed while an earlier one is told is not told.

#include "database/Dataset.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace db {

class DataLink;

class DataSource : public QObject {
public:
    explicit DataSource(QObject* owner = nullptr);
    ~DataSource() override;

    void SetDataSet(TableDataset* dataset);
    TableDataset* DataSet() const { return dataset_; }
    void SetAutoEdit(bool on) { autoEdit_ = on; }
    bool AutoEdit() const { return autoEdit_; }
    DataSetState State() const;

    // Automatic editing: browse -> Edit (Insert when empty). Throws when the dataset is
    // closed or AutoEdit is off and it is browsing.
    void Edit();

    const std::vector<DataLink*>& Links() const { return links_; }

    // Whether what the links hear now is the dataset's rows going away with their
    // pending records: the dataset closes or follows a master that does, or this source
    // goes away or binds another dataset. A linked dataset then drops its pending record
    // instead of storing it, and tells its own links the same way, so the whole chain
    // below drops; another chain is not concerned.
    bool Dropping() const;

    // Tells the links of the sources (a dataset's own list of its sources, live), each
    // once, in the order they were bound. A source that leaves the list, or a link that
    // leaves its source or goes away, while an earlier one is told, is not told.
    template <class F>
    static void Notify(const std::vector<DataSource*>& sources, F&& tell);
    // Whether the link is still bound to one of the sources.
    static bool Reaches(const std::vector<DataSource*>& sources, const DataLink* link);

private:
    friend class DataLink;
    friend class TableDataset;
    void AddLink(DataLink* link);
    void RemoveLink(DataLink* link);
    // Takes this source off its dataset's list of sources.
    void LeaveDataSet();
    template <class F>
    void tellEach(F&& tell);

    TableDataset* dataset_ = nullptr;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
    int dropping_ = 0;
};

template <class F>
void DataSource::Notify(const std::vector<DataSource*>& sources, F&& tell) {
    // Copies, checked against the live lists before each call: a link may unbind, or
    // destroy another link or data source, while it is told.
    const auto bound = [&sources](const DataSource* ds) { return std::find(sources.begin(), sources.end(), ds) != sources.end(); };
    const std::vector<DataSource*> srcs = sources;
    for (DataSource* ds : srcs) {
        if (!bound(ds)) continue;
        const std::vector<DataLink*> links = ds->links_;
        for (DataLink* link : links) {
            if (!bound(ds)) break;
            if (std::find(ds->links_.begin(), ds->links_.end(), link) != ds->links_.end()) tell(link);
        }
    }
}

class DataLink {
public:
    DataLink() = default;
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    virtual ~DataLink();

    void SetDataSource(DataSource* source);
    DataSource* GetDataSource() const { return source_; }
    TableDataset* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
    bool Active() const { return DataSet() && DataSet()->Active(); }
    // Automatic editing through the data source; false when the dataset cannot edit.
    bool Edit();

    // Automatic editing for text typed into the control. The first change of the text
    // edits as above and marks the text typed; while the dataset enters Edit (or Insert
    // with a new record), Entering() holds, and the control keeps what was typed rather
    // than showing the record's values sent meanwhile. False, and nothing typed, when
    // the dataset cannot edit.
    bool EditTyped();
    // Typed text the control has not put into the field yet.
    bool Typed() const { return typed_; }
    void SetTyped(bool on) { typed_ = on; }
    bool Entering() const { return entering_; }

    // Notifications. RowsInserted/RowsRemoved are sent after the rows changed, with the
    // visible-row positions concerned; DataSetChanged means the visible rows were
    // re-selected or re-read as a whole.
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void RecordMoved() {}
    // A value of the current record changed; nullptr: the whole record (stored, dropped).
    virtual void RecordChanged(Field* /*field*/) {}
    virtual void StateChanged() {}
    virtual void RowsInserted(int /*first*/, int /*count*/) {}
    virtual void RowsRemoved(int /*first*/, int /*count*/) {}
    // Values of visible rows changed elsewhere (another connection's store); the
    // current record hears RecordChanged instead.
    virtual void RowsChanged(int /*first*/, int /*count*/) {}
    // The dataset is about to store or leave its record: put pending text into fields.
    virtual void UpdateData() {}
    // The dataset is about to leave its current record: a linked dataset leaves its own.
    virtual void CheckBrowseMode() {}
    // The data source is going away or binds another dataset.
    virtual void DataSourceChanged() {}

    // The fields of the dataset this link shows or reads. A dataset that lacks one
    // does not open ("Field 'X' not found"), and binding to an open one fails the
    // same way: a missing field would show nothing and be stored unseen.
    virtual QStringList FieldNames() const { return {}; }
    // Throws when the link's dataset is open and lacks one of the names.
    void CheckFields(const QStringList& names) const;

private:
    friend class DataSource;
    DataSource* source_ = nullptr;
    bool typed_ = false;
    bool entering_ = false;
};

// A link to one field of the data source's dataset, for single-field controls.
class FieldDataLink : public DataLink {
public:
    void SetFieldName(const QString& name);
    QString FieldName() const { return fieldName_; }
    // The bound field while the dataset is open and has it; nullptr otherwise.
    Field* GetField() const;
    // Whether the control may change the value now (open, field present, not read-only).
    bool CanModify() const;

    // Called by FieldDataLink's own handling; controls override these.
    virtual void FieldActiveChanged() {}   // open/close or field appeared/disappeared
    virtual void FieldDataChanged() {}     // the value to show changed
    virtual void FieldStateChanged() {}    // dataset state changed
    virtual void FieldUpdateData() {}      // put the control's pending text into the field

    QStringList FieldNames() const override;
    void ActiveChanged() override { FieldActiveChanged(); FieldDataChanged(); }
    void DataSetChanged() override { FieldDataChanged(); }
    void RecordMoved() override { FieldDataChanged(); }
    void RecordChanged(Field* field) override;
    void StateChanged() override { FieldStateChanged(); }
    void UpdateData() override { FieldUpdateData(); }

private:
    QString fieldName_;
};

}  // namespace db
