/*
 * Feeds a table view from a dataset, keeping its own row counts and turning the dataset's notices
 * into Qt's model signals. Notices arrive through Link: inserted and removed rows are announced
 * one range at a time, while opening, a new source or a notice that does not fit the model's
 * counts goes through Rebuild. Rows come and go between Changing(true) and Changing(false), and
 * windowChanged is told before the closing call. Cell and indicator reads go the other way,
 * through DataRow, which stays right while a change is half announced. Cells not read yet are
 * gathered by WantRow and fetched later on the event loop.
 */
#include "controls/DataGridModel.h"

#include "controls/Messages.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <exception>

// Forwards the dataset's notices to the model, which owns the link and is set as its owner on
// construction, so owner_ is not checked for null.
class DataGridModel::Link : public db::DataLink {
public:
    explicit Link(DataGridModel* owner) : owner_(owner) {}
    void ActiveChanged() override { owner_->Rebuild(); }
    void DataSetChanged() override { owner_->Rebuild(); }
    void RecordMoved() override { owner_->CurrentRowChanged(); }
    void RecordChanged(db::Field* field) override { owner_->RecordChanged(field); }
    // The indicator's sign depends on the dataset's state, so it is refreshed even though the
    // record is the same. That also sends recordMoved, ahead of stateChanged.
    void StateChanged() override {
        owner_->CurrentRowChanged();
        Notify(owner_->listener_.stateChanged);
    }
    void RowsInserted(int first, int count) override { owner_->RowsInserted(first, count); }
    void RowsRemoved(int first, int count) override { owner_->RowsRemoved(first, count); }
    void RowsChanged(int first, int count) override { owner_->RowsChanged(first, count); }
    void UpdateData() override { Notify(owner_->listener_.updateData); }
    void DataSourceChanged() override { owner_->Rebuild(); }
    // These are the columns asked for, not those shown: the list is empty when the grid shows
    // every field.
    QStringList FieldNames() const override { return Names(owner_->columns_); }
    static QStringList Names(const std::vector<Column>& columns) {
        QStringList names;
        for (const Column& c : columns) names.append(c.fieldName);
        return names;
    }

private:
    DataGridModel* owner_;
};

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(this)) {}

// The link leaves its source quietly as it goes, as every control's link does.
DataGridModel::~DataGridModel() = default;

// The link tells the model of the new source, which rebuilds it.
void DataGridModel::SetDataSource(db::DataSource* source) { link_->SetDataSource(source); }

db::DataSource* DataGridModel::DataSource() const { return link_->GetDataSource(); }

db::TableDataset* DataGridModel::DataSet() const { return link_->DataSet(); }

bool DataGridModel::Active() const { return link_->Active(); }

void DataGridModel::SetColumns(std::vector<Column> columns) {
    // Checked before columns_ is assigned: a throw here leaves the old columns in place and the
    // view untouched.
    link_->CheckFields(Link::Names(columns));
    columns_ = std::move(columns);
    Rebuild();
}

