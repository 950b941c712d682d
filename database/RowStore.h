#pragma once
// The rows a dataset has read, kept row-major as compact cells whose text lives in an
// arena. Physical rows are never renumbered: a deleted row is only marked dead, and a
// row read again (its values after a store) is overwritten in place. Internal to the
// data layer.

#include "database/Cells.h"
#include "database/Engine.h"

#include <cstdint>
#include <vector>

namespace db {

class RowStore {
public:
    // Empties the store for rows of columnCount columns; withRowIds: each row read
    // carries the engine's row id in front of its columns.
    void Reset(int columnCount, bool withRowIds);
    // Room for so many rows in all, so that reading them does not grow the store often.
    void Reserve(std::size_t rows);

    int Count() const { return columns_ == 0 ? 0 : static_cast<int>(cells_.size() / columns_); }
    const Cell& At(int row, int column) const { return cells_[static_cast<size_t>(row) * columns_ + static_cast<size_t>(column)]; }
    ValueRef RefAt(int row, int column) const { return Ref(At(row, column)); }
    bool Dead(int row) const { return dead_[static_cast<size_t>(row)] != 0; }
    void Kill(int row) { dead_[static_cast<size_t>(row)] = 1; }
    std::int64_t RowId(int row) const { return rowIds_[static_cast<size_t>(row)]; }

    // Appends the statement's current row; returns its number.
    int Append(const engine::Statement& st);
    // Takes back the row appended last (its store was not committed).
    void DropLast();
    // Overwrites a row with the statement's current row; what it held comes back, to
    // undo it with Restore.
    std::vector<Cell> Replace(int row, const engine::Statement& st);
    void Restore(int row, const std::vector<Cell>& saved);
    // Puts the rows in the order of these columns' values (KeyCompare), read rows only:
    // row numbers change. Nothing moves when they are in that order already.
    void SortBy(const std::vector<int>& columns);

private:
    Cell cellOf(const ValueRef& v);
    void read(const engine::Statement& st, Cell* out);

    std::size_t columns_ = 0;
    bool withRowIds_ = false;
    Arena arena_;
    std::vector<Cell> cells_;
    std::vector<std::int64_t> rowIds_;
    std::vector<std::uint8_t> dead_;
    std::vector<ValueRef> values_;  // of the row being appended
};

}  // namespace db
