#pragma once
// Reads a table's rows into its row store: the whole table at open, or the rows of one
// link value when a linked table's master first shows it. Rows come in the order a whole
// read gives them (the engine's row ids, else the key), so they show as they always did.
// Internal to the data layer.

#include "database/engine/Engine.h"
#include "database/LinkIndex.h"
#include "database/RowStore.h"
#include "database/TableSchema.h"

#include <QByteArray>

#include <string>
#include <unordered_map>
#include <vector>

namespace db {

class RowReader {
public:
    RowReader(const TableSchema& schema, RowStore& store) : schema_(schema), store_(store) {}

    // Forgets what was written for an earlier schema; linkColumns are those the rows of
    // a link value are read by.
    void Reset(std::vector<int> linkColumns);
    void ReadAll(engine::Session& session);
    // The store rows of the value's rows, in their order. On failure nothing read is
    // kept, so the next call reads them in full.
    std::vector<int> ReadRowsOf(engine::Session& session, const LinkValue& value);

private:
    // " ORDER BY ..." putting rows in the order of the table's row ids, else of its key.
    QByteArray readOrder(const engine::Dialect& dialect) const;
    std::string rowsOfSql(const engine::Dialect& dialect, const LinkValue& value) const;

    const TableSchema& schema_;
    RowStore& store_;
    std::vector<int> linkColumns_;
    // The statement texts of ReadRowsOf, by which of the values are empty.
    std::unordered_map<std::string, std::string> rowsOfSql_;
};

}  // namespace db