void DataGridModel::SetEditable(bool on) {
    editable_ = on;
    // The flags of the cells depend on editable_, so the view is told to look at them again. An
    // empty window has no valid corner indexes to send.
    if (rows_ > 0 && !shown_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
}

bool DataGridModel::EditTyped() { return link_->EditTyped(); }
bool DataGridModel::Typed() const { return link_->Typed(); }
void DataGridModel::SetTyped(bool on) { link_->SetTyped(on); }
bool DataGridModel::Entering() const { return link_->Entering(); }

// The Active() test comes first because it also guards the DataSet() call below; a shown column
// whose name the dataset lacks has field -1 and gives nullptr.
db::Field* DataGridModel::FieldOf(int column) const {
    if (!Active() || column < 0 || column >= int(shown_.size()) || shown_[column].field < 0) return nullptr;
    return DataSet()->FieldAt(shown_[column].field);
}

int DataGridModel::ColumnWidth(int column) const {
    return column >= 0 && column < int(shown_.size()) ? shown_[column].width : -1;
}

void DataGridModel::Rebuild() {
    std::vector<Shown> shown;
    db::TableDataset* ds = Active() ? DataSet() : nullptr;
    // A column list keeps its titles while the dataset is closed, with field -1, so closing and
    // reopening takes the path without a reset and the widths survive. Without a list the columns
    // come from the fields, so closing removes them and resets.
    if (!columns_.empty()) {
        for (const Column& c : columns_) {
            const db::Field* f = ds ? ds->FindField(c.fieldName) : nullptr;
            shown.push_back({c.fieldName, f ? f->Index() : -1, c.width, c.alignment});
        }
    } else if (ds) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            shown.push_back({ds->FieldAt(i)->Name(), i, -1, Qt::AlignLeft | Qt::AlignVCenter});
    }
    const int records = ds ? ds->RecordCount() : 0;
    // The last allowed top still fills the window: 1000 records with a capacity of 200 give at
    // most 800. A table shorter than the capacity gives 0.
    const int top = ds ? std::clamp(top_, 0, std::max(0, records - capacity_)) : 0;
    const int current = ds ? ds->RecNo() : -1;

    const bool sameColumns = shown.size() == shown_.size() &&
                             std::equal(shown.begin(), shown.end(), shown_.begin(),
                                        [](const Shown& a, const Shown& b) { return a.title == b.title; });
    if (!sameColumns) {
        // Columns came or went: only then a reset, since it also drops the widths.
        Changing(true);
        announcing_ = true;
        beginResetModel();
        shown_ = std::move(shown);
        records_ = records;
        top_ = top;
        // Wanted() reads records_ and top_, so both must be set before this.
        rows_ = Wanted();
        moved_ = moved_ || current != currentRow_;
        currentRow_ = current;
        endResetModel();
        announcing_ = false;
        // announcing_ is already false here, so a listener may call SetWindow. That sends a
        // Changing pair of its own inside this one, so the listener has to cope with nested pairs.
        Notify(listener_.windowChanged);
        Changing(false);
        Notify(listener_.layoutChanged);
        Notify(listener_.recordMoved);
        return;
    }

    // The titles and their number are the same, so this needs no begin and end calls; the field
    // indexes, widths and alignments may still differ, and the dataChanged below has the cells
    // drawn again.
    shown_ = std::move(shown);
    Changing(true);
    records_ = records;
    top_ = top;
    FitRows();
    Notify(listener_.windowChanged);
    Changing(false);
    if (rows_ > 0) {
        if (!shown_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    moved_ = moved_ || current != currentRow_;
    currentRow_ = current;
    Notify(listener_.recordMoved);
}

// With 250 records and a capacity of 200, top 50 gives 200 rows and top 100 gives 150. A top past
// the end gives 0.
int DataGridModel::Wanted() const { return std::max(0, std::min(records_ - top_, capacity_)); }

// The counts change between Qt's begin and end calls, so that the view sees the old rows before
// and the new ones after. With a count of 0 or less nothing is announced, but newTop and settle
// still take effect.
void DataGridModel::RemoveRows(int first, int count, int newTop, bool settle) {
    QScopedValueRollback guard(announcing_, true);
    if (count > 0) beginRemoveRows(QModelIndex(), first, first + count - 1);
    rows_ -= std::max(0, count);
    top_ = newTop;
    // Cleared before the end call, since the view may read cells during it and DataRow must then
    // answer with the new numbering.
    if (settle) shift_ = 0;
    if (count > 0) endRemoveRows();
}

void DataGridModel::InsertRows(int first, int count, int newTop, bool settle) {
    QScopedValueRollback guard(announcing_, true);
    if (count > 0) beginInsertRows(QModelIndex(), first, first + count - 1);
    rows_ += std::max(0, count);
    top_ = newTop;
    if (settle) shift_ = 0;
    if (count > 0) endInsertRows();
}

// Adds or drops rows at the bottom, so the rows above keep their numbers and the view's current
// cell stays where it is unless its own row goes.
void DataGridModel::FitRows() {
    const int want = Wanted();
    if (rows_ > want)
        RemoveRows(want, rows_ - want, top_, false);
    else if (rows_ < want)
        InsertRows(rows_, want - rows_, top_, false);
}

void DataGridModel::SetWindow(int top, int capacity) {
    if (announcing_) return;
    // A capacity below 1 counts as 1, so a table with records shows at least one row.
    capacity_ = std::max(1, capacity);
    top = Active() && DataSet() ? std::clamp(top, 0, std::max(0, records_ - capacity_)) : 0;
    if (top == top_ && rows_ == Wanted()) return;
    Changing(true);
    // With 1000 records, capacity 200 and top 100, moving to 130 removes the first 30 rows and
    // FitRows adds 30 below. Moving to 70 inserts 30 above, making 230 rows for a moment, and
    // FitRows drops the last 30. Moving to 400 shares nothing, so all 200 rows go and 200 new ones
    // come.
    const int step = top - top_;
    // Rows the old and the new window share stay model rows, so that the view's
    // current cell and selection stay on their records.
    if (step > 0 && step < rows_)
        RemoveRows(0, step, top, false);
    else if (step < 0 && -step < rows_)
        InsertRows(0, -step, top, false);
    else if (step != 0)
        RemoveRows(0, rows_, top, false);
    FitRows();
    Changing(false);
}

int DataGridModel::RowOf(int record) const {
    return record >= top_ && record < top_ + rows_ ? record - top_ : -1;
}

void DataGridModel::RowsInserted(int first, int count) {
    db::TableDataset* ds = DataSet();
    // A notice that does not add up with the model's own count cannot be announced as a range
    // without putting the view out of step, so everything is rebuilt.
    if (!ds || count <= 0 || first < 0 || first > records_ || records_ + count != ds->RecordCount()) return Rebuild();
    // The current record is followed to its new number, so that CurrentRowChanged below does not
    // take the shift for a move.
    if (currentRow_ >= first) currentRow_ += count;
    Changing(true);
    // From here until the change is settled, DataRow translates the old row numbers to the
    // dataset's new ones.
    shiftFirst_ = first;
    shift_ = count;
    records_ += count;
    const int at = first - top_;
    if (at < 0) {
        // Above the window: it goes on showing the same records.
        top_ += count;
        // No rows are announced in this case, and top_ already uses the new numbering, so the
        // shift must end here or it would be applied twice.
        shift_ = 0;
    } else if (at < rows_ || (at == rows_ && rows_ < capacity_)) {
        // Inside: the rows pushed past the capacity leave first.
        const int fit = std::min(count, capacity_ - at);
        // With capacity 5, top 0 and 5 rows, one record inserted at 2 gives fit 1 and keep 4. The
        // row of old record 4 leaves, reported as record 5 because the dataset has already
        // renumbered it, and then one row is inserted at 2.
        if (const int keep = capacity_ - fit; rows_ > keep) {
            if (listener_.leaving) listener_.leaving(top_ + keep + count, top_ + rows_ - 1 + count);
            RemoveRows(keep, rows_ - keep, top_, false);
        }
        InsertRows(at, fit, top_, true);
    } else {
        shift_ = 0;
    }
    FitRows();
    Notify(listener_.windowChanged);
    Changing(false);
    CurrentRowChanged();
}

void DataGridModel::RowsRemoved(int first, int count) {
    db::TableDataset* ds = DataSet();
    if (!ds || count <= 0 || first < 0 || first + count > records_ || records_ - count != ds->RecordCount())
        return Rebuild();
    if (currentRow_ >= first + count)
        currentRow_ -= count;
    else if (currentRow_ >= first)
        currentRow_ = -1;
    Changing(true);
    shiftFirst_ = first;
    shift_ = -count;
    records_ -= count;
    // With top 100, removing 20 records from 90 on gives above 10, from 100 and to 110: ten rows
    // go from the start of the window and the top becomes 90. When the range misses the window,
    // the row count is 0 or less and the call just moves the top and ends the shift.
    const int above = std::max(0, std::min(first + count, top_) - first);
    const int from = std::max(first, top_), to = std::min(first + count, top_ + rows_);
    // Records gone above the window take its top with them; those inside go as rows,
    // and the window fills up again from below.
    RemoveRows(from - top_, std::max(0, to - from), top_ - above, true);
    // When too few records follow, the window stays shorter than its capacity, since the top is
    // not moved up here; SetWindow and Rebuild do that.
    FitRows();
    Notify(listener_.windowChanged);
    Changing(false);
    CurrentRowChanged();
}

void DataGridModel::WantRow(int row) {
    if (readFailed_) return;
    // The first request starts the range and later ones widen it: rows 40, 12 and 55 become one
    // read of 12 to 55, including those between.
    wantFirst_ = readPosted_ ? std::min(wantFirst_, row) : row;
    wantLast_ = readPosted_ ? std::max(wantLast_, row) : row;
    if (readPosted_) return;
    readPosted_ = true;
    // Not while the view paints: rows may come or go with the page, and a failure is
    // shown in a box.
    QMetaObject::invokeMethod(this, [this] { ReadWanted(); }, Qt::QueuedConnection);
}

void DataGridModel::ReadWanted() {
    // Cleared before reading, so that a row asked for during the read posts a new one. The dataset
    // may have closed since the read was posted, hence the check below.
    readPosted_ = false;
    db::TableDataset* ds = Active() ? DataSet() : nullptr;
    if (!ds) return;
    // A read that failed is tried again once the user moves, not at every painting.
    if (!ui::Guarded([&] { ds->ReadRows(wantFirst_, wantLast_); })) {
        readFailed_ = true;
        return;
    }
    if (rows_ > 0 && !shown_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
}

void DataGridModel::CurrentRowChanged() {
    // Allows reads again after a failed one; until then WantRow ignores requests.
    readFailed_ = false;
    const db::TableDataset* ds = Active() ? DataSet() : nullptr;
    const int now = ds ? ds->RecNo() : -1;
    if (now != currentRow_) {
        const int before = currentRow_;
        currentRow_ = now;
        // Stays set until TakeMoved() collects it, because recordMoved is also sent when the
        // record is the same.
        moved_ = true;
        RefreshIndicator(before);
    }
    RefreshIndicator(now);
    Notify(listener_.recordMoved);
}

void DataGridModel::RecordChanged(db::Field* field) {
    const int row = RowOf(currentRow_);
    if (row < 0 || shown_.empty()) return;
    int first = 0, last = int(shown_.size()) - 1;
    // A null field means the whole row is drawn again; a field that no column shows needs no
    // drawing.
    if (field) {
        first = -1;
        for (int c = 0; c < int(shown_.size()); ++c)
            if (shown_[c].field == field->Index()) first = last = c;
        if (first < 0) return;
    }
    emit dataChanged(index(row, first), index(row, last));
}

void DataGridModel::RowsChanged(int first, int count) {
    // The records' rows within the window, drawn again with their indicators.
    const int from = std::max(first, top_), to = std::min(first + count, top_ + rows_);
    if (from >= to) return;
    if (!shown_.empty()) emit dataChanged(index(from - top_, 0), index(to - 1 - top_, int(shown_.size()) - 1));
    emit headerDataChanged(Qt::Vertical, from - top_, to - 1 - top_);
}

void DataGridModel::RefreshIndicator(int record) {
    const int row = RowOf(record);
    if (row >= 0) emit headerDataChanged(Qt::Vertical, row, row);
}

// With 2 records inserted at 3, old record 3 is read from dataset row 5. With 2 removed at 3,
// records 3 and 4 give -1 and record 5 is read from row 3. Records before 3 are the same in both
// cases.
int DataGridModel::DataRow(int row) const {
    if (row < 0) return -1;
    const int record = top_ + row;
    if (shift_ == 0 || record < shiftFirst_) return record;
    if (shift_ < 0 && record < shiftFirst_ - shift_) return -1;
    return record + shift_;
}

QString DataGridModel::Indicator(int record) const {
    const db::TableDataset* ds = Active() ? DataSet() : nullptr;
    // DataRow gives -1 for a removed row, which would match a RecNo() of -1, so negative records
    // are turned away as well.
    if (!ds || record != ds->RecNo() || record < 0) return QString();
    // A record another desk changed while it is edited here keeps the user's values: marked.
    if (ds->ChangedElsewhere(record) != db::OtherChange::None) return QStringLiteral("!");
    switch (ds->State()) {
    case db::DataSetState::Edit: return QStringLiteral("I");
    case db::DataSetState::Insert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
    }
}

int DataGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= int(shown_.size())) return {};
    const Shown& c = shown_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const db::TableDataset* ds = Active() ? DataSet() : nullptr;
        const int row = DataRow(index.row());
        if (!ds || c.field < 0 || row < 0 || row >= ds->RecordCount()) return QString();
        // Asking for the row only notes it for a later read, so painting does not wait; the cell
        // is drawn again when ReadWanted sends dataChanged.
        if (ds->RowUnread(row)) const_cast<DataGridModel*>(this)->WantRow(row);
        return ds->TextAt(row, c.field);
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(c.alignment);
    default: return {};
    }
}

