#include "database/DatasetImpl.h"

#include "database/Connection.h"
#include "database/FieldValue.h"
#include "database/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace db {

// --- the link a detail dataset holds on its master's data source

class MasterLink : public DataLink {
public:
    explicit MasterLink(DatasetImpl* d) : d_(d) {}
    void ActiveChanged() override { d_->MasterChanged(true); }
    void DataSetChanged() override { d_->MasterChanged(true); }
    void RecordMoved() override { d_->MasterChanged(true); }
    void StateChanged() override { d_->MasterChanged(false); }
    void RecordChanged(Field* field) override {
        if (!field || isMasterField(field->Name())) d_->MasterChanged(false);
    }
    void CheckBrowseMode() override {
        if (d_->state != DataSetState::Inactive) d_->CheckBrowseMode();
    }
    void DataSourceChanged() override { d_->MasterChanged(true); }

private:
    bool isMasterField(const QString& name) const {
        for (const QString& n : d_->masterNames_)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    DatasetImpl* d_;
};

namespace {

// Whether the table's engine-assigned keys have reached the largest integer.
bool keysUsedUp(sqlite::Database& db, const QString& table) {
    try {
        sqlite::Statement st(db, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        const QByteArray name = table.toUtf8();
        st.BindText(1, std::string_view(name.constData(), static_cast<size_t>(name.size())));
        return st.Step() && st.Int(0) == std::numeric_limits<std::int64_t>::max();
    } catch (const Error&) {
        return false;  // no table uses such keys
    }
}

const QString kOpenDataset = QStringLiteral("Cannot perform this operation on an open dataset");
const QString kEmptyDataset = QStringLiteral("Cannot perform this operation on an empty dataset");
const QString kRowChanged = QStringLiteral(
    "The record was changed by another user since it was read. Close and open the tables to see the current values.");
const QString kRowDeleted = QStringLiteral("The record was deleted by another user.");

QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty()) out.append(t);
    }
    return out;
}

QByteArray quoted(const QString& name) { return sqlite::QuoteIdentifier(name).toUtf8(); }

void bind(sqlite::Statement& st, int index, const ValueRef& v) {
    switch (v.type) {
    case ValueType::Null: st.BindNull(index); break;
    case ValueType::Int: st.BindInt(index, v.i); break;
    case ValueType::Real: st.BindReal(index, v.d); break;
    case ValueType::Text: st.BindText(index, v.s); break;
    case ValueType::Blob: st.BindBlob(index, v.s); break;
    }
}

}  // namespace

// --- construction and settings

DatasetImpl::DatasetImpl(TableDataset* owner) : self(owner) {}
DatasetImpl::~DatasetImpl() = default;

void DatasetImpl::CheckInactive() const {
    if (state != DataSetState::Inactive) throw Error(kOpenDataset);
}

void DatasetImpl::CheckActive() const {
    if (state == DataSetState::Inactive) throw Error(QString::fromLatin1(kClosedDatasetMessage));
}

void DatasetImpl::SetMasterSource(DataSource* master) {
    if (!master) {
        masterLink_.reset();
        return;
    }
    if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(this);
    masterLink_->SetDataSource(master);
}

DataSource* DatasetImpl::MasterSource() const { return masterLink_ ? masterLink_->GetDataSource() : nullptr; }

void DatasetImpl::Detach() {
    // Going away drops what is pending, as closing does; nothing may throw from here.
    try {
        Close();
    } catch (const std::exception&) {
    }
    for (DataSource* ds : sources) ds->dataset_ = nullptr;
    sources.clear();
    masterLink_.reset();
}

template <class F>
void DatasetImpl::notify(F&& f) {
    // Copies: a link may unregister while it is told.
    const std::vector<DataSource*> srcs = sources;
    for (DataSource* ds : srcs) {
        const std::vector<DataLink*> links = ds->links_;
        for (DataLink* link : links) f(link);
    }
}

// --- rows

int DatasetImpl::physicalCount() const {
    return columns_.empty() ? 0 : static_cast<int>(cells_.size() / columns_.size());
}

const Cell& DatasetImpl::cell(int physical, int column) const {
    return cells_[static_cast<size_t>(physical) * columns_.size() + static_cast<size_t>(column)];
}

