#include "database/DatasetImpl.h"

#include "database/Connection.h"
#include "database/FieldValue.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <exception>
#include <limits>

namespace db {

namespace {

const QString kOpenDataset = QStringLiteral("Cannot perform this operation on an open dataset");
const QString kEmptyDataset = QStringLiteral("Cannot perform this operation on an empty dataset");

}  // namespace

// --- construction and settings

DatasetImpl::DatasetImpl(TableDataset* owner) : self_(owner) {}
DatasetImpl::~DatasetImpl() = default;

void DatasetImpl::CheckInactive() const {
    if (state_ != DataSetState::Inactive) throw Error(kOpenDataset);
}

void DatasetImpl::checkActive() const {
    if (state_ == DataSetState::Inactive) throw Error(QString::fromLatin1(kClosedDatasetMessage));
}

void DatasetImpl::SetConnection(Connection* connection) {
    CheckInactive();
    connection_ = connection;
}

void DatasetImpl::SetTableName(const QString& name) {
    CheckInactive();
    tableName_ = name;
}

void DatasetImpl::SetCursorType(CursorType type) {
    CheckInactive();
    cursorType_ = type;
}

void DatasetImpl::SetIndexFieldNames(const QString& names) {
    CheckInactive();
    indexFieldNames_ = names;
}

void DatasetImpl::SetPageSize(int rows) {
    CheckInactive();
    pageSize_ = std::max(rows, 0);
}

void DatasetImpl::SetMasterFields(const QString& names) {
    CheckInactive();
    masterFields_ = names;
    if (masterLink_) masterLink_->SetMasterFields(names);
}

void DatasetImpl::SetMasterSource(DataSource* master) {
    CheckInactive();
    if (!master) {
        masterLink_.reset();
        return;
    }
    if (!masterLink_) {
        masterLink_ = std::make_unique<DetailLink>(static_cast<DetailLink::Follower&>(*this));
        masterLink_->SetMasterFields(masterFields_);
    }
    masterLink_->SetDataSource(master);
}

DataSource* DatasetImpl::MasterSource() const { return masterLink_ ? masterLink_->GetDataSource() : nullptr; }

void DatasetImpl::RemoveSource(DataSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void DatasetImpl::Detach() {
    // Going away drops what is pending, as closing does; nothing may throw from here.
    try {
        Close();
    } catch (const std::exception&) {
    }
    masterLink_.reset();
}

// --- notices

template <class F>
void DatasetImpl::notifyAll(F&& tell) {
    std::exception_ptr first;
    notify([&](DataLink* link) {
        try {
            tell(link);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    });
    if (first) std::rethrow_exception(first);
}

void DatasetImpl::tellAll(const std::function<void(DataLink*)>& tell) { notifyAll(tell); }

template <class F, class U, class R>
void DatasetImpl::notifyOrRestore(F&& tell, U&& undo, R&& retell) {
    std::vector<DataLink*> told;
    try {
        notify([&](DataLink* link) {
            tell(link);
            told.push_back(link);
        });
    } catch (...) {
        undo();
        // Hearing of the way back cannot be refused: what is pending elsewhere stays
        // as it is, and the first failure is the one the user is shown.
        for (DataLink* link : told) {
            if (!DataSource::Reaches(sources_, link)) continue;
            try {
                retell(link);
            } catch (...) {
            }
        }
        throw;
    }
}

// --- rows

ValueRef DatasetImpl::CurrentRef(int field) const {
    if (current_ < 0) return {};
    if (isPending())
        if (const BufferEntry* e = buffer_.Find(field)) return e->value.ref();
    const int row = currentRow();
    return row < 0 ? ValueRef() : store_.RefAt(row, field);
}

ValueRef DatasetImpl::rowRef(int visible, int field) const {
    if (visible == current_) return CurrentRef(field);
    const int row = rows_.At(visible);
    return row < 0 ? ValueRef() : store_.RefAt(row, field);
}

bool DatasetImpl::IsNewRow(int row) const {
    return row >= 0 && row < RecordCount() && rows_.At(row) == kNewRow;
}

Field* DatasetImpl::FieldAt(int index) const {
    if (index < 0 || index >= FieldCount()) return nullptr;
    return fields_[static_cast<size_t>(index)].get();
}

Field* DatasetImpl::FindField(const QString& name) const {
    if (state_ == DataSetState::Inactive) return nullptr;
    for (const auto& f : fields_)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

void DatasetImpl::resetRows() {
    store_.Reset(0, false);
    rows_.Clear();
    buffer_.Clear();
    findCache_.clear();
    current_ = -1;
    modified_ = false;
    paged_ = false;
    storedHere_.clear();
    clearMark();
    if (masterLink_) masterLink_->Reset();
}

// Places of a paged table that came or went as their page was read (DatasetPages.cpp).
void DatasetImpl::tellPlaces(int at, int count) {
    if (count > 0)
        notifyAll([at, count](DataLink* l) { l->RowsInserted(at, count); });
    else if (count < 0)
        notifyAll([at, count](DataLink* l) { l->RowsRemoved(at, -count); });
}

// --- reading the table

void DatasetImpl::makeFields() {
    bool same = fields_.size() == static_cast<size_t>(schema_.ColumnCount());
    for (size_t i = 0; same && i < fields_.size(); ++i)
        same = fields_[i]->Name() == schema_.Column(static_cast<int>(i)).name && fields_[i]->Kind() == schema_.Column(static_cast<int>(i)).kind;
    if (!same) {
        // Old Field objects may still be referred to by a control until it hears of
        // the change; they are dropped only with the dataset.
        for (auto& f : fields_) retiredFields_.push_back(std::move(f));
        fields_.clear();
        for (int i = 0; i < schema_.ColumnCount(); ++i)
            fields_.push_back(std::unique_ptr<Field>(new Field(self_, schema_.Column(i).name, schema_.Column(i).kind, i)));
    }
    for (int i = 0; i < schema_.ColumnCount(); ++i) {
        Field& f = *fields_[static_cast<size_t>(i)];
        f.primaryKey_ = schema_.Column(i).primaryKey;
        f.required_ = schema_.Column(i).required;
        f.size_ = schema_.Column(i).size;
    }
}

std::vector<int> DatasetImpl::indexColumns() const {
    std::vector<int> cols;
    for (const QString& n : SplitFieldNames(indexFieldNames_)) {
        const int c = schema_.Find(n);
        if (c < 0) throw FieldNotFound(n);
        cols.push_back(c);
    }
    return cols;
}

void DatasetImpl::showAllRows() {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(store_.Count()));
    for (int r = 0; r < store_.Count(); ++r)
        if (!store_.Dead(r)) rows.push_back(r);
    const std::vector<int> cols = indexColumns();
    if (cols.empty()) {
        rows_.Assign(std::move(rows));
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (int c : cols) {
            const int cmp = CompareValues(store_.RefAt(a, c), store_.RefAt(b, c));
            if (cmp != 0) return cmp < 0;
        }
        return false;
    });
    rows_.Assign(std::move(rows));
}

bool DatasetImpl::IsLive(const Field* field) const {
    const auto i = static_cast<size_t>(field->Index());
    return state_ != DataSetState::Inactive && i < fields_.size() && fields_[i].get() == field;
}

int DatasetImpl::LiveIndex(const Field* field) const {
    checkActive();
    if (!IsLive(field)) throw FieldNotFound(field->Name());
    return field->Index();
}

// --- open and close

void DatasetImpl::Open() {
    if (state_ != DataSetState::Inactive) return;
    if (!connection_) throw Error(QStringLiteral("Missing Connection or ConnectionString"));
    if (tableName_.isEmpty()) throw Error(QStringLiteral("Missing TableName"));
    try {
        connection_->Open();
        engine::Session& session = connection_->Handle();
        schema_.Load(session, tableName_);
        if (masterLink_) masterLink_->Open(schema_, indexFieldNames_, tableName_);
        const std::vector<int> linkColumns = masterLink_ ? masterLink_->Columns() : std::vector<int>();
        // A linked table reads the rows of a link value when its master first shows
        // it, where an index finds them; without one, each read would scan the table,
        // so it is read whole once. Nothing is ever added to the file to change that.
        const bool onDemand = masterLink_ && schema_.Covers(linkColumns);
        // An unlinked table in its natural order is read a page at a time where one
        // integer key orders it (the row id is read with the rows for that).
        const bool pageable = pageSize_ > 0 && !masterLink_ && indexFieldNames_.isEmpty();
        schema_.SetReadPerValue(onDemand || pageable);
        paged_ = pageable && pages_.Reset(session.SqlDialect());
        if (!paged_ && !onDemand) schema_.SetReadPerValue(false);
        store_.Reset(schema_.ColumnCount(), schema_.ReadsRowIds());
        reader_.Reset(linkColumns);
        if (paged_)
            openPages(session);
        else if (!onDemand)
            reader_.ReadAll(session);
        makeFields();
        state_ = DataSetState::Browse;
        for (DataSource* src : sources_)
            for (const DataLink* link : src->Links())
                for (const QString& name : link->FieldNames())
                    if (!self_->FindField(name)) throw FieldNotFound(name);
        if (masterLink_) {
            masterLink_->StartIndex(onDemand, store_);
            select(masterLink_->MasterValue());
        } else if (!paged_) {
            showAllRows();
        }
        current_ = rows_.Empty() ? -1 : 0;
        readCurrent(false);
        checkCurrentRead();
        follow();
    } catch (...) {
        state_ = DataSetState::Inactive;
        resetRows();
        throw;
    }
    notifyAll([](DataLink* l) { l->ActiveChanged(); });
    notifyAll([](DataLink* l) { l->StateChanged(); });
    notifyAll([](DataLink* l) { l->DataSetChanged(); });
}

void DatasetImpl::Close() {
    if (state_ == DataSetState::Inactive) return;
    const QScopedValueRollback<int> dropping(dropping_, dropping_ + 1);
    unfollow();
    state_ = DataSetState::Inactive;
    resetRows();
    notifyAll([](DataLink* l) { l->ActiveChanged(); });
    notifyAll([](DataLink* l) { l->StateChanged(); });
}

// --- linking

void DatasetImpl::select(std::optional<LinkValue> value) {
    rows_.Assign(masterLink_->Select(std::move(value), schema_, reader_, store_, *connection_));
}

void DatasetImpl::MasterLeaving() {
    if (state_ != DataSetState::Inactive) CheckBrowseMode();
}

void DatasetImpl::MasterChanged(bool force, bool refusable) {
    if (state_ == DataSetState::Inactive) return;
    std::optional<LinkValue> value = masterLink_->MasterValue();
    if (!force && masterLink_->IsSelected(value)) return;
    // Leave our own pending record before its rows go: stored or dropped by the usual
    // rule, but dropped when the master's rows go with theirs (closing loses pending
    // changes), and then so do those of the tables linked to this one.
    const bool dropping = masterLink_->MasterDropping() || !masterLink_->MasterActive();
    const QScopedValueRollback<int> droppingHere(dropping_, dropping_ + (dropping ? 1 : 0));
    std::exception_ptr refused;
    if (!dropping) {
        try {
            CheckBrowseMode();
        } catch (...) {
            if (refusable) throw;  // nothing changed here; the master takes its value back
            // The master has already changed (a move asks first; dropping its changes
            // cannot be refused): the record that cannot be stored goes, reported once,
            // and the rows follow the master as they must.
            refused = std::current_exception();
            Cancel();
        }
    } else {
        Cancel();
    }
    select(std::move(value));
    current_ = rows_.Empty() ? -1 : 0;
    rowsChanged();
    try {
        notifyAll([](DataLink* l) { l->DataSetChanged(); });
    } catch (...) {
        if (!refused) throw;
    }
    if (refused) std::rethrow_exception(refused);
}

// --- states and records

void DatasetImpl::dropBuffer(DataSetState next) {
    buffer_.Clear();
    modified_ = false;
    state_ = next;
    rowsChanged();
}

void DatasetImpl::AddRecord(bool atEnd) {
    checkActive();
    // A new record takes its link values from the master's record; while that one is
    // new itself it has none (no "ID" yet), and the record would be refused later,
    // after the master's own store had already gone through.
    if (masterLink_) masterLink_->CheckMasterGivesValues();
    CheckBrowseMode();
    if (!atEnd) checkCurrentRead();
    const int pos = rows_.Insert(atEnd || current_ < 0 ? rows_.Size() : current_, kNewRow);
    current_ = pos;
    dropBuffer(DataSetState::Insert);
    if (std::optional<LinkValue> value = masterLink_ ? masterLink_->MasterValue() : std::nullopt)
        for (size_t i = 0; i < masterLink_->Columns().size(); ++i)
            buffer_.Set(masterLink_->Columns()[i], std::move((*value)[i]), false);
    notifyAll([pos](DataLink* l) { l->RowsInserted(pos, 1); });
    notifyAll([](DataLink* l) { l->StateChanged(); });
    notifyAll([](DataLink* l) { l->RecordMoved(); });
}

void DatasetImpl::Edit() {
    checkActive();
    if (isPending()) return;
    if (rows_.Empty()) {
        AddRecord(true);
        return;
    }
    checkCurrentRead();
    dropBuffer(DataSetState::Edit);
    notifyAll([](DataLink* l) { l->StateChanged(); });
}

void DatasetImpl::UpdateRecord() {
    checkActive();
    if (!isPending()) return;
    notify([](DataLink* l) { l->UpdateData(); });
}

void DatasetImpl::Post() {
    checkActive();
    UpdateRecord();
    if (!isPending()) return;
    storePending();
}

void DatasetImpl::storePending() {
    if (const BufferEntry* e = buffer_.FirstInvalid()) checkText(e->field);
    engine::Session& session = connection_->Handle();
    int inserted = -1;
    if (state_ == DataSetState::Insert) {
        const int row = engine::Retrying(session, [&] { return writer_.Insert(session, buffer_); });
        rows_.Set(current_, row);
        if (paged_) storedHere_.insert(pages_.KeyOf(row));
        if (masterLink_) masterLink_->Index().Stored(row, store_, std::nullopt);
        inserted = row;
    } else if (!buffer_.Empty()) {
        const int row = currentRow();
        const std::uint64_t oldHash = masterLink_ ? masterLink_->Index().HashOf(row, store_) : 0;
        engine::Retrying(session, [&] { writer_.Update(session, row, buffer_); });
        if (masterLink_) masterLink_->Index().Stored(row, store_, oldHash);
    }
    dropBuffer(DataSetState::Browse);
    dropMark();
    newRowTold_ = inserted;
    struct Told {
        int& row;
        ~Told() { row = -1; }
    } told{newRowTold_};
    notifyAll([](DataLink* l) { l->StateChanged(); });
    notifyAll([](DataLink* l) { l->RecordChanged(nullptr); });
}

void DatasetImpl::Cancel() {
    if (!isPending()) return;
    // Dropping cannot be refused: every notice goes out, and what a link could not do
    // comes out once all have.
    std::exception_ptr failed;
    const auto tell = [this, &failed](auto&& f) {
        try {
            notifyAll(f);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    if (state_ == DataSetState::Insert) {
        const int pos = current_;
        rows_.Erase(pos);
        current_ = pos > 0 ? pos - 1 : (rows_.Empty() ? -1 : 0);
        dropBuffer(DataSetState::Browse);
        tell([pos](DataLink* l) { l->RowsRemoved(pos, 1); });
        try {
            readCurrent(true);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
        tell([](DataLink* l) { l->StateChanged(); });
        tell([](DataLink* l) { l->RecordMoved(); });
    } else {
        dropBuffer(DataSetState::Browse);
        tell([](DataLink* l) { l->StateChanged(); });
        tell([](DataLink* l) { l->RecordChanged(nullptr); });
        // What another desk stored meanwhile shows now.
        if (mark_ != OtherChange::None) {
            try {
                settleMark();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
    }
    if (failed) std::rethrow_exception(failed);
}

void DatasetImpl::CheckBrowseMode() {
    checkActive();
    notify([](DataLink* l) { l->CheckBrowseMode(); });
    if (!isPending()) return;
    UpdateRecord();
    if (modified_)
        storePending();
    else
        Cancel();
}

void DatasetImpl::Delete() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (rows_.Empty()) throw Error(kEmptyDataset);
    notify([](DataLink* l) { l->CheckBrowseMode(); });
    checkCurrentRead();
    const int row = currentRow();
    engine::Session& session = connection_->Handle();
    engine::Retrying(session, [&] { writer_.Delete(session, row); });
    const bool wasEditing = state_ == DataSetState::Edit;
    store_.Kill(row);
    dropMark();
    const int pos = current_;
    rows_.Erase(pos);
    current_ = rows_.Empty() ? -1 : std::min(pos, rows_.Size() - 1);
    dropBuffer(DataSetState::Browse);
    std::exception_ptr unread;
    try {
        notifyAll([pos](DataLink* l) { l->RowsRemoved(pos, 1); });
        readCurrent(true);
    } catch (...) {
        unread = std::current_exception();
    }
    if (wasEditing) notifyAll([](DataLink* l) { l->StateChanged(); });
    notifyAll([](DataLink* l) { l->RecordMoved(); });
    if (unread) std::rethrow_exception(unread);
}

void DatasetImpl::MoveTo(int row) {
    checkActive();
    if (rows_.Empty()) return;
    int target = std::clamp(row, 0, rows_.Size() - 1);
    if (target == current_) return;
    const int before = rows_.Size();
    const int from = current_;
    CheckBrowseMode();
    // Leaving may have dropped a new record at `from`: the rows after it moved up.
    if (rows_.Size() < before && target > from) --target;
    if (rows_.Empty()) return;
    target = std::clamp(target, 0, rows_.Size() - 1);
    if (paged_ && rows_.Unread(target)) {
        // Last (a jump onto the final place) reads the end backwards, so that it lands on
        // the last row however many the run turns out to hold.
        const bool back = target < current_ || (target == rows_.Size() - 1 && target > current_ + 1);
        target = readAt(target, true, back);
        // The rows counted before the current one may have gone as they were read: the
        // move goes on to the row before them.
        for (int tries = 0; back && target >= 0 && target == current_ && current_ > 0 && tries < 16; ++tries)
            target = readAt(current_ - 1, true, true);
        if (target < 0 || rows_.Unread(target)) return;
    }
    if (target == current_) return;
    const int left = current_;
    current_ = target;
    notifyOrRestore([](DataLink* l) { l->RecordMoved(); }, [this, left] { current_ = left; },
                    [](DataLink* l) { l->RecordMoved(); });
}

void DatasetImpl::Refresh() {
    checkActive();
    CheckBrowseMode();
    checkCurrentRead();
    if (paged_) {
        const std::optional<std::int64_t> key = current_ >= 0 ? std::optional(pages_.KeyOf(currentRow())) : std::nullopt;
        Close();
        Open();
        if (!key || !paged_) return;
        if (const int pos = locateKey(*key, true); pos >= 0) MoveTo(pos);
        return;
    }
    const std::vector<OwnedValue> key = current_ >= 0 ? writer_.RowKey(currentRow()) : std::vector<OwnedValue>();
    const bool keyByRowId = schema_.KeyedByRowId();
    Close();
    Open();
    if (key.empty() || keyByRowId != schema_.KeyedByRowId()) return;
    for (int pos = 0; pos < rows_.Size(); ++pos) {
        const std::vector<OwnedValue> k = writer_.RowKey(rows_.At(pos));
        bool same = k.size() == key.size();
        for (size_t i = 0; same && i < k.size(); ++i) same = KeyEqual(k[i].ref(), key[i].ref());
        if (same) {
            MoveTo(pos);
            return;
        }
    }
}

// --- field values

QVariant DatasetImpl::FieldValue(int field) const {
    if (state_ == DataSetState::Inactive) return QVariant();
    return ToVariant(schema_.Column(field).kind, CurrentRef(field));
}

bool DatasetImpl::FieldIsNull(int field) const {
    return state_ == DataSetState::Inactive || CurrentRef(field).type == ValueType::Null;
}

QString DatasetImpl::FieldText(int field) const {
    if (state_ == DataSetState::Inactive) return QString();
    // A text the field could not take is shown as typed, so the user can correct it
    // (an ISO date-time typed into a date field would otherwise show as a plain date).
    if (isPending())
        if (const BufferEntry* e = buffer_.Find(field); e && e->invalid) return BytesText(e->value.bytes);
    return ToText(schema_.Column(field).kind, CurrentRef(field));
}

bool DatasetImpl::FieldHasInvalidText(int field) const {
    if (!isPending()) return false;
    const BufferEntry* e = buffer_.Find(field);
    return e && e->invalid;
}

void DatasetImpl::checkText(int field) const {
    if (!FieldHasInvalidText(field)) return;
    const ColumnSchema& c = schema_.Column(field);
    throw ConversionError(ConversionMessage(c.kind, FieldText(field), c.name));
}

void DatasetImpl::setBuffer(int field, OwnedValue value, bool invalid) {
    const bool wasModified = modified_;
    std::optional<BufferEntry> previous = buffer_.Set(field, std::move(value), invalid);
    modified_ = true;
    rowsChanged();
    Field* f = fields_[static_cast<size_t>(field)].get();
    notifyOrRestore([f](DataLink* l) { l->RecordChanged(f); },
                    [&] {
                        buffer_.Restore(field, std::move(previous));
                        modified_ = wasModified;
                        rowsChanged();
                    },
                    [f](DataLink* l) { l->RecordChanged(f); });
}

void DatasetImpl::SetFieldValue(int field, const QVariant& value) {
    checkActive();
    if (!isPending()) throw Error(QString::fromLatin1(kNotEditingMessage));
    if (const int size = schema_.Column(field).size; size > 0 && !value.isNull())
        checkLength(field, value.toString());
    Converted c = FromVariant(schema_.Column(field).kind, value);
    setBuffer(field, std::move(c.value), c.invalid);
}

void DatasetImpl::checkLength(int field, const QString& text) const {
    const ColumnSchema& c = schema_.Column(field);
    if (const qsizetype length = CharacterCount(text); length > c.size) throw Error(TooLongMessage(c.name, c.size, length));
}

void DatasetImpl::SetFieldText(int field, const QString& text) {
    checkActive();
    if (!isPending()) throw Error(QString::fromLatin1(kNotEditingMessage));
    if (schema_.Column(field).size > 0) checkLength(field, text);
    Converted c = FromText(schema_.Column(field).kind, text);
    setBuffer(field, std::move(c.value), c.invalid);
}

QVariant DatasetImpl::ValueAt(int row, int field) const {
    if (row < 0 || row >= RecordCount() || field < 0 || field >= schema_.ColumnCount()) return QVariant();
    return ToVariant(schema_.Column(field).kind, rowRef(row, field));
}

QString DatasetImpl::TextAt(int row, int field) const {
    if (row < 0 || row >= RecordCount() || field < 0 || field >= schema_.ColumnCount()) return QString();
    if (row == current_) return FieldText(field);
    return ToText(schema_.Column(field).kind, rowRef(row, field));
}

int DatasetImpl::FindRow(int field, const QVariant& value) {
    if (field < 0 || field >= schema_.ColumnCount() || rows_.Empty()) return -1;
    const Converted wanted = FromVariant(schema_.Column(field).kind, value);
    const ValueRef w = wanted.value.ref();
    // A paged table: the first unread row with the value has its page read first (which
    // may move rows), then the rows shown are looked at.
    const int unread = paged_ ? findUnread(field, w) : -1;
    const int shown = findRead(field, w);
    return shown < 0 ? unread : unread < 0 ? shown : std::min(shown, unread);
}

int DatasetImpl::findRead(int field, const ValueRef& w) const {
    if (findCache_.size() != static_cast<size_t>(schema_.ColumnCount())) findCache_.assign(static_cast<size_t>(schema_.ColumnCount()), std::nullopt);
    std::optional<FindIndex>& index = findCache_[static_cast<size_t>(field)];
    if (!index) {
        index.emplace();
        rows_.ForEachRead([&](int pos, int) { index->emplace_back(KeyHash(rowRef(pos, field)), pos); });
        std::sort(index->begin(), index->end());
    }
    const std::uint64_t h = KeyHash(w);
    auto it = std::lower_bound(index->begin(), index->end(), std::make_pair(h, std::numeric_limits<int>::min()));
    for (; it != index->end() && it->first == h; ++it)
        if (KeyEqual(rowRef(it->second, field), w)) return it->second;
    return -1;
}

}  // namespace db
