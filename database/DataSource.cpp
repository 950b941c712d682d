/*
 * Ties data sources to datasets and links, and passes notices from a dataset's side to the links.
 * Each binding is held as plain pointers at both ends, so binding and unbinding update both: the
 * dataset's list with dataset_, and links_ with source_. Requests to edit run the other way, from
 * a link through its source to the dataset.
 */
#include "database/DataSource.h"

#include "database/DatasetImpl.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace db {

// --- DataSource

DataSource::DataSource(QObject* owner) : QObject(owner) {}

DataSource::~DataSource() {
    LeaveDataSet();
    ++dropping_;  // for good: the source goes
    // One at a time off the live list: a link that goes away while an earlier one is
    // told has left the list and is not reached.
    while (!links_.empty()) {
        DataLink* link = links_.front();
        links_.erase(links_.begin());
        // Cleared before the link is told, so a link destroyed by the notice does not call back
        // into this source, and one that binds elsewhere is not overwritten afterwards.
        link->source_ = nullptr;
        try {
            link->DataSourceChanged();
        } catch (const std::exception&) {
            // A destructor must not throw; what was pending is dropped anyway.
        }
    }
}

void DataSource::LeaveDataSet() {
    if (!dataset_) return;
    dataset_->d_->RemoveSource(this);
    dataset_ = nullptr;
}

void DataSource::SetDataSet(TableDataset* dataset) {
    if (dataset == dataset_) return;
    LeaveDataSet();
    dataset_ = dataset;
    if (dataset_) dataset_->d_->AddSource(this);
    // Covers both rounds, so linked datasets asking Dropping() meanwhile drop their pending
    // records. The count returns to its former value even when a link throws.
    const QScopedValueRollback<int> dropping(dropping_, dropping_ + 1);
    tellEach([](DataLink* link) { link->DataSourceChanged(); });
    tellEach([](DataLink* link) { link->ActiveChanged(); });
}

template <class F>
void DataSource::tellEach(F&& tell) {
    // A copy, checked against the live list before each call: a link may go away, or
    // unbind, while an earlier one is told.
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) tell(link);
}

bool DataSource::Dropping() const { return dropping_ > 0 || (dataset_ && dataset_->Dropping()); }

bool DataSource::Reaches(const std::vector<DataSource*>& sources, const DataLink* link) {
    for (const DataSource* ds : sources)
        if (std::find(ds->links_.begin(), ds->links_.end(), link) != ds->links_.end()) return true;
    return false;
}

DataSetState DataSource::State() const { return dataset_ ? dataset_->State() : DataSetState::Inactive; }

void DataSource::Edit() {
    if (!dataset_ || !dataset_->Active()) throw Error(QString::fromLatin1(kClosedDatasetMessage));
    // A dataset already in Edit or Insert returns here, before AutoEdit is looked at: the setting
    // only bars starting an edit, not going on with one.
    if (dataset_->State() != DataSetState::Browse) return;
    if (!autoEdit_) throw Error(QString::fromLatin1(kNotEditingMessage));
    dataset_->Edit();
}

void DataSource::AddLink(DataLink* link) { links_.push_back(link); }

void DataSource::RemoveLink(DataLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

// --- DataLink

DataLink::~DataLink() {
    if (source_) source_->RemoveLink(this);
}

namespace {
// FieldByName is called for its exception alone. A closed dataset has no fields to compare with,
// so the names pass.
void checkFields(const TableDataset* ds, const QStringList& names) {
    if (!ds || !ds->Active()) return;
    for (const QString& name : names) ds->FieldByName(name);
}
}  // namespace

void DataLink::SetDataSource(DataSource* source) {
    if (source == source_) return;
    // Checked before the old source is let go: a missing field throws with the link still bound as
    // it was.
    if (source) checkFields(source->DataSet(), FieldNames());
    if (source_) source_->RemoveLink(this);
    source_ = source;
    if (source_) source_->AddLink(this);
    ActiveChanged();
}

void DataLink::CheckFields(const QStringList& names) const { checkFields(DataSet(), names); }

// Answers false where DataSource::Edit would throw, for a closed dataset or automatic editing
// turned off. An exception from the dataset's own Edit still reaches the caller.
bool DataLink::Edit() {
    TableDataset* ds = DataSet();
    if (!ds || !ds->Active()) return false;
    if (ds->State() == DataSetState::Browse) {
        if (!source_->AutoEdit()) return false;
        source_->Edit();
    }
    return ds->Pending();
}

bool DataLink::EditTyped() {
    if (typed_) return true;
    {
        // The inner block ends Entering() before the result is returned. If Edit throws, the flag
        // is restored too and typed_ stays false, so the next keystroke tries again.
        const QScopedValueRollback<bool> keepTyped(entering_, true);
        typed_ = Edit();
    }
    return typed_;
}

// --- FieldDataLink

void FieldDataLink::SetFieldName(const QString& name) {
    if (name == fieldName_) return;
    if (!name.isEmpty()) CheckFields({name});
    fieldName_ = name;
    ActiveChanged();
}

Field* FieldDataLink::GetField() const {
    TableDataset* ds = DataSet();
    if (!ds || !ds->Active() || fieldName_.isEmpty()) return nullptr;
    return ds->FindField(fieldName_);
}

QStringList FieldDataLink::FieldNames() const { return fieldName_.isEmpty() ? QStringList() : QStringList{fieldName_}; }

bool FieldDataLink::CanModify() const {
    if (!GetField()) return false;
    // A field was found, so dataset and source are both set here. A record already pending can be
    // changed even with AutoEdit off.
    return DataSet()->Pending() || GetDataSource()->AutoEdit();
}

void FieldDataLink::RecordChanged(Field* field) {
    // A null field stands for the whole record, so the control is refreshed; a notice about
    // another field is ignored.
    if (!field || field == GetField()) FieldDataChanged();
}

}  // namespace db