Cell* DatasetImpl::rowCells(int physical) { return &cells_[static_cast<size_t>(physical) * columns_.size()]; }

int DatasetImpl::currentPhysical() const { return current < 0 ? kNewRow : rows[static_cast<size_t>(current)]; }

const DatasetImpl::BufferEntry* DatasetImpl::bufferEntry(int field) const {
    for (const BufferEntry& e : buffer_)
        if (e.field == field) return &e;
    return nullptr;
}

ValueRef DatasetImpl::CurrentRef(int field) const {
    if (current < 0) return {};
    if (isPending())
        if (const BufferEntry* e = bufferEntry(field)) return e->value.ref();
    const int phys = currentPhysical();
    return phys == kNewRow ? ValueRef() : Ref(cell(phys, field));
}

ValueRef DatasetImpl::rowRef(int visible, int field) const {
    if (visible == current) return CurrentRef(field);
    const int phys = rows[static_cast<size_t>(visible)];
    return phys == kNewRow ? ValueRef() : Ref(cell(phys, field));
}

void DatasetImpl::resetRows() {
    std::vector<Cell>().swap(cells_);
    std::vector<std::int64_t>().swap(rowids_);
    std::vector<std::uint8_t>().swap(dead_);
    std::vector<int>().swap(rows);
    std::vector<int>().swap(order_);
    extra_.clear();
    arena_.Clear();
    buffer_.clear();
    findCache_.clear();
    current = -1;
    modified = false;
    selectedKey_.reset();
    orderDirty_ = false;
}

void DatasetImpl::rowsChanged() { findCache_.clear(); }

// --- reading the table

QByteArray DatasetImpl::selectList() const { return rowidKey_ ? QByteArrayLiteral("rowid, *") : QByteArrayLiteral("*"); }

void DatasetImpl::loadSchema(sqlite::Database& db) {
    const QByteArray table = quoted(tableName);
    // Preparing a select fails with the engine's own message for a table it does not have.
    { sqlite::Statement probe(db, QByteArray("SELECT * FROM " + table + " LIMIT 0").toStdString()); }
    columns_.clear();
    sqlite::Statement info(db, QByteArray("PRAGMA table_info(" + table + ")").toStdString());
    while (info.Step()) {
        Column c;
        c.name = info.Text(1);
        c.quoted = quoted(c.name);
        c.kind = KindOf(info.Text(2));
        c.notNull = info.Int(3) != 0;
        c.hasDefault = info.ColumnType(4) != sqlite::Type::Null;
        c.pk = static_cast<int>(info.Int(5));
        columns_.push_back(std::move(c));
    }
    keyColumns_.clear();
    for (int i = 0; i < columnCount(); ++i)
        if (columns_[static_cast<size_t>(i)].pk > 0) keyColumns_.push_back(i);
    std::sort(keyColumns_.begin(), keyColumns_.end(),
              [this](int a, int b) { return columns_[static_cast<size_t>(a)].pk < columns_[static_cast<size_t>(b)].pk; });
    sqlite::Statement list(db, "SELECT type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ? COLLATE NOCASE");
    list.BindText(1, tableName.toStdString());
    hasRowid_ = true;
    if (list.Step()) hasRowid_ = list.Text(0) == QLatin1String("table") && list.Int(1) == 0;
    list.Reset();
    rowidKey_ = keyColumns_.empty() && hasRowid_;
}

void DatasetImpl::readRow(const sqlite::Statement& st, int firstColumn, Cell* out) {
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        const sqlite::Value v = st.Column(firstColumn + c);
        Cell& cell = out[c];
        cell.len = 0;
        switch (v.type) {
        case sqlite::Type::Null: cell.type = ValueType::Null; cell.i = 0; break;
        case sqlite::Type::Integer: cell.type = ValueType::Int; cell.i = v.i; break;
        case sqlite::Type::Real: cell.type = ValueType::Real; cell.d = v.d; break;
        case sqlite::Type::Text:
        case sqlite::Type::Blob:
            cell.type = v.type == sqlite::Type::Text ? ValueType::Text : ValueType::Blob;
            cell.p = arena_.Store(v.bytes);
            cell.len = static_cast<std::uint32_t>(v.bytes.size());
            break;
        }
    }
}

