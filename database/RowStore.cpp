/*
 * Keeps a table's rows in memory by column, each value as a bit pattern with its null flag and
 * type held beside it. Text and blob bytes lie in one arena shared by all the columns, and the
 * patterns only lead to them. Rows enter through Adopt or Append, and Replace and Restore
 * overwrite one in place. A row is its position, the same in each column, in dead_ and, where they
 * are kept, in rowIds_, so whatever adds, drops or reorders rows must treat them all alike.
 * Replaced or dropped text stays in the arena until Reset, and undoing a Replace relies on that.
 */
#include "database/RowStore.h"

#include <algorithm>
#include <functional>

namespace db {

namespace {

std::uint64_t realBits(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Judged as a signed number: -1 fits although its 64 bits are all ones, 3000000000 does not. The
// bits of a real such as 1.0 do not fit either, so storing it widens the column.
bool fits32(std::uint64_t bits) {
    const auto v = static_cast<std::int64_t>(bits);
    return v >= INT32_MIN && v <= INT32_MAX;
}

// order[r] is the old place of the value that goes to r: {a, b, c} by {2, 0, 1} becomes {c, a, b}.
// The old capacity is kept, so room reserved for later rows survives a sort.
template <class T>
void permute(std::vector<T>& values, const std::vector<int>& order) {
    std::vector<T> moved;
    moved.reserve(values.capacity());
    for (int r : order) moved.push_back(values[static_cast<size_t>(r)]);
    values.swap(moved);
}

}  // namespace

// --- a column

void RowStore::Column::Clear() {
    // Swapped out, not cleared: a large table's memory goes back when it closes.
    *this = Column();
}

void RowStore::Column::Reserve(std::size_t rows) {
    if (wide_)
        bits64_.reserve(rows);
    else
        bits32_.reserve(rows);
    // One word holds the null bits of 64 rows, rounded up: 65 rows take two words.
    nulls_.reserve((rows + 63) / 64);
    if (!types_.empty()) types_.reserve(rows);
}

Cell RowStore::Column::At(std::size_t row) const {
    Cell c;
    c.type = TypeAt(row);
    c.len = 0;
    const std::uint64_t bits = bitsAt(row);
    switch (c.type) {
    case ValueType::Null: c.i = 0; break;
    case ValueType::Int: c.i = static_cast<std::int64_t>(bits); break;
    case ValueType::Real: std::memcpy(&c.d, &bits, sizeof c.d); break;
    case ValueType::Text:
    case ValueType::Blob:
        // The cell points into the arena and copies nothing, so it is good only until the arena is
        // cleared.
        c.p = textAt(bits);
        c.len = static_cast<std::uint32_t>(Arena::At(c.p).size());
        break;
    }
    return c;
}

// True only for a column of nothing but integers, none less than the one before; equal neighbours
// pass. A null is stored as zero bits and would be compared as 0, so one null bit set is enough to
// refuse.
bool RowStore::Column::IntegersInOrder() const {
    if (type_ != ValueType::Int || !types_.empty()) return false;
    for (std::uint64_t word : nulls_)
        if (word != 0) return false;
    for (std::size_t r = 1; r < size(); ++r)
        if (static_cast<std::int64_t>(bitsAt(r)) < static_cast<std::int64_t>(bitsAt(r - 1))) return false;
    return true;
}

// wide_ is set last, because bitsAt has to read the narrow values while they are copied.
void RowStore::Column::widen() {
    bits64_.reserve(bits32_.capacity());
    for (std::size_t r = 0; r < bits32_.size(); ++r) bits64_.push_back(bitsAt(r));
    std::vector<std::uint32_t>().swap(bits32_);
    wide_ = true;
}

void RowStore::Column::setBits(std::size_t row, std::uint64_t bits) {
    if (!wide_ && !fits32(bits)) widen();
    if (wide_)
        bits64_[row] = bits;
    else
        bits32_[row] = static_cast<std::uint32_t>(bits);
}

// Turns each row's index into texts_ into the arena pointer it stood for. A pointer needs the
// 64-bit form, hence the widening first, and texts_ can go only after the last row is converted.
void RowStore::Column::stopListing() {
    if (!wide_) widen();
    for (std::size_t r = 0; r < bits64_.size(); ++r) {
        const ValueType t = TypeAt(r);
        if (t == ValueType::Text || t == ValueType::Blob)
            bits64_[r] = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texts_[static_cast<std::size_t>(bits64_[r])]));
    }
    listed_ = false;
    std::vector<const char*>().swap(texts_);
    std::vector<std::uint32_t>().swap(slots_);
}

