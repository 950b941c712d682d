#include "database/RowStore.h"

#include <algorithm>

namespace db {

void RowStore::Reset(int columnCount, bool withRowIds) {
    columns_ = static_cast<std::size_t>(columnCount);
    withRowIds_ = withRowIds;
    // Swapped out, not cleared: a large table's memory goes back when it closes.
    std::vector<Cell>().swap(cells_);
    std::vector<std::int64_t>().swap(rowIds_);
    std::vector<std::uint8_t>().swap(dead_);
    dropAdopted();
    arena_.Clear();
}

void RowStore::Reserve(std::size_t rows) {
    cells_.reserve(rows * columns_);
    dead_.reserve(rows);
    if (withRowIds_) rowIds_.reserve(rows);
}

Cell RowStore::cellOf(const ValueRef& v) const {
    Cell cell;
    cell.len = 0;
    cell.type = v.type;
    switch (v.type) {
    case ValueType::Null: cell.i = 0; break;
    case ValueType::Int: cell.i = v.i; break;
    case ValueType::Real: cell.d = v.d; break;
    case ValueType::Text:
    case ValueType::Blob:
        cell.p = arena_.Store(v.s);
        cell.len = static_cast<std::uint32_t>(v.s.size());
        break;
    }
    return cell;
}

void RowStore::read(const engine::Statement& st, Cell* out) {
    const int first = withRowIds_ ? 1 : 0;
    for (std::size_t c = 0; c < columns_; ++c) out[c] = cellOf(st.Column(first + static_cast<int>(c)));
}

void RowStore::Adopt(std::unique_ptr<engine::Rows> rows) {
    dropAdopted();
    const auto count = static_cast<std::size_t>(rows->Count());
    if (count == 0 || columns_ == 0) return;
    cells_.resize(count * columns_);
    dead_.resize(count, 0);
    filled_.assign(count, 0);
    adopted_ = std::move(rows);
}

void RowStore::fill(int row) const {
    values_.resize(columns_);
    adopted_->Read(row, 0, static_cast<int>(columns_), values_.data());
    Cell* out = &cells_[static_cast<size_t>(row) * columns_];
    for (std::size_t c = 0; c < columns_; ++c) out[c] = cellOf(values_[c]);
    filled_[static_cast<size_t>(row)] = 1;
    // Every row read: what came from the engine can go.
    if (++filledCount_ == filled_.size()) dropAdopted();
}

void RowStore::fillAll() const {
    for (std::size_t r = 0; r < filled_.size(); ++r)
        if (!filled_[r]) fill(static_cast<int>(r));
}

void RowStore::dropAdopted() const {
    adopted_.reset();
    std::vector<std::uint8_t>().swap(filled_);
    filledCount_ = 0;
}

int RowStore::Append(const engine::Statement& st) {
    // Cell by cell onto the end: a whole table's rows come through here, and growing the
    // cells by a row at a time would go through the library's slow path each time.
    const int first = withRowIds_ ? 1 : 0;
    values_.resize(columns_);
    st.Columns(first, static_cast<int>(columns_), values_.data());
    for (const ValueRef& v : values_) cells_.push_back(cellOf(v));
    if (withRowIds_) rowIds_.push_back(st.Column(0).i);
    dead_.push_back(0);
    return Count() - 1;
}

void RowStore::DropLast() {
    // A store takes back a row of its own, after the adopted ones; were it one of them,
    // it would go unread.
    if (!filled_.empty() && static_cast<size_t>(Count()) == filled_.size()) {
        if (filled_.back()) --filledCount_;
        filled_.pop_back();
        if (filledCount_ == filled_.size()) dropAdopted();
    }
    cells_.resize(cells_.size() - columns_);
    if (withRowIds_) rowIds_.pop_back();
    dead_.pop_back();
}

std::vector<Cell> RowStore::Replace(int row, const engine::Statement& st) {
    At(row, 0);  // an adopted row is read first, so that what it held comes back
    Cell* cells = &cells_[static_cast<size_t>(row) * columns_];
    std::vector<Cell> saved(cells, cells + columns_);
    read(st, cells);
    return saved;
}

void RowStore::Restore(int row, const std::vector<Cell>& saved) {
    std::copy(saved.begin(), saved.end(), cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * columns_));
}

void RowStore::SortBy(const std::vector<int>& columns) {
    // Adopted rows in order, as a server mostly sends them, stay unread (the engine
    // checks their key straight on what it holds); any to move are read first.
    if (adopted_) {
        if (columns.size() == 1 && filledCount_ == 0 && static_cast<size_t>(Count()) == filled_.size() &&
            adopted_->IntegersInOrder(columns.front()))
            return;
        fillAll();
    }
    const auto less = [&](int a, int b) {
        for (int c : columns) {
            const Cell &x = At(a, c), &y = At(b, c);
            // Integers, as keys mostly are, without the general comparison.
            const int cmp = x.type == ValueType::Int && y.type == ValueType::Int ? (x.i < y.i ? -1 : x.i > y.i ? 1 : 0)
                                                                               : KeyCompare(Ref(x), Ref(y));
            if (cmp != 0) return cmp < 0;
        }
        return false;
    };
    const int count = Count();
    int first = 1;
    if (columns.size() == 1) {
        // One integer key, as most tables have: checked straight on its cells.
        const std::size_t c = static_cast<std::size_t>(columns.front());
        const Cell* cell = cells_.data() + c;
        while (first < count && cell[columns_].type == ValueType::Int && cell->type == ValueType::Int && cell->i <= cell[columns_].i) {
            ++first;
            cell += columns_;
        }
    }
    while (first < count && !less(first, first - 1)) ++first;
    if (first >= count) return;
    std::vector<int> order(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) order[static_cast<size_t>(r)] = r;
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<Cell> cells;
    cells.reserve(cells_.capacity());
    std::vector<std::int64_t> rowIds;
    std::vector<std::uint8_t> dead;
    dead.reserve(dead_.capacity());
    if (withRowIds_) rowIds.reserve(rowIds_.capacity());
    for (int r : order) {
        const Cell* row = &cells_[static_cast<size_t>(r) * columns_];
        cells.insert(cells.end(), row, row + columns_);
        dead.push_back(dead_[static_cast<size_t>(r)]);
        if (withRowIds_) rowIds.push_back(rowIds_[static_cast<size_t>(r)]);
    }
    cells_.swap(cells);
    dead_.swap(dead);
    if (withRowIds_) rowIds_.swap(rowIds);
}

}  // namespace db
