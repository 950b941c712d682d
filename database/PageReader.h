#pragma once
// Reads a table's rows into its row store a page at a time in the order of one
// integer key (the engine's row id where it keeps one, else an integer primary key):
// the rows after a key or before it, each by one prepared statement on the key's
// index; the greatest key, one look-up on it; and the count between two keys.
// Internal to the data layer.

#include "database/RowStore.h"
#include "database/TableSchema.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace db {

class SqlText;

class PageReader {
public:
    PageReader(const TableSchema& schema, RowStore& store) : schema_(schema), store_(store) {}

    // Whether the schema's rows can be read so; sets the key up when they can. Row ids
    // are the key where the schema reads them (TableSchema::SetReadPerValue).
    bool Reset(const engine::Dialect& dialect);
    std::int64_t KeyOf(int storeRow) const;

    // Rows with keys between lo and hi (either open when absent, lo itself included
    // when fromLo), in key order or its reverse, at most limit of them; those whose key
    // is in skip are stepped over but not kept.
    struct Range {
        std::optional<std::int64_t> lo, hi;
        bool fromLo = false;
        bool descending = false;
        int limit = 0;
    };
    struct Page {
        std::vector<int> rows;  // store rows, in the order read
        int stepped = 0;        // rows the engine gave, skipped ones included
        std::int64_t firstKey = 0, lastKey = 0;  // of the first and last given, when any
    };
    Page Read(engine::Session& session, const Range& range, const std::unordered_set<std::int64_t>& skip);
    // How many rows have keys between lo and hi (both excluded, either open).
    std::int64_t Count(engine::Session& session, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi);
    // The greatest key (a look-up on its index); none in an empty table.
    std::optional<std::int64_t> MaxKey(engine::Session& session);
    // The keys, in order, of at most limit rows after the key after whose column equals
    // value (empty values as links compare them).
    std::vector<std::int64_t> KeysWhere(engine::Session& session, int column, const ValueRef& value,
                                        std::optional<std::int64_t> after, int limit);

private:
    const std::string& text(std::string shape, const std::function<void(SqlText&)>& write);

    const TableSchema& schema_;
    RowStore& store_;
    QByteArray select_;   // "SELECT <row id and columns> FROM <table>"
    QByteArray key_;      // the key as the dialect writes it
    int keyColumn_ = -1;  // the store column of the key; -1: the row id
    int readColumn_ = 0;  // the key's column in a read row
    const engine::Dialect* dialect_ = nullptr;
    std::map<std::string, std::string> texts_;
};

}  // namespace db
