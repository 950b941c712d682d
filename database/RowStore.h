#pragma once
// The rows a dataset has read, kept row-major as compact cells whose text lives in an
// arena. Physical rows are never renumbered: a deleted row is only marked dead, and a
// row read again (its values after a store) is overwritten in place. Internal to the
// data layer.
//
// Rows an engine hands over whole (a server's result, see Adopt) are kept as they came
// and each is converted into cells the first time anything reads it: a large table then
// opens in the time the server takes to send it. Reading such a row is not a change of
// what the store holds, so it happens behind the const accessors.

#include "database/Cells.h"
#include "database/engine/Engine.h"

#include <cstdint>
#include <memory>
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
    const Cell& At(int row, int column) const {
        if (static_cast<size_t>(row) < filled_.size() && !filled_[static_cast<size_t>(row)]) fill(row);
        return cells_[static_cast<size_t>(row) * columns_ + static_cast<size_t>(column)];
    }
    ValueRef RefAt(int row, int column) const { return Ref(At(row, column)); }
    bool Dead(int row) const { return dead_[static_cast<size_t>(row)] != 0; }
    void Kill(int row) { dead_[static_cast<size_t>(row)] = 1; }
    std::int64_t RowId(int row) const { return rowIds_[static_cast<size_t>(row)]; }

    // Takes the rows of a run handed over whole as the rows of this store, which is empty
    // and without row ids; each is read from them when it is first wanted.
    void Adopt(std::unique_ptr<engine::Rows> rows);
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
    Cell cellOf(const ValueRef& v) const;
    void read(const engine::Statement& st, Cell* out);
    // Converts an adopted row not read yet into its cells.
    void fill(int row) const;
    void fillAll() const;
    void dropAdopted() const;

    std::size_t columns_ = 0;
    bool withRowIds_ = false;
    mutable Arena arena_;
    mutable std::vector<Cell> cells_;
    std::vector<std::int64_t> rowIds_;
    std::vector<std::uint8_t> dead_;
    mutable std::vector<ValueRef> values_;  // of the row being appended or filled
    // The adopted rows (the store's first ones) while some are not read yet; per row,
    // whether it has been; how many have.
    mutable std::unique_ptr<engine::Rows> adopted_;
    mutable std::vector<std::uint8_t> filled_;
    mutable std::size_t filledCount_ = 0;
};

}  // namespace db