// A slot holds a text's index plus one, so that 0 can mean free. The size starts at 16 and
// doubles, staying a power of two, which the mask needs; places depend on the mask, so every text
// is placed anew.
void RowStore::Column::growSlots() {
    std::vector<std::uint32_t> fresh(std::max<std::size_t>(16, slots_.size() * 2), 0);
    const std::size_t mask = fresh.size() - 1;
    for (std::size_t n = 0; n < texts_.size(); ++n) {
        std::size_t i = std::hash<std::string_view>()(Arena::At(texts_[n])) & mask;
        while (fresh[i] != 0) i = (i + 1) & mask;
        fresh[i] = static_cast<std::uint32_t>(n + 1);
    }
    slots_.swap(fresh);
}

// Gives the bits that stand for a text: its index in texts_ while the column lists them, so
// repeated texts share one copy and small numbers, else its arena pointer. The check runs when
// seen_ is a power of two from 16384 on; there 8193 listed texts end the listing and 8192 do not.
// A known pointer is bytes already in the arena, used instead of storing them again.
std::uint64_t RowStore::Column::textBits(std::string_view bytes, const char* known, Arena& arena) {
    // Checked as the column fills: once most of its texts differ, it stops listing them.
    // Not before many are seen: a table in date order meets a new date in each of its
    // first rows and few after.
    if (listed_ && ++seen_ >= 16384 && (seen_ & (seen_ - 1)) == 0 && texts_.size() * 2 > seen_) stopListing();
    if (!listed_) return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(known ? known : arena.Store(bytes)));
    // At most half the slots are ever taken (a ninth text turns 16 into 32), so the probe below
    // always meets a free one and ends.
    if ((texts_.size() + 1) * 2 > slots_.size()) growSlots();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>()(bytes) & mask;; i = (i + 1) & mask) {
        std::uint32_t& slot = slots_[i];
        if (slot == 0) {
            texts_.push_back(known ? known : arena.Store(bytes));
            slot = static_cast<std::uint32_t>(texts_.size());
            return slot - 1;
        }
        if (Arena::At(texts_[slot - 1]) == bytes) return slot - 1;
    }
}

void RowStore::Column::setNull(std::size_t row, bool null) {
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        nulls_[row >> 6] |= bit;
    else
        nulls_[row >> 6] &= ~bit;
}

// Adds a blank place to each array first, since Put writes only to a row that exists.
void RowStore::Column::Push(const ValueRef& v, const char* known, Arena& arena) {
    const std::size_t row = size();
    if ((row & 63) == 0) nulls_.push_back(0);
    if (wide_)
        bits64_.push_back(0);
    else
        bits32_.push_back(0);
    if (!types_.empty()) types_.push_back(ValueType::Null);
    Put(row, v, known, arena);
}

void RowStore::Column::Put(std::size_t row, const ValueRef& v, const char* known, Arena& arena) {
    std::uint64_t bits = 0;
    switch (v.type) {
    case ValueType::Null: break;
    case ValueType::Int: bits = static_cast<std::uint64_t>(v.i); break;
    case ValueType::Real: bits = realBits(v.d); break;
    case ValueType::Text:
    case ValueType::Blob: bits = textBits(v.s, known, arena); break;
    }
    // Null flag and type change only after textBits, which may call stopListing, and that reads
    // every row by the type it still has.
    setNull(row, v.type == ValueType::Null);
    setBits(row, bits);
    // A null leaves the types alone, so a column's type is that of its first value that is not
    // null.
    if (v.type == ValueType::Null) return;
    if (!types_.empty()) {
        types_[row] = v.type;
    } else if (type_ == ValueType::Null) {
        type_ = v.type;
    } else if (type_ != v.type) {
        // The first value of another type: from now on each row says its own.
        types_.assign(size(), type_);
        types_.reserve(wide_ ? bits64_.capacity() : bits32_.capacity());
        types_[row] = v.type;
    }
}

void RowStore::Column::Pop() {
    if (wide_)
        bits64_.pop_back();
    else
        bits32_.pop_back();
    if (!types_.empty()) types_.pop_back();
    // The size is already the smaller one here: going from 65 rows to 64 drops the second word.
    // Otherwise the dropped row's bit stays, and the next Push writes it anew.
    if ((size() & 63) == 0) nulls_.pop_back();
}

void RowStore::Column::Permute(const std::vector<int>& order) {
    if (wide_)
        permute(bits64_, order);
    else
        permute(bits32_, order);
    if (!types_.empty()) permute(types_, order);
    std::vector<std::uint64_t> nulls(nulls_.size(), 0);
    for (std::size_t r = 0; r < order.size(); ++r) {
        const auto from = static_cast<std::size_t>(order[r]);
        if ((nulls_[from >> 6] >> (from & 63)) & 1) nulls[r >> 6] |= std::uint64_t(1) << (r & 63);
    }
    nulls_.swap(nulls);
}

