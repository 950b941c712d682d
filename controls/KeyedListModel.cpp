/*
 * Holds one unbroken run of records in rows_ and serves it to Qt views as a flat table, with list_
 * doing the reading. Open fills the run, fetchMore extends it at the back and FetchBefore at the
 * front, each continuing from the key at that edge, while RowOfKey replaces it when the wanted key
 * is not held. A read that returns fewer rows than asked for marks that end as reached, which
 * stops further reads there. Row numbers are positions in the run, so a reset or an insertion in
 * front makes them stale; keys stay usable.
 */
#include "controls/KeyedListModel.h"

#include "controls/Messages.h"

#include <utility>

KeyedListModel::KeyedListModel(QObject* parent) : KeyedListModel(nullptr, parent) {}

// list_ is never null after this, so the other methods use it unchecked.
KeyedListModel::KeyedListModel(std::unique_ptr<db::KeyedList> list, QObject* parent)
    : LookupList(parent), list_(list ? std::move(list) : std::make_unique<db::KeyedList>()) {}

KeyedListModel::~KeyedListModel() = default;

void KeyedListModel::Open(db::Connection* connection, const QString& table, const QString& keyField,
                          const QStringList& listFields) {
    beginResetModel();
    rows_.clear();
    // The first page starts at the table's first record, so atStart_ stays true.
    atStart_ = atEnd_ = true;
    names_ = listFields;
    try {
        list_->Open(connection, table, keyField, listFields);
        rows_ = list_->After({}, kPage);
        // A table of exactly 100 records leaves this false; the next fetch then returns nothing
        // and sets it.
        atEnd_ = rows_.size() < static_cast<size_t>(kPage);
    } catch (...) {
        list_->Close();
        rows_.clear();
        // The reset must be ended before the exception leaves, or attached views would wait for it
        // forever.
        endResetModel();
        throw;
    }
    endResetModel();
}

void KeyedListModel::Close() {
    beginResetModel();
    list_->Close();
    rows_.clear();
    atStart_ = atEnd_ = true;
    endResetModel();
}

QVariant KeyedListModel::KeyAt(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)].key : QVariant();
}

int KeyedListModel::held(const QVariant& key) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key) return static_cast<int>(i);
    return -1;
}

int KeyedListModel::RowOfKey(const QVariant& key) {
    if (!list_->Active() || !key.isValid() || key.isNull()) return -1;
    if (const int row = held(key); row >= 0) return row;
    std::optional<db::KeyedList::Row> found = list_->Find(key);
    if (!found) return -1;
    // The window moves to the record's neighbourhood, half a page either side.
    std::vector<db::KeyedList::Row> before = list_->Before(found->key, kPage / 2);
    // Both reads come before the reset begins, so one that throws leaves the rows and the views
    // untouched.
    std::vector<db::KeyedList::Row> after = list_->After(found->key, kPage / 2);
    beginResetModel();
    atStart_ = before.size() < static_cast<size_t>(kPage / 2);
    atEnd_ = after.size() < static_cast<size_t>(kPage / 2);
    rows_ = std::move(before);
    // The record lands right behind those before it: row 50 after a full half page, row 3 when
    // only three precede it.
    const int row = static_cast<int>(rows_.size());
    rows_.push_back(std::move(*found));
    for (db::KeyedList::Row& r : after) rows_.push_back(std::move(r));
    endResetModel();
    return row;
}

// The key returned may lie outside the rows held; RowOfKey then brings it in.
QVariant KeyedListModel::FindText(const QString& text, const QVariant& from, bool after) {
    if (!list_->Active()) return {};
    return list_->FindText(text, from, after);
}

void KeyedListModel::HoldAround(int row) {
    // A full page put in front turns row 0 into row 100, so the caller must look its row up again.
    if (row == 0 && !atStart_) FetchBefore();
    if (row >= 0 && row + 1 >= static_cast<int>(rows_.size()) && !atEnd_) fetchMore(QModelIndex());
}

int KeyedListModel::FetchBefore() {
    if (atStart_ || rows_.empty() || !list_->Active()) return 0;
    std::vector<db::KeyedList::Row> before = list_->Before(rows_.front().key, kPage);
    atStart_ = before.size() < static_cast<size_t>(kPage);
    if (before.empty()) return 0;
    const int n = static_cast<int>(before.size());
    beginInsertRows(QModelIndex(), 0, n - 1);
    rows_.insert(rows_.begin(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
    endInsertRows();
    // The count lets a view shift its scroll position by as many rows.
    return n;
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int KeyedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const QStringList& texts = rows_[static_cast<size_t>(index.row())].texts;
    return index.column() < texts.size() ? QVariant(texts[index.column()]) : QVariant();
}

QVariant KeyedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < names_.size())
        return names_[section];
    return LookupList::headerData(section, orientation, role);
}

bool KeyedListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && list_->Active() && !atEnd_;
}

// Asked by a view scrolled to the last row held; a failure to read is shown later, the
// rows held staying as they were.
void KeyedListModel::fetchMore(const QModelIndex& parent) {
    ui::Guarded([&] {
        if (!canFetchMore(parent)) return;
        // With no rows held, the invalid key reads from the start, as in Open.
        std::vector<db::KeyedList::Row> more = list_->After(rows_.empty() ? QVariant() : rows_.back().key, kPage);
        atEnd_ = more.size() < static_cast<size_t>(kPage);
        if (more.empty()) return;
        const int first = static_cast<int>(rows_.size());
        // Qt takes the last row inclusively: 40 more after 100 held are rows 100 to 139.
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(more.size()) - 1);
        for (db::KeyedList::Row& r : more) rows_.push_back(std::move(r));
        endInsertRows();
    }, ui::Report::Later);
}
