#pragma once
// The schema of one table as a dataset uses it: its columns with their kinds, which of
// them the user must fill in, its key and how a stored row is found again, and the
// SQL pieces that name them. Read from the engine at Open. Internal to the data layer.

#include "database/Dataset.h"
#include "database/engine/Engine.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace db {

struct ColumnSchema {
    QString name;
    QByteArray quoted;  // as the engine's dialect writes the name
    FieldKind kind = FieldKind::Text;
    bool primaryKey = false;
    // NOT NULL without a default or an engine-assigned value: a new record needs it.
    bool required = false;
    // The engine gives it a value when a new row leaves it out (a key it counts).
    bool engineAssigned = false;
    int size = 0;  // the characters a text column is declared to take; 0: any number
};

class TableSchema {
public:
    // Reads the table's schema; throws the engine's error for a table it does not have.
    void Load(engine::Session& session, const QString& table);
    void Clear();

    const QString& TableName() const { return info_.name; }
    const QByteArray& QuotedTable() const { return quotedTable_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const ColumnSchema& Column(int column) const { return columns_[static_cast<size_t>(column)]; }
    // The column of a name (case-insensitive); -1 when none.
    int Find(const QString& name) const;

    // The primary key's columns in key order; empty for a table without one.
    const std::vector<int>& KeyColumns() const { return keyColumns_; }
    // Rows are found by the engine's row id (no primary key of their own).
    bool KeyedByRowId() const { return info_.identity == engine::RowIdentity::RowId; }
    // The engine keeps a row id per row, key or not.
    bool HasRowIds() const { return info_.rowIds; }
    // Whether an index serves a look-up by equality on these columns.
    bool Covers(const std::vector<int>& columns) const;
    // The foreign keys the engine checks on every row (see engine::ForeignKey).
    const std::vector<engine::ForeignKey>& ForeignKeys() const { return info_.foreignKeys; }

    // How rows will be read: whole, or per link value (then in the order the whole
    // table is read in, the engine's row id order, so they are read with their row id).
    // Rows are also read with their row id where it is what finds them again.
    void SetReadPerValue(bool perValue);
    bool ReadsRowIds() const { return readsRowIds_; }
    // What rows are read as: the row id first where it is read, then every column in
    // table order.
    const QByteArray& SelectList() const { return selectList_; }

private:
    engine::TableInfo info_;
    QByteArray quotedTable_;
    std::vector<ColumnSchema> columns_;
    std::vector<int> keyColumns_;
    QByteArray rowIdColumn_;  // the dialect's; empty when the engine keeps none
    bool readsRowIds_ = false;
    QByteArray selectList_;
};

}  // namespace db
