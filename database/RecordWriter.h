#pragma once
// Stores one record of a table and reads it back: a new one inserted with the values it
// was given, a changed one updated and a deleted one removed by its key, each guarded by
// the values it was read with, so that a change another program made meanwhile is found
// (ConflictError) instead of overwritten. Each inside one write transaction (a write
// that gives its row back with RETURNING is one on its own); values
// always bound. What the engine assigned or changed (keys, defaults) is in the row store
// once a store succeeds; on failure the store is as it was. Internal to the data layer.

#include "database/EditBuffer.h"
#include "database/engine/Engine.h"
#include "database/RowStore.h"
#include "database/TableSchema.h"

#include <vector>

namespace db {

class SqlText;

class RecordWriter {
public:
    RecordWriter(const TableSchema& schema, RowStore& store) : schema_(schema), store_(store) {}

    // Inserts the buffer's values; returns the new row of the store.
    int Insert(engine::Session& session, const EditBuffer& buffer);
    // Updates the stored row with the buffer's values and reads it again.
    void Update(engine::Session& session, int row, const EditBuffer& buffer);
    void Delete(engine::Session& session, int row);

    // The values that find the stored row again: its primary key or its row id.
    std::vector<OwnedValue> RowKey(int row) const;

private:
    int insert(engine::Session& session, const EditBuffer& buffer);
    void update(engine::Session& session, int row, const EditBuffer& buffer);
    void remove(engine::Session& session, int row);
    // WHERE condition on the row's key, its values to bind in order.
    QByteArray keyCondition(SqlText& sql, int row, std::vector<OwnedValue>& values) const;
    // The primary key's condition for its values key, in key order.
    QByteArray primaryKeyCondition(SqlText& sql, const std::vector<OwnedValue>& key) const;
    // Whether the column is part of the primary key that finds a row.
    bool isKey(int column) const;
    void refuseUnkeyed() const;
    std::vector<OwnedValue> newKeyOf(const std::vector<OwnedValue>& key, const EditBuffer& buffer) const;
    QByteArray primaryKeyConditionOrRowId(SqlText& sql, const std::vector<OwnedValue>& key) const;
    // The row read again by its key into the store's row; returns what it held.
    std::vector<Cell> readBack(engine::Session& session, int row, const std::vector<OwnedValue>& key);
    // A new row a committed store wrote, found by its marker, appended to the store.
    int readWritten(engine::Session& session, const std::string& marker);
    void lostUpdate(engine::Session& session, int row, const EditBuffer& buffer, const std::vector<OwnedValue>& key,
                    const std::vector<int>& guarded, const StoreLost& lost);
    // Whether the row found by key holds the columns' values as the store read them.
    bool holdsAsRead(engine::Session& session, int row, const std::vector<OwnedValue>& key, const std::vector<int>& columns);
    // tx: the store's transaction, rolled back; none where the write was its own.
    [[noreturn]] void conflict(engine::Session& session, engine::Transaction* tx, int row);

    const TableSchema& schema_;
    RowStore& store_;
};

}  // namespace db