void DatasetImpl::loadRows(sqlite::Database& db) {
    const QByteArray table = quoted(tableName);
    std::int64_t expected = 0;
    {
        sqlite::Statement count(db, QByteArray("SELECT count(*) FROM " + table).toStdString());
        if (count.Step()) expected = count.Int(0);
        count.Reset();
    }
    // Some room for the records this program will add, so the first one does not double it.
    const size_t reserve = static_cast<size_t>(expected + expected / 32 + 16);
    cells_.reserve(reserve * columns_.size());
    if (rowidKey_) rowids_.reserve(reserve);
    sqlite::Statement st(db, QByteArray("SELECT " + selectList() + " FROM " + table).toStdString());
    const int first = rowidKey_ ? 1 : 0;
    const size_t n = columns_.size();
    while (st.Step()) {
        const size_t at = cells_.size();
        cells_.resize(at + n);
        readRow(st, first, &cells_[at]);
        if (rowidKey_) rowids_.push_back(st.Int(0));
    }
    dead_.assign(static_cast<size_t>(physicalCount()), 0);
}

void DatasetImpl::makeFields() {
    bool same = fields.size() == columns_.size();
    for (size_t i = 0; same && i < columns_.size(); ++i)
        same = fields[i]->Name() == columns_[i].name && fields[i]->Kind() == columns_[i].kind;
    if (!same) {
        // Old Field objects may still be referred to by a control until it hears of
        // the change; they are dropped only with the dataset.
        for (auto& f : fields) retiredFields_.push_back(std::move(f));
        fields.clear();
        for (int i = 0; i < columnCount(); ++i) {
            const Column& c = columns_[static_cast<size_t>(i)];
            fields.push_back(std::unique_ptr<Field>(new Field(self, c.name, c.kind, i)));
        }
    }
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = columns_[static_cast<size_t>(i)];
        Field& f = *fields[static_cast<size_t>(i)];
        f.primaryKey_ = c.pk > 0;
        const bool rowidAlias = keyColumns_.size() == 1 && c.pk == 1 && c.kind == FieldKind::Integer && hasRowid_;
        f.required_ = c.notNull && !c.hasDefault && !rowidAlias;
    }
}

void DatasetImpl::showAllRows() {
    rows.clear();
    rows.reserve(static_cast<size_t>(physicalCount()));
    for (int r = 0; r < physicalCount(); ++r)
        if (!dead_[static_cast<size_t>(r)]) rows.push_back(r);
    const QStringList names = splitNames(indexFieldNames);
    if (names.isEmpty()) return;
    std::vector<int> cols;
    for (const QString& n : names) cols.push_back(self->FieldByName(n)->Index());
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (int c : cols) {
            const int cmp = CompareValues(Ref(cell(a, c)), Ref(cell(b, c)));
            if (cmp != 0) return cmp < 0;
        }
        return false;
    });
}

