#include "database/RowStore.h"

#include <algorithm>
#include <functional>

namespace db {

namespace {

std::uint64_t bitsOf(const Cell& c) {
    switch (c.type) {
    case ValueType::Int: return static_cast<std::uint64_t>(c.i);
    case ValueType::Real: {
        std::uint64_t bits;
        std::memcpy(&bits, &c.d, sizeof bits);
        return bits;
    }
    case ValueType::Text:
    case ValueType::Blob: return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c.p));
    case ValueType::Null: break;
    }
    return 0;
}

template <class T>
void permute(std::vector<T>& values, const std::vector<int>& order) {
    std::vector<T> moved;
    moved.reserve(values.capacity());
    for (int r : order) moved.push_back(values[static_cast<size_t>(r)]);
    values.swap(moved);
}

}  // namespace

// --- the texts of a column

const char* RowStore::TextSet::Keep(std::string_view bytes, Arena& arena) {
    if (off_ || bytes.empty()) return arena.Store(bytes);
    // Checked as the column fills: once most of its texts differ, looking costs more
    // than it keeps.
    if (++seen_ >= 1024 && (seen_ & (seen_ - 1)) == 0 && used_ * 2 > seen_) {
        off_ = true;
        std::vector<const char*>().swap(slots_);
        return arena.Store(bytes);
    }
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>()(bytes) & mask;; i = (i + 1) & mask) {
        const char*& slot = slots_[i];
        if (!slot) {
            slot = arena.Store(bytes);
            ++used_;
            return slot;
        }
        if (Arena::At(slot) == bytes) return slot;
    }
}

void RowStore::TextSet::grow() {
    std::vector<const char*> old(std::max<std::size_t>(16, slots_.size() * 2), nullptr);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const char* p : old) {
        if (!p) continue;
        std::size_t i = std::hash<std::string_view>()(Arena::At(p)) & mask;
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = p;
    }
}

void RowStore::TextSet::Clear() {
    std::vector<const char*>().swap(slots_);
    used_ = seen_ = 0;
    off_ = false;
}

// --- a column

void RowStore::Column::Clear() {
    // Swapped out, not cleared: a large table's memory goes back when it closes.
    std::vector<std::uint64_t>().swap(bits_);
    std::vector<std::uint64_t>().swap(nulls_);
    std::vector<ValueType>().swap(types_);
    type_ = ValueType::Null;
    texts_.Clear();
}

void RowStore::Column::Reserve(std::size_t rows) {
    bits_.reserve(rows);
    nulls_.reserve((rows + 63) / 64);
    if (!types_.empty()) types_.reserve(rows);
}

Cell RowStore::Column::At(std::size_t row) const {
    Cell c;
    c.type = TypeAt(row);
    c.len = 0;
    const std::uint64_t bits = bits_[row];
    switch (c.type) {
    case ValueType::Null: c.i = 0; break;
    case ValueType::Int: c.i = static_cast<std::int64_t>(bits); break;
    case ValueType::Real: std::memcpy(&c.d, &bits, sizeof c.d); break;
    case ValueType::Text:
    case ValueType::Blob:
        c.p = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(bits));
        c.len = static_cast<std::uint32_t>(Arena::At(c.p).size());
        break;
    }
    return c;
}

bool RowStore::Column::IntegersInOrder() const {
    if (type_ != ValueType::Int || !types_.empty()) return false;
    for (std::uint64_t word : nulls_)
        if (word != 0) return false;
    for (std::size_t r = 1; r < bits_.size(); ++r)
        if (static_cast<std::int64_t>(bits_[r]) < static_cast<std::int64_t>(bits_[r - 1])) return false;
    return true;
}

Cell RowStore::Column::Keep(const ValueRef& v, Arena& arena) {
    Cell c;
    c.len = 0;
    c.type = v.type;
    switch (v.type) {
    case ValueType::Null: c.i = 0; break;
    case ValueType::Int: c.i = v.i; break;
    case ValueType::Real: c.d = v.d; break;
    case ValueType::Text:
    case ValueType::Blob:
        c.p = texts_.Keep(v.s, arena);
        c.len = static_cast<std::uint32_t>(v.s.size());
        break;
    }
    return c;
}

void RowStore::Column::setNull(std::size_t row, bool null) {
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        nulls_[row >> 6] |= bit;
    else
        nulls_[row >> 6] &= ~bit;
}

void RowStore::Column::Push(const Cell& c) {
    const std::size_t row = bits_.size();
    if ((row & 63) == 0) nulls_.push_back(0);
    bits_.push_back(0);
    if (!types_.empty()) types_.push_back(ValueType::Null);
    Put(row, c);
}

void RowStore::Column::Put(std::size_t row, const Cell& c) {
    setNull(row, c.type == ValueType::Null);
    bits_[row] = bitsOf(c);
    if (c.type == ValueType::Null) return;
    if (!types_.empty()) {
        types_[row] = c.type;
    } else if (type_ == ValueType::Null) {
        type_ = c.type;
    } else if (type_ != c.type) {
        // The first value of another type: from now on each row says its own.
        types_.assign(bits_.size(), type_);
        types_.reserve(bits_.capacity());
        types_[row] = c.type;
    }
}

void RowStore::Column::Pop() {
    bits_.pop_back();
    if (!types_.empty()) types_.pop_back();
    if ((bits_.size() & 63) == 0) nulls_.pop_back();
}

void RowStore::Column::Permute(const std::vector<int>& order) {
    permute(bits_, order);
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
    std::vector<std::uint8_t>().swap(dead_);
    arena_.Clear();
}

void RowStore::Reserve(std::size_t rows) {
    for (Column& c : columns_) c.Reserve(rows);
    dead_.reserve(rows);
    if (withRowIds_) rowIds_.reserve(rows);
}

void RowStore::pushRow(const ValueRef* values) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        column.Push(column.Keep(values[c], arena_));
    }
    dead_.push_back(0);
}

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

std::vector<Cell> RowStore::Replace(int row, const engine::Statement& st) {
    const int first = withRowIds_ ? 1 : 0;
    std::vector<Cell> saved;
    saved.reserve(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        saved.push_back(column.At(static_cast<size_t>(row)));
        column.Put(static_cast<size_t>(row), column.Keep(st.Column(first + static_cast<int>(c)), arena_));
    }
    return saved;
}

void RowStore::Restore(int row, const std::vector<Cell>& saved) {
    for (std::size_t c = 0; c < columns_.size(); ++c) columns_[c].Put(static_cast<size_t>(row), saved[c]);
}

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
    if (first >= count) return;
    std::vector<int> order(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) order[static_cast<size_t>(r)] = r;
    std::stable_sort(order.begin(), order.end(), less);
    for (Column& c : columns_) c.Permute(order);
    permute(dead_, order);
    if (withRowIds_) permute(rowIds_, order);
}

}  // namespace db
