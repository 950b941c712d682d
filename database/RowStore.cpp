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
    arena_.Clear();
}

void RowStore::Reserve(std::size_t rows) {
    cells_.reserve(rows * columns_);
    dead_.reserve(rows);
    if (withRowIds_) rowIds_.reserve(rows);
}

void RowStore::read(const engine::Statement& st, Cell* out) {
    const int first = withRowIds_ ? 1 : 0;
    for (std::size_t c = 0; c < columns_; ++c) {
        const ValueRef v = st.Column(first + static_cast<int>(c));
        Cell& cell = out[c];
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
    }
}

int RowStore::Append(const engine::Statement& st) {
    const std::size_t at = cells_.size();
    cells_.resize(at + columns_);
    read(st, &cells_[at]);
    if (withRowIds_) rowIds_.push_back(st.Column(0).i);
    dead_.push_back(0);
    return Count() - 1;
}

void RowStore::DropLast() {
    cells_.resize(cells_.size() - columns_);
    if (withRowIds_) rowIds_.pop_back();
    dead_.pop_back();
}

std::vector<Cell> RowStore::Replace(int row, const engine::Statement& st) {
    Cell* cells = &cells_[static_cast<size_t>(row) * columns_];
    std::vector<Cell> saved(cells, cells + columns_);
    read(st, cells);
    return saved;
}

void RowStore::Restore(int row, const std::vector<Cell>& saved) {
    std::copy(saved.begin(), saved.end(), cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * columns_));
}

}  // namespace db