int DatasetImpl::FieldIndex(const QString& name) const {
    if (state == DataSetState::Inactive) return -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->Name().compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool DatasetImpl::IsLive(const Field* field) const {
    const auto i = static_cast<size_t>(field->Index());
    return state != DataSetState::Inactive && i < fields.size() && fields[i].get() == field;
}

int DatasetImpl::LiveIndex(const Field* field) const {
    CheckActive();
    if (!IsLive(field)) throw Error(QStringLiteral("Field '%1' not found").arg(field->Name()));
    return field->Index();
}

// --- open and close

void DatasetImpl::Open() {
    if (state != DataSetState::Inactive) return;
    if (!connection) throw Error(QStringLiteral("Missing Connection or ConnectionString"));
    if (tableName.isEmpty()) throw Error(QStringLiteral("Missing TableName"));
    try {
        connection->Open();
        sqlite::Database& db = connection->Handle();
        loadSchema(db);
        loadRows(db);
        makeFields();
        // Field look-ups below need the dataset open.
        state = DataSetState::Browse;
        if (masterLink_) {
            linkColumns_.clear();
            for (const QString& n : splitNames(indexFieldNames)) linkColumns_.push_back(self->FieldByName(n)->Index());
            masterNames_ = splitNames(masterFields);
            if (linkColumns_.empty() || linkColumns_.size() != static_cast<size_t>(masterNames_.size()))
                throw Error(QStringLiteral("IndexFieldNames and MasterFields of table \"%1\" must name the same number of fields")
                                .arg(tableName));
            buildOrder();
            select(masterKey());
        } else {
            showAllRows();
        }
        current = rows.empty() ? -1 : 0;
    } catch (...) {
        state = DataSetState::Inactive;
        resetRows();
        throw;
    }
    notify([](DataLink* l) { l->ActiveChanged(); });
    notify([](DataLink* l) { l->StateChanged(); });
    notify([](DataLink* l) { l->DataSetChanged(); });
}

void DatasetImpl::Close() {
    if (state == DataSetState::Inactive) return;
    const DroppingScope dropping;
    state = DataSetState::Inactive;
    resetRows();
    notify([](DataLink* l) { l->ActiveChanged(); });
    notify([](DataLink* l) { l->StateChanged(); });
}

// --- linking

std::optional<std::vector<OwnedValue>> DatasetImpl::masterKey() const {
    DataSource* src = MasterSource();
    TableDataset* m = src ? src->DataSet() : nullptr;
    if (!m || !m->Active() || m->State() == DataSetState::Insert || m->RecNo() < 0) return std::nullopt;
    std::vector<OwnedValue> key;
    for (const QString& n : masterNames_) key.push_back(OwnedValue::Of(m->d_->CurrentRef(m->FieldByName(n)->Index())));
    return key;
}

std::uint64_t DatasetImpl::rowKeyHash(int physical) const {
    std::uint64_t h = 0;
    for (int c : linkColumns_) h = KeyHash(Ref(cell(physical, c)), h);
    return h;
}

void DatasetImpl::buildOrder() {
    std::vector<std::pair<std::uint64_t, int>> keyed;
    keyed.reserve(static_cast<size_t>(physicalCount()));
    for (int r = 0; r < physicalCount(); ++r)
        if (!dead_[static_cast<size_t>(r)]) keyed.emplace_back(rowKeyHash(r), r);
    std::sort(keyed.begin(), keyed.end());
    order_.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) order_[i] = keyed[i].second;
    extra_.clear();
    orderDirty_ = false;
}

void DatasetImpl::selectRows(const std::vector<OwnedValue>& key) {
    // Rows stored since the index was built are looked through one by one; beyond a
    // few thousand the index is rebuilt instead.
    if (orderDirty_ || extra_.size() > 4096) buildOrder();
    std::uint64_t h = 0;
    for (const OwnedValue& v : key) h = KeyHash(v.ref(), h);
    auto matches = [&](int r) {
        if (dead_[static_cast<size_t>(r)]) return false;
        for (size_t i = 0; i < linkColumns_.size(); ++i)
            if (!KeyEqual(Ref(cell(r, linkColumns_[i])), key[i].ref())) return false;
        return true;
    };
    rows.clear();
    auto lo = std::lower_bound(order_.begin(), order_.end(), h, [this](int r, std::uint64_t v) { return rowKeyHash(r) < v; });
    for (auto it = lo; it != order_.end() && rowKeyHash(*it) == h; ++it)
        if (matches(*it)) rows.push_back(*it);
    bool more = false;
    for (int r : extra_)
        if (matches(r)) {
            rows.push_back(r);
            more = true;
        }
    if (more) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
}

void DatasetImpl::select(std::optional<std::vector<OwnedValue>> key) {
    if (key)
        selectRows(*key);
    else
        rows.clear();
    selectedKey_ = std::move(key);
}

void DatasetImpl::MasterChanged(bool force) {
    if (state == DataSetState::Inactive) return;
    std::optional<std::vector<OwnedValue>> key = masterKey();
    if (!force) {
        bool same = key.has_value() == selectedKey_.has_value();
        if (same && key)
            for (size_t i = 0; same && i < key->size(); ++i) same = KeyEqual((*key)[i].ref(), (*selectedKey_)[i].ref());
        if (same) return;
    }
    // Leave our own pending record before its rows go: stored or dropped by the usual
    // rule, but dropped when the master is closing (closing loses pending changes).
    DataSource* src = MasterSource();
    if (!DroppingScope::Active() && src && src->DataSet() && src->DataSet()->Active())
        CheckBrowseMode();
    else
        Cancel();
    select(std::move(key));
    current = rows.empty() ? -1 : 0;
    rowsChanged();
    notify([](DataLink* l) { l->DataSetChanged(); });
}

// --- states and records

