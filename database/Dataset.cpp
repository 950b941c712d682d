/*
 * The public face of a dataset and its fields, which hold no record data themselves: calls go on
 * to the DatasetImpl behind d_. A Field is little more than an index into its dataset, and is
 * tested for being live before the index is used. What is worked out here is small: relative moves
 * become row numbers, Bof and Eof are derived from the position and the count, and a missing field
 * becomes an exception.
 */
#include "database/Dataset.h"

#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/DatasetImpl.h"

namespace db {

// --- Field

// A field of an earlier schema (kept alive for the controls that still hold it) shows
// nothing and takes nothing.
QVariant Field::Value() const { return ds_->d_->IsLive(this) ? ds_->d_->FieldValue(index_) : QVariant(); }
// The test is turned round compared with its neighbours: a field that is no longer live must read
// as null, in step with the empty QVariant that Value gives for it.
bool Field::IsNull() const { return !ds_->d_->IsLive(this) || ds_->d_->FieldIsNull(index_); }
QString Field::Text() const { return ds_->d_->IsLive(this) ? ds_->d_->FieldText(index_) : QString(); }
bool Field::HasInvalidText() const { return ds_->d_->IsLive(this) && ds_->d_->FieldHasInvalidText(index_); }
ValueRef Field::Raw() const { return ds_->d_->IsLive(this) ? ds_->d_->CurrentRef(index_) : ValueRef(); }
// Writing takes its index from LiveIndex instead of testing IsLive, so a field of an earlier
// schema is dealt with there, before SetFieldValue is given an index.
void Field::SetValue(const QVariant& value) { ds_->d_->SetFieldValue(ds_->d_->LiveIndex(this), value); }
void Field::SetText(const QString& text) { ds_->d_->SetFieldText(ds_->d_->LiveIndex(this), text); }

// --- TableDataset

TableDataset::TableDataset(QObject* owner) : QObject(owner), d_(std::make_unique<DatasetImpl>(this)) {}

TableDataset::~TableDataset() {
    // Detach runs while the sources are still listed. After that each source's pointer is cleared,
    // so a source that outlives the dataset finds nothing in LeaveDataSet and does not call
    // RemoveSource on a destroyed object. The loop itself tells no link.
    d_->Detach();
    for (DataSource* ds : d_->TakeSources()) ds->dataset_ = nullptr;
}

void TableDataset::SetConnection(Connection* connection) { d_->SetConnection(connection); }
Connection* TableDataset::GetConnection() const { return d_->GetConnection(); }
void TableDataset::SetTableName(const QString& name) { d_->SetTableName(name); }
QString TableDataset::TableName() const { return d_->TableName(); }
void TableDataset::SetCursorType(CursorType type) { d_->SetCursorType(type); }
CursorType TableDataset::GetCursorType() const { return d_->GetCursorType(); }
void TableDataset::SetIndexFieldNames(const QString& names) { d_->SetIndexFieldNames(names); }
QString TableDataset::IndexFieldNames() const { return d_->IndexFieldNames(); }
void TableDataset::SetMasterSource(DataSource* master) { d_->SetMasterSource(master); }
DataSource* TableDataset::MasterSource() const { return d_->MasterSource(); }
void TableDataset::SetMasterFields(const QString& names) { d_->SetMasterFields(names); }
QString TableDataset::MasterFields() const { return d_->MasterFields(); }
void TableDataset::SetPageSize(int rows) { d_->SetPageSize(rows); }
void TableDataset::SetFirstPageSize(int rows) { d_->SetFirstPageSize(rows); }
int TableDataset::PageSize() const { return d_->PageSize(); }

DataSetState TableDataset::State() const { return d_->State(); }
bool TableDataset::Modified() const { return d_->Modified(); }

void TableDataset::Open() { d_->Open(); }
void TableDataset::Close() { d_->Close(); }
// Append and Insert share one path and differ only in this flag.
void TableDataset::Append() { d_->AddRecord(true); }
void TableDataset::Insert() { d_->AddRecord(false); }
void TableDataset::Edit() { d_->Edit(); }
void TableDataset::Post() { d_->Post(); }
void TableDataset::Cancel() { d_->Cancel(); }
void TableDataset::Delete() { d_->Delete(); }
void TableDataset::CheckBrowseMode() { d_->CheckBrowseMode(); }
void TableDataset::UpdateRecord() { d_->UpdateRecord(); }
void TableDataset::Refresh() { d_->Refresh(); }

void TableDataset::First() { d_->MoveTo(0); }
// Rows count from 0 and no range is checked on this side: on row 0 this asks for row -1, and
// MoveBy(-3) on row 5 asks for row 2. Limits are the business of DatasetImpl::MoveTo.
void TableDataset::Prior() { d_->MoveTo(d_->RecNo() - 1); }
void TableDataset::Next() { d_->MoveTo(d_->RecNo() + 1); }
// Uses RecordCount, not ExactRecordCount. With 10 rows it asks for row 9, with none for row -1.
void TableDataset::Last() { d_->MoveTo(RecordCount() - 1); }
void TableDataset::MoveTo(int row) { d_->MoveTo(row); }
void TableDataset::MoveBy(int distance) { d_->MoveTo(d_->RecNo() + distance); }

int TableDataset::RecordCount() const { return d_->RecordCount(); }
int TableDataset::ExactRecordCount() { return d_->ExactRecordCount(); }
int TableDataset::RecNo() const { return d_->RecNo(); }
bool TableDataset::Bof() const { return d_->RecNo() <= 0; }
// True while standing on the last row, not after passing it: with 5 rows it holds at RecNo 4. A
// loop that stops as soon as Eof holds therefore leaves the last row out. With a single row Bof
// and Eof are both true, and an empty dataset is at its end whatever RecNo says.
bool TableDataset::Eof() const { return RecordCount() == 0 || d_->RecNo() == RecordCount() - 1; }
bool TableDataset::IsNewRow(int row) const { return d_->IsNewRow(row); }

int TableDataset::FieldCount() const { return d_->FieldCount(); }
Field* TableDataset::FieldAt(int index) const { return d_->FieldAt(index); }
Field* TableDataset::FindField(const QString& name) const { return d_->FindField(name); }

// For callers that need the field to exist: the result is never null. DataLink's field check
// relies on the exception, while FindField serves those that can do without the field.
Field* TableDataset::FieldByName(const QString& name) const {
    Field* f = FindField(name);
    if (!f) throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

QVariant TableDataset::ValueAt(int row, int field) const { return d_->ValueAt(row, field); }
QString TableDataset::TextAt(int row, int field) const { return d_->TextAt(row, field); }
int TableDataset::FindRow(int field, const QVariant& value) const { return d_->FindRow(field, value); }
bool TableDataset::RowUnread(int row) const { return d_->RowUnread(row); }
OtherChange TableDataset::ChangedElsewhere(int row) const { return d_->ChangedElsewhere(row); }
void TableDataset::ReadRows(int first, int last) { d_->ReadRows(first, last); }

// A reference to the live list, not a copy. DataSource::Notify depends on this: it walks a copy of
// its own and looks here before each call, to pass over sources that have left meanwhile.
const std::vector<DataSource*>& TableDataset::DataSources() const { return d_->Sources(); }

bool TableDataset::TellingNewRecord() const { return d_->TellingNewRecord(); }
// DataSource::Dropping asks this as well as its own count, which is how a drop reaches the
// datasets linked further down.
bool TableDataset::Dropping() const { return d_->Dropping(); }

}  // namespace db