// --- the store

void RowStore::Reset(int columnCount, bool withRowIds) {
    withRowIds_ = withRowIds;
    for (Column& c : columns_) c.Clear();
    columns_.resize(static_cast<size_t>(columnCount));
    std::vector<std::int64_t>().swap(rowIds_);
    std::vector<bool>().swap(dead_);
    arena_.Clear();
}

// rows is the total to make room for, not the number to add.
void RowStore::Reserve(std::size_t rows) {
    for (Column& c : columns_) c.Reserve(rows);
    dead_.reserve(rows);
    if (withRowIds_) rowIds_.reserve(rows);
}

void RowStore::pushRow(const ValueRef* values) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        columns_[c].Push(values[c], nullptr, arena_);
    }
    dead_.push_back(false);
}

// Fills no row ids, so it suits only a store kept without them; rows that carry ids come through
// Append.
void RowStore::Adopt(std::unique_ptr<engine::Rows> rows) {
    const int count = rows->Count();
    if (count == 0 || columns_.empty()) return;
    Reserve(dead_.size() + static_cast<size_t>(count));
    values_.resize(columns_.size());
    for (int r = 0; r < count; ++r) {
        rows->Read(r, 0, static_cast<int>(columns_.size()), values_.data());
        pushRow(values_.data());
    }
    // rows, and what the engine held for them, go here.
}

// With row ids, the statement's column 0 is the id and the table's columns start at 1.
int RowStore::Append(const engine::Statement& st) {
    const int first = withRowIds_ ? 1 : 0;
    values_.resize(columns_.size());
    st.Columns(first, static_cast<int>(columns_.size()), values_.data());
    pushRow(values_.data());
    if (withRowIds_) rowIds_.push_back(st.Column(0).i);
    return Count() - 1;
}

void RowStore::DropLast() {
    for (Column& c : columns_) c.Pop();
    if (withRowIds_) rowIds_.pop_back();
    dead_.pop_back();
}

// The cells returned point at the old bytes, which Put does not overwrite, so Restore can put them
// back as long as no Reset comes between. The row id is not touched.
std::vector<Cell> RowStore::Replace(int row, const engine::Statement& st) {
    const int first = withRowIds_ ? 1 : 0;
    std::vector<Cell> saved;
    saved.reserve(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        saved.push_back(column.At(static_cast<size_t>(row)));
        column.Put(static_cast<size_t>(row), st.Column(first + static_cast<int>(c)), nullptr, arena_);
    }
    return saved;
}

void RowStore::Restore(int row, const std::vector<Cell>& saved) {
    // The bytes the row held are where they were: none is kept again.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Cell& cell = saved[c];
        const bool bytes = cell.type == ValueType::Text || cell.type == ValueType::Blob;
        columns_[c].Put(static_cast<size_t>(row), Ref(cell), bytes ? cell.p : nullptr, arena_);
    }
}

// Changes row numbers, so any taken before the call may then name another row. Rows with equal
// keys keep their order.
void RowStore::SortBy(const std::vector<int>& columns) {
    // One integer key, as most tables have, mostly in order already: checked straight
    // on its column.
    if (columns.size() == 1 && columns_[static_cast<size_t>(columns.front())].IntegersInOrder()) return;
    const auto less = [&](int a, int b) {
        for (int c : columns) {
            const ValueRef x = RefAt(a, c), y = RefAt(b, c);
            // Integers, as keys mostly are, without the general comparison.
            const int cmp = x.type == ValueType::Int && y.type == ValueType::Int ? (x.i < y.i ? -1 : x.i > y.i ? 1 : 0)
                                                                               : KeyCompare(x, y);
            if (cmp != 0) return cmp < 0;
        }
        return false;
    };
    const int count = Count();
    int first = 1;
    while (first < count && !less(first, first - 1)) ++first;
    // No row is less than the one before it, or there are fewer than two: nothing to move.
    if (first >= count) return;
    // Row numbers are sorted, not rows: keys 5, 1, 3 give the order 1, 2, 0, which is then applied
    // to every array.
    std::vector<int> order(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) order[static_cast<size_t>(r)] = r;
    std::stable_sort(order.begin(), order.end(), less);
    for (Column& c : columns_) c.Permute(order);
    permute(dead_, order);
    if (withRowIds_) permute(rowIds_, order);
}

}  // namespace db