void DatasetImpl::dropBuffer(DataSetState next) {
    buffer_.clear();
    modified = false;
    state = next;
    rowsChanged();
}

void DatasetImpl::AddRecord(bool atEnd) {
    CheckActive();
    // A new record takes its link values from the master's record; while that one is
    // new itself it has none (no "ID" yet), and the record would be refused later,
    // after the master's own store had already gone through.
    if (DataSource* src = MasterSource(); src && src->DataSet() && src->DataSet()->State() == DataSetState::Insert)
        throw Error(QStringLiteral("The record this one belongs to is new and not stored yet: store it first."));
    CheckBrowseMode();
    const int pos = atEnd || current < 0 ? static_cast<int>(rows.size()) : current;
    rows.insert(rows.begin() + pos, kNewRow);
    current = pos;
    dropBuffer(DataSetState::Insert);
    if (std::optional<std::vector<OwnedValue>> key = masterKey())
        for (size_t i = 0; i < linkColumns_.size(); ++i) setBuffer(linkColumns_[i], std::move((*key)[i]), false, false);
    notify([pos](DataLink* l) { l->RowsInserted(pos, 1); });
    notify([](DataLink* l) { l->StateChanged(); });
    notify([](DataLink* l) { l->RecordMoved(); });
}

void DatasetImpl::Edit() {
    CheckActive();
    if (isPending()) return;
    if (rows.empty()) {
        AddRecord(true);
        return;
    }
    dropBuffer(DataSetState::Edit);
    notify([](DataLink* l) { l->StateChanged(); });
}

void DatasetImpl::UpdateRecord() {
    CheckActive();
    if (!isPending()) return;
    notify([](DataLink* l) { l->UpdateData(); });
}

void DatasetImpl::Post() {
    CheckActive();
    UpdateRecord();
    if (!isPending()) return;
    storePending();
}

void DatasetImpl::storePending() {
    for (const BufferEntry& e : buffer_)
        if (e.invalid)
            throw ConversionError(ConversionMessage(columns_[static_cast<size_t>(e.field)].kind, BytesText(e.value.bytes),
                                                    columns_[static_cast<size_t>(e.field)].name));
    sqlite::Database& db = connection->Handle();
    if (state == DataSetState::Insert)
        storeNew(db);
    else
        storeChanged(db);
    dropBuffer(DataSetState::Browse);
    notify([](DataLink* l) { l->StateChanged(); });
    notify([](DataLink* l) { l->RecordChanged(nullptr); });
}

void DatasetImpl::Cancel() {
    if (!isPending()) return;
    if (state == DataSetState::Insert) {
        const int pos = current;
        rows.erase(rows.begin() + pos);
        current = pos > 0 ? pos - 1 : (rows.empty() ? -1 : 0);
        dropBuffer(DataSetState::Browse);
        notify([pos](DataLink* l) { l->RowsRemoved(pos, 1); });
        notify([](DataLink* l) { l->StateChanged(); });
        notify([](DataLink* l) { l->RecordMoved(); });
        return;
    }
    dropBuffer(DataSetState::Browse);
    notify([](DataLink* l) { l->StateChanged(); });
    notify([](DataLink* l) { l->RecordChanged(nullptr); });
}

void DatasetImpl::CheckBrowseMode() {
    CheckActive();
    notify([](DataLink* l) { l->CheckBrowseMode(); });
    if (!isPending()) return;
    UpdateRecord();
    if (modified)
        storePending();
    else
        Cancel();
}

