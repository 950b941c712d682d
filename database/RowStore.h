#pragma once
// The rows a dataset has read, kept by column at the size of their values: per column
// a payload of 4 bytes a row (8 once a value needs them: a real, a number beyond 32
// bits) and a bit for NULL; the type once for a column whose values are all of one
// type, per row only in a column that mixes them (as a file's column may). Text and
// blob bytes live in the store's arena; a column keeps each of its texts there once
// and a row names it by its number, until most of its texts turn out to differ (names,
// titles), when each row says where its own are. Physical rows are never renumbered: a
// deleted row is only marked dead, and a row read again (its values after a store) is
// overwritten in place.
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
    bool Dead(int row) const { return dead_[static_cast<size_t>(row)]; }
    void Kill(int row) { dead_[static_cast<size_t>(row)] = true; }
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
    // One column's values. A row's payload is an integer, a real's bits or its text:
    // 4 bytes a row while every payload fits in 32 bits (integers of that range, texts
    // by their number in the column's list of texts), 8 once one does not.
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
            const std::uint64_t bits = bitsAt(row);
            switch (v.type) {
            case ValueType::Null: break;
            case ValueType::Int: v.i = static_cast<std::int64_t>(bits); break;
            case ValueType::Real: std::memcpy(&v.d, &bits, sizeof v.d); break;
            case ValueType::Text:
            case ValueType::Blob: v.s = Arena::At(textAt(bits)); break;
            }
            return v;
        }
        // Whether the column's values are all integers (no NULL), in ascending order.
        bool IntegersInOrder() const;
        // known: where the value's bytes are kept already (a row put back), or null.
        void Push(const ValueRef& v, const char* known, Arena& arena);
        void Put(std::size_t row, const ValueRef& v, const char* known, Arena& arena);
        void Pop();
        // Row r of the column becomes what row order[r] was.
        void Permute(const std::vector<int>& order);

    private:
        std::size_t size() const { return wide_ ? bits64_.size() : bits32_.size(); }
        std::uint64_t bitsAt(std::size_t row) const {
            return wide_ ? bits64_[row] : static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(bits32_[row])));
        }
        const char* textAt(std::uint64_t bits) const {
            return listed_ ? texts_[static_cast<std::size_t>(bits)] : reinterpret_cast<const char*>(static_cast<std::uintptr_t>(bits));
        }
        void setBits(std::size_t row, std::uint64_t bits);
        void widen();
        // The payload of a text: its number in the list (an equal text listed before, else
        // a new one) or, once the column stops listing, where its bytes are.
        std::uint64_t textBits(std::string_view bytes, const char* known, Arena& arena);
        void growSlots();
        // Most of the column's texts differ (names, titles): listing them costs more
        // than it keeps, so each row says where its bytes are from now on.
        void stopListing();
        void setNull(std::size_t row, bool null);

        bool wide_ = false;
        std::vector<std::uint32_t> bits32_;
        std::vector<std::uint64_t> bits64_;
        std::vector<std::uint64_t> nulls_;  // a bit per row
        ValueType type_ = ValueType::Null;  // of every value that is not NULL, until mixed
        std::vector<ValueType> types_;      // per row, once the column mixes types
        // The texts met so far, each once, while listed_; slots_ finds one by its bytes
        // (open addressing, its number + 1; 0: free).
        bool listed_ = true;
        std::vector<const char*> texts_;
        std::vector<std::uint32_t> slots_;
        std::size_t seen_ = 0;
    };

    void pushRow(const ValueRef* values);

    std::vector<Column> columns_;
    bool withRowIds_ = false;
    Arena arena_;
    std::vector<std::int64_t> rowIds_;
    std::vector<bool> dead_;  // a bit a row
    std::vector<ValueRef> values_;  // of the row being appended
};

}  // namespace db
