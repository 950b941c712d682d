#pragma once
// The rows a dataset has read, kept by column at the size of their values: per column
// 8 bytes a row (an integer, a real, or where the row's text is) and a bit for NULL;
// the type once for a column whose values are all of one type, per row only in a column
// that mixes them (as a file's column may). Text and blob bytes live in the store's
// arena, and a text a column holds often (a date, a surname, an address) is kept there
// once for all its rows. Physical rows are never renumbered: a deleted row is only
// marked dead, and a row read again (its values after a store) is overwritten in place.
// Internal to the data layer.
//
// The bytes of a text handed out (RefAt, At, Replace's saved row) stay where they are
// until Reset, whatever is replaced, restored or sorted meanwhile.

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

    int Count() const { return columns_.empty() ? 0 : static_cast<int>(dead_.size()); }
    Cell At(int row, int column) const { return columns_[static_cast<size_t>(column)].At(static_cast<size_t>(row)); }
    ValueRef RefAt(int row, int column) const { return columns_[static_cast<size_t>(column)].Ref(static_cast<size_t>(row)); }
    bool Dead(int row) const { return dead_[static_cast<size_t>(row)] != 0; }
    void Kill(int row) { dead_[static_cast<size_t>(row)] = 1; }
    std::int64_t RowId(int row) const { return rowIds_[static_cast<size_t>(row)]; }

    // Takes the rows of a run handed over whole as the rows of this store, which is
    // without row ids: each is converted now, and what the engine held goes with rows.
    void Adopt(std::unique_ptr<engine::Rows> rows);
    // Appends the statement's current row; returns its number.
    int Append(const engine::Statement& st);
    // Takes back the row appended last (its store was not committed).
    void DropLast();
    // Overwrites a row with the statement's current row; what it held comes back, to
    // undo it with Restore.
    std::vector<Cell> Replace(int row, const engine::Statement& st);
    void Restore(int row, const std::vector<Cell>& saved);
    // Puts the rows in the order of these columns' values (KeyCompare): row numbers
    // change. Nothing moves when they are in that order already.
    void SortBy(const std::vector<int>& columns);

private:
    // The texts of one column seen so far, to keep each once. A column whose texts are
    // mostly different (names, titles) stops looking.
    class TextSet {
    public:
        // Where bytes are kept: the place of an equal text kept before, else a new one.
        const char* Keep(std::string_view bytes, Arena& arena);
        void Clear();

    private:
        void grow();
        std::vector<const char*> slots_;  // open addressing; null: free
        std::size_t used_ = 0;
        std::size_t seen_ = 0;
        bool off_ = false;
    };

    class Column {
    public:
        void Clear();
        void Reserve(std::size_t rows);
        ValueType TypeAt(std::size_t row) const {
            if ((nulls_[row >> 6] >> (row & 63)) & 1) return ValueType::Null;
            return types_.empty() ? type_ : types_[row];
        }
        Cell At(std::size_t row) const;
        ValueRef Ref(std::size_t row) const {
            ValueRef v;
            v.type = TypeAt(row);
            const std::uint64_t bits = bits_[row];
            switch (v.type) {
            case ValueType::Null: break;
            case ValueType::Int: v.i = static_cast<std::int64_t>(bits); break;
            case ValueType::Real: std::memcpy(&v.d, &bits, sizeof v.d); break;
            case ValueType::Text:
            case ValueType::Blob: v.s = Arena::At(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(bits))); break;
            }
            return v;
        }
        // Whether the column's values are all integers (no NULL), in ascending order.
        bool IntegersInOrder() const;
        // The value's cell, its bytes kept in the arena.
        Cell Keep(const ValueRef& v, Arena& arena);
        void Push(const Cell& c);
        void Put(std::size_t row, const Cell& c);
        void Pop();
        // Row r of the column becomes what row order[r] was.
        void Permute(const std::vector<int>& order);

    private:
        void setNull(std::size_t row, bool null);

        std::vector<std::uint64_t> bits_;
        std::vector<std::uint64_t> nulls_;  // a bit per row
        ValueType type_ = ValueType::Null;  // of every value that is not NULL, until mixed
        std::vector<ValueType> types_;      // per row, once the column mixes types
        TextSet texts_;
    };

    void pushRow(const ValueRef* values);

    std::vector<Column> columns_;
    bool withRowIds_ = false;
    Arena arena_;
    std::vector<std::int64_t> rowIds_;
    std::vector<std::uint8_t> dead_;
    std::vector<ValueRef> values_;  // of the row being appended
};

}  // namespace db