void DatasetImpl::Delete() {
    CheckActive();
    if (state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (rows.empty()) throw Error(kEmptyDataset);
    notify([](DataLink* l) { l->CheckBrowseMode(); });
    const int phys = currentPhysical();
    deleteStored(connection->Handle());
    const bool wasEditing = state == DataSetState::Edit;
    dead_[static_cast<size_t>(phys)] = 1;
    const int pos = current;
    rows.erase(rows.begin() + pos);
    current = rows.empty() ? -1 : std::min(pos, static_cast<int>(rows.size()) - 1);
    dropBuffer(DataSetState::Browse);
    notify([pos](DataLink* l) { l->RowsRemoved(pos, 1); });
    if (wasEditing) notify([](DataLink* l) { l->StateChanged(); });
    notify([](DataLink* l) { l->RecordMoved(); });
}

void DatasetImpl::MoveTo(int row) {
    CheckActive();
    if (rows.empty()) return;
    int target = std::clamp(row, 0, static_cast<int>(rows.size()) - 1);
    if (target == current) return;
    const size_t before = rows.size();
    const int from = current;
    CheckBrowseMode();
    // Leaving may have dropped a new record at `from`: the rows after it moved up.
    if (rows.size() < before && target > from) --target;
    if (rows.empty()) return;
    target = std::clamp(target, 0, static_cast<int>(rows.size()) - 1);
    if (target == current) return;
    current = target;
    notify([](DataLink* l) { l->RecordMoved(); });
}

void DatasetImpl::Refresh() {
    CheckActive();
    CheckBrowseMode();
    const std::vector<OwnedValue> key = current >= 0 ? rowKey(currentPhysical()) : std::vector<OwnedValue>();
    const bool keyByRowid = rowidKey_;
    Close();
    Open();
    if (key.empty() || keyByRowid != rowidKey_) return;
    for (int pos = 0; pos < static_cast<int>(rows.size()); ++pos) {
        const std::vector<OwnedValue> k = rowKey(rows[static_cast<size_t>(pos)]);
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
    if (state == DataSetState::Inactive) return QVariant();
    return ToVariant(columns_[static_cast<size_t>(field)].kind, CurrentRef(field));
}

bool DatasetImpl::FieldIsNull(int field) const {
    return state == DataSetState::Inactive || CurrentRef(field).type == ValueType::Null;
}

QString DatasetImpl::FieldText(int field) const {
    if (state == DataSetState::Inactive) return QString();
    // A text the field could not take is shown as typed, so the user can correct it
    // (an ISO date-time typed into a date field would otherwise show as a plain date).
    if (isPending())
        if (const BufferEntry* e = bufferEntry(field); e && e->invalid) return BytesText(e->value.bytes);
    return ToText(columns_[static_cast<size_t>(field)].kind, CurrentRef(field));
}

bool DatasetImpl::FieldHasInvalidText(int field) const {
    if (!isPending()) return false;
    const BufferEntry* e = bufferEntry(field);
    return e && e->invalid;
}

void DatasetImpl::setBuffer(int field, OwnedValue value, bool invalid, bool markModified) {
    BufferEntry* entry = nullptr;
    for (BufferEntry& e : buffer_)
        if (e.field == field) entry = &e;
    if (!entry) {
        buffer_.push_back(BufferEntry{field, {}, false});
        entry = &buffer_.back();
    }
    entry->value = std::move(value);
    entry->invalid = invalid;
    rowsChanged();
    if (!markModified) return;
    modified = true;
    Field* f = fields[static_cast<size_t>(field)].get();
    notify([f](DataLink* l) { l->RecordChanged(f); });
}

void DatasetImpl::SetFieldValue(int field, const QVariant& value) {
    CheckActive();
    if (!isPending()) throw Error(QString::fromLatin1(kNotEditingMessage));
    Converted c = FromVariant(columns_[static_cast<size_t>(field)].kind, value);
    setBuffer(field, std::move(c.value), c.invalid, true);
}

void DatasetImpl::SetFieldText(int field, const QString& text) {
    CheckActive();
    if (!isPending()) throw Error(QString::fromLatin1(kNotEditingMessage));
    Converted c = FromText(columns_[static_cast<size_t>(field)].kind, text);
    setBuffer(field, std::move(c.value), c.invalid, true);
}

QVariant DatasetImpl::ValueAt(int row, int field) const {
    if (row < 0 || row >= static_cast<int>(rows.size()) || field < 0 || field >= columnCount()) return QVariant();
    return ToVariant(columns_[static_cast<size_t>(field)].kind, rowRef(row, field));
}

QString DatasetImpl::TextAt(int row, int field) const {
    if (row < 0 || row >= static_cast<int>(rows.size()) || field < 0 || field >= columnCount()) return QString();
    if (row == current) return FieldText(field);
    return ToText(columns_[static_cast<size_t>(field)].kind, rowRef(row, field));
}

int DatasetImpl::FindRow(int field, const QVariant& value) const {
    if (field < 0 || field >= columnCount() || rows.empty()) return -1;
    const Converted wanted = FromVariant(columns_[static_cast<size_t>(field)].kind, value);
    const ValueRef w = wanted.value.ref();
    if (findCache_.size() != columns_.size()) findCache_.assign(columns_.size(), std::nullopt);
    std::optional<FindIndex>& index = findCache_[static_cast<size_t>(field)];
    if (!index) {
        index.emplace();
        index->reserve(rows.size());
        for (int pos = 0; pos < static_cast<int>(rows.size()); ++pos) index->emplace_back(KeyHash(rowRef(pos, field)), pos);
        std::sort(index->begin(), index->end());
    }
    const std::uint64_t h = KeyHash(w);
    auto it = std::lower_bound(index->begin(), index->end(), std::make_pair(h, std::numeric_limits<int>::min()));
    for (; it != index->end() && it->first == h; ++it)
        if (KeyEqual(rowRef(it->second, field), w)) return it->second;
    return -1;
}

// --- storing

std::vector<OwnedValue> DatasetImpl::rowKey(int physical) const {
    std::vector<OwnedValue> key;
    if (rowidKey_) {
        key.push_back(IntValue(rowids_[static_cast<size_t>(physical)]));
    } else {
        for (int c : keyColumns_) key.push_back(OwnedValue::Of(Ref(cell(physical, c))));
    }
    return key;
}

QByteArray DatasetImpl::keyCondition(int physical, std::vector<OwnedValue>& values) const {
    if (!rowidKey_ && keyColumns_.empty())
        throw Error(QStringLiteral("The table \"%1\" has no key, so its records cannot be changed.").arg(tableName));
    values = rowKey(physical);
    return rowidKey_ ? QByteArrayLiteral("rowid = ?") : primaryKeyCondition();
}

QByteArray DatasetImpl::primaryKeyCondition() const {
    QByteArray cond;
    for (int c : keyColumns_) {
        if (!cond.isEmpty()) cond += " AND ";
        cond += columns_[static_cast<size_t>(c)].quoted + " IS ?";
    }
    return cond;
}

bool DatasetImpl::rowExists(sqlite::Database& db, const QByteArray& condition, const std::vector<OwnedValue>& values) {
    sqlite::Reused st(db, QByteArray("SELECT 1 FROM " + quoted(tableName) + " WHERE " + condition).toStdString());
    for (size_t i = 0; i < values.size(); ++i) bind(*st, static_cast<int>(i) + 1, values[i].ref());
    return st->Step();
}

void DatasetImpl::storeNew(sqlite::Database& db) {
    const QByteArray table = quoted(tableName);
    QByteArray sql = "INSERT INTO " + table;
    if (buffer_.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        QByteArray names, marks;
        for (const BufferEntry& e : buffer_) {
            if (!names.isEmpty()) {
                names += ", ";
                marks += ", ";
            }
            names += columns_[static_cast<size_t>(e.field)].quoted;
            marks += "?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    sqlite::Transaction tx(db);
    {
        sqlite::Reused insert(db, sql.toStdString());
        for (size_t i = 0; i < buffer_.size(); ++i) bind(*insert, static_cast<int>(i) + 1, buffer_[i].value.ref());
        try {
            insert->Run();
        } catch (const Error& e) {
            // The engine says "full" also when an ever-increasing key has reached its
            // largest value, which no amount of disk space cures.
            if ((e.code() & 0xff) == SQLITE_FULL && keysUsedUp(db, tableName))
                throw Error(QStringLiteral("No new record can be added to \"%1\": its key range is exhausted (the last key "
                                           "given out is the largest there is).")
                                .arg(tableName),
                            ErrorKind::KeyRangeExhausted, e.code());
            throw;
        }
    }
    // Read the row back, so that what the engine assigned (the key, defaults) is in it.
    const std::int64_t rowid = db.LastInsertRowid();
    QByteArray select = "SELECT " + selectList() + " FROM " + table + " WHERE ";
    std::vector<OwnedValue> keyValues;
    if (hasRowid_) {
        select += "rowid = ?";
        keyValues.push_back(IntValue(rowid));
    } else {
        select += primaryKeyCondition();
        for (int c : keyColumns_) {
            const BufferEntry* e = bufferEntry(c);
            keyValues.push_back(e ? e->value : OwnedValue());
        }
    }
    const size_t at = cells_.size();
    {
        sqlite::Reused st(db, select.toStdString());
        for (size_t i = 0; i < keyValues.size(); ++i) bind(*st, static_cast<int>(i) + 1, keyValues[i].ref());
        if (!st->Step()) throw Error(QStringLiteral("The stored record could not be read back."));
        cells_.resize(at + columns_.size());
        readRow(*st, rowidKey_ ? 1 : 0, &cells_[at]);
        if (rowidKey_) rowids_.push_back(st->Int(0));
    }
    try {
        tx.Commit();
    } catch (...) {
        cells_.resize(at);
        if (rowidKey_) rowids_.pop_back();
        throw;
    }
    const int phys = physicalCount() - 1;
    dead_.push_back(0);
    rows[static_cast<size_t>(current)] = phys;
    if (masterLink_) extra_.push_back(phys);
}

void DatasetImpl::storeChanged(sqlite::Database& db) {
    if (buffer_.empty()) return;
    const int phys = currentPhysical();
    const QByteArray table = quoted(tableName);
    std::vector<OwnedValue> keyValues;
    const QByteArray cond = keyCondition(phys, keyValues);
    QByteArray sets, guards;
    for (const BufferEntry& e : buffer_) {
        const QByteArray& name = columns_[static_cast<size_t>(e.field)].quoted;
        if (!sets.isEmpty()) sets += ", ";
        sets += name + " = ?";
        guards += " AND " + name + " IS ?";
    }
    sqlite::Transaction tx(db);
    {
        sqlite::Reused update(db, QByteArray("UPDATE " + table + " SET " + sets + " WHERE " + cond + guards).toStdString());
        int n = 1;
        for (const BufferEntry& e : buffer_) bind(*update, n++, e.value.ref());
        for (const OwnedValue& k : keyValues) bind(*update, n++, k.ref());
        for (const BufferEntry& e : buffer_) bind(*update, n++, Ref(cell(phys, e.field)));
        update->Run();
    }
    if (db.Changes() == 0) {
        const bool exists = rowExists(db, cond, keyValues);
        tx.Rollback();
        throw ConflictError(exists ? kRowChanged : kRowDeleted);
    }
    // The key after the update: changed key fields take their new values.
    std::vector<OwnedValue> newKey = keyValues;
    if (!rowidKey_)
        for (size_t i = 0; i < keyColumns_.size(); ++i)
            if (const BufferEntry* e = bufferEntry(keyColumns_[i])) newKey[i] = e->value;
    const std::uint64_t oldHash = masterLink_ ? rowKeyHash(phys) : 0;
    Cell* row = rowCells(phys);
    const std::vector<Cell> saved(row, row + columns_.size());
    {
        sqlite::Reused st(db, QByteArray("SELECT " + selectList() + " FROM " + table + " WHERE " + cond).toStdString());
        for (size_t i = 0; i < newKey.size(); ++i) bind(*st, static_cast<int>(i) + 1, newKey[i].ref());
        if (!st->Step()) throw Error(QStringLiteral("The stored record could not be read back."));
        readRow(*st, rowidKey_ ? 1 : 0, row);
    }
    try {
        tx.Commit();
    } catch (...) {
        std::copy(saved.begin(), saved.end(), rowCells(phys));
        throw;
    }
    if (masterLink_ && rowKeyHash(phys) != oldHash) orderDirty_ = true;
}

void DatasetImpl::deleteStored(sqlite::Database& db) {
    const int phys = currentPhysical();
    std::vector<OwnedValue> keyValues;
    const QByteArray cond = keyCondition(phys, keyValues);
    QByteArray guards;
    for (const Column& c : columns_) guards += " AND " + c.quoted + " IS ?";
    sqlite::Transaction tx(db);
    {
        sqlite::Reused del(db, QByteArray("DELETE FROM " + quoted(tableName) + " WHERE " + cond + guards).toStdString());
        int n = 1;
        for (const OwnedValue& k : keyValues) bind(*del, n++, k.ref());
        for (int c = 0; c < columnCount(); ++c) bind(*del, n++, Ref(cell(phys, c)));
        del->Run();
    }
    if (db.Changes() == 0) {
        const bool exists = rowExists(db, cond, keyValues);
        tx.Rollback();
        throw ConflictError(exists ? kRowChanged : kRowDeleted);
    }
    tx.Commit();
}

}  // namespace db