QString DataGridModel::ChangedElsewhereText(int record) const {
    const db::TableDataset* ds = Active() ? DataSet() : nullptr;
    switch (ds && record >= 0 ? ds->ChangedElsewhere(record) : db::OtherChange::None) {
    case db::OtherChange::Changed:
        return tr("Ovaj zapis je u međuvremenu promenio drugi korisnik. Vaše izmene su zadržane; "
                  "pri čuvanju se proverava da li se slažu s njegovim.");
    case db::OtherChange::Deleted: return tr("Ovaj zapis je u međuvremenu obrisao drugi korisnik. Vaše izmene su zadržane.");
    case db::OtherChange::None: break;
    }
    return QString();
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(shown_.size())) return {};
        if (role == Qt::DisplayRole) return shown_[section].title;
        return {};
    }
    if (role == Qt::DisplayRole) return Indicator(DataRow(section));
    if (role == Qt::ToolTipRole) return ChangedElsewhereText(DataRow(section));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Cells of every row are marked editable if their column has a field; SetText is what holds
    // edits to the current record.
    if (editable_ && FieldOf(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool DataGridModel::SetText(const QModelIndex& index, const QString& text) {
    if (!index.isValid()) return false;
    db::Field* field = FieldOf(index.column());
    // Compared through DataRow, so that the check also holds while inserted or removed rows are
    // still being announced. A field found by FieldOf means the dataset is there and open.
    if (!field || DataRow(index.row()) != DataSet()->RecNo()) return false;
    field->SetText(text);
    return true;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    // Qt's callers know only true or false; the grid's own commit calls SetText inside
    // its guard, which shows the reason.
    try {
        return SetText(index, value.toString());
    } catch (const std::exception&) {
        return false;
    }
}
