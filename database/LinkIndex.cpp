/*
 * Finds rows by the values of some columns, either by binary search over a sorted list of row
 * numbers or in a map filled value by value. Reset chooses the columns and the way; for a whole
 * table Build must follow before Find can see the rows already there, while on demand a nullopt
 * from Find asks the caller for AddRead. Stored tells the index of later writes. A hash only
 * narrows the search, and the values themselves decide.
 */
#include "database/LinkIndex.h"

#include <algorithm>

namespace db {

void LinkIndex::Reset(std::vector<int> columns, bool onDemand) {
    columns_ = std::move(columns);
    onDemand_ = onDemand;
    inValueOrder_ = false;
    // The swap gives the memory back, which clear() would not.
    std::vector<int>().swap(order_);
    extra_.clear();
    dirty_ = false;
    read_.clear();
}

std::uint64_t LinkIndex::HashOf(int row, const RowStore& store) const {
    std::uint64_t h = 0;
    for (int c : columns_) h = KeyHash(store.RefAt(row, c), h);
    return h;
}

// Must chain the parts just as HashOf does, from 0 and in the order of columns_, or a search by
// hash would miss rows that hold the value.
std::uint64_t LinkIndex::hashOf(const LinkValue& value) {
    std::uint64_t h = 0;
    for (const OwnedValue& v : value) h = KeyHash(v.ref(), h);
    return h;
}

// The value needs a part for each of columns_, in the same order.
bool LinkIndex::holds(int row, const LinkValue& value, const RowStore& store) const {
    if (store.Dead(row)) return false;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (!KeyEqual(store.RefAt(row, columns_[i]), value[i].ref())) return false;
    return true;
}

namespace {

int compareRows(const RowStore& store, const std::vector<int>& columns, int a, int b) {
    for (int c : columns)
        if (const int cmp = KeyCompare(store.RefAt(a, c), store.RefAt(b, c)); cmp != 0) return cmp;
    return 0;
}

// Orders as compareRows does, column by column until one differs; the binary search in Find
// depends on the two agreeing.
int compareToValue(const RowStore& store, const std::vector<int>& columns, int row, const LinkValue& value) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (const int cmp = KeyCompare(store.RefAt(row, columns[i]), value[i].ref()); cmp != 0) return cmp;
    return 0;
}

}  // namespace

void LinkIndex::Build(const RowStore& store) {
    order_.clear();
    order_.reserve(static_cast<size_t>(store.Count()));
    inValueOrder_ = true;
    for (int r = 0; r < store.Count(); ++r) {
        if (store.Dead(r)) continue;
        // Comparing neighbours is enough to prove the order, and equal ones keep it: 3, 5, 5, 9
        // stays in value order, while 3, 5, 4 falls back to hashes at the third row.
        if (inValueOrder_ && !order_.empty() && compareRows(store, columns_, order_.back(), r) > 0) inValueOrder_ = false;
        order_.push_back(r);
    }
    if (!inValueOrder_) {
        // Each hash is computed once, not at every comparison. Pairs with equal hashes sort by row
        // number, so the rows of one value stay ascending.
        std::vector<std::pair<std::uint64_t, int>> keyed;
        keyed.reserve(order_.size());
        for (int r : order_) keyed.emplace_back(HashOf(r, store), r);
        std::sort(keyed.begin(), keyed.end());
        for (size_t i = 0; i < keyed.size(); ++i) order_[i] = keyed[i].second;
    }
    extra_.clear();
    dirty_ = false;
}

std::optional<std::vector<int>> LinkIndex::Find(const LinkValue& value, const RowStore& store) {
    std::vector<int> rows;
    if (onDemand_) {
        const auto [first, last] = read_.equal_range(hashOf(value));
        for (auto it = first; it != last; ++it) {
            const Entry& e = it->second;
            bool same = true;
            for (size_t i = 0; same && i < value.size(); ++i) same = KeyEqual(e.value[i].ref(), value[i].ref());
            if (!same) continue;
            for (int r : e.rows)
                if (holds(r, value, store)) rows.push_back(r);
            // A value already read whose rows are all gone gives an empty list, not nullopt, so it
            // is not read again.
            return rows;
        }
        return std::nullopt;
    }
    // Rows stored since the index was built are looked through one by one; beyond a
    // few thousand the index is rebuilt instead.
    if (dirty_ || extra_.size() > 4096) Build(store);
    if (inValueOrder_) {
        // Rows that died since Build are still in order_ and take part in the search by their
        // stored values; they are dropped only when collected.
        auto lo = std::partition_point(order_.begin(), order_.end(),
                                       [&](int r) { return compareToValue(store, columns_, r, value) < 0; });
        for (auto it = lo; it != order_.end() && compareToValue(store, columns_, *it, value) == 0; ++it)
            if (!store.Dead(*it)) rows.push_back(*it);
    } else {
        const std::uint64_t h = hashOf(value);
        auto lo = std::partition_point(order_.begin(), order_.end(), [&](int r) { return HashOf(r, store) < h; });
        // Different values may share a hash, so the whole run of equal hashes is walked and
        // holds() picks the right rows.
        for (auto it = lo; it != order_.end() && HashOf(*it, store) == h; ++it)
            if (holds(*it, value, store)) rows.push_back(*it);
    }
    bool more = false;
    for (int r : extra_)
        if (holds(r, value, store)) {
            rows.push_back(r);
            more = true;
        }
    // Rows 4 and 9 from the index and 7 from extra_ come as 4, 9, 7 and leave as 4, 7, 9. A row
    // present in both lists is given once.
    if (more) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return rows;
}

// Adds without replacing: a second call for the same value would leave two entries, of which Find
// reads one. Call it only after Find gave nullopt.
void LinkIndex::AddRead(const LinkValue& value, std::vector<int> rows) {
    read_.emplace(hashOf(value), Entry{value, std::move(rows)});
}

// Call it once the store has the new values; oldHash must come from HashOf before the change.
void LinkIndex::Stored(int row, const RowStore& store, std::optional<std::uint64_t> oldHash) {
    if (!onDemand_) {
        // A new row is looked through aside; a changed one whose value moved sits out of
        // order now, and the index is built again when next asked.
        if (!oldHash)
            extra_.push_back(row);
        else if (*oldHash != HashOf(row, store))
            dirty_ = true;
        return;
    }
    // The row is not taken off its old value's list, since holds() filters it out in Find. If the
    // new value was not read yet, nothing is noted, and Find still answers nullopt for it.
    const std::uint64_t h = HashOf(row, store);
    const auto [first, last] = read_.equal_range(h);
    for (auto it = first; it != last; ++it) {
        Entry& e = it->second;
        if (!holds(row, e.value, store)) continue;
        if (std::find(e.rows.begin(), e.rows.end(), row) == e.rows.end()) e.rows.push_back(row);
        return;
    }
}

}  // namespace db

