#pragma once
// From a link value (the values of a linked table's index fields) to the rows that
// hold it. Internal to the data layer.
//
// Whole table: every row is read at open and indexed once. When the rows arrive in
// link order (the engine's order usually follows the key), the index is the rows as
// they are, checked in one pass; otherwise they are sorted by the hash of their value.
// Either way the rows of one value are found by binary search. Rows this program stores
// later are kept aside until the index is rebuilt.
//
// On demand: only the rows of the values asked for so far are known; a value not asked
// for yet has no entry (Find says so) and its rows are read and added with AddRead.
//
// Rows are always checked against the value again, so a row whose link value changed
// since it was indexed is never shown under the old one.

#include "database/Cells.h"
#include "database/RowStore.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace db {

using LinkValue = std::vector<OwnedValue>;

class LinkIndex {
public:
    void Reset(std::vector<int> columns, bool onDemand);
    bool OnDemand() const { return onDemand_; }
    const std::vector<int>& Columns() const { return columns_; }

    // Whole table: indexes every live row.
    void Build(const RowStore& store);
    // The live rows holding the value, in the order they were read; nullopt when the
    // index is on demand and the value's rows were not read yet.
    std::optional<std::vector<int>> Find(const LinkValue& value, const RowStore& store);
    // On demand: the rows read for a value.
    void AddRead(const LinkValue& value, std::vector<int> rows);
    // A row this program stored: new (no oldHash), or changed from a value of that
    // hash. Listed under its value when that value's rows are known.
    void Stored(int row, const RowStore& store, std::optional<std::uint64_t> oldHash);

    // On demand: forgets the rows read of every value, so that each is read again when
    // next asked for (another program changed the table).
    void ForgetRead() { read_.clear(); }

    std::uint64_t HashOf(int row, const RowStore& store) const;

private:
    bool holds(int row, const LinkValue& value, const RowStore& store) const;
    static std::uint64_t hashOf(const LinkValue& value);

    std::vector<int> columns_;
    bool onDemand_ = false;

    // Whole table.
    bool inValueOrder_ = false;  // order_ sorted by value, else by hash
    std::vector<int> order_;
    std::vector<int> extra_;  // stored since the index was built
    bool dirty_ = false;      // a row's value changed: built again when next asked
    // On demand: per hash of a value, the values read and their rows.
    struct Entry {
        LinkValue value;
        std::vector<int> rows;
    };
    std::unordered_multimap<std::uint64_t, Entry> read_;
};

}  // namespace db
