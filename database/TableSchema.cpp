/*
 * Turns the engine's description of a table into the columns, key and SQL pieces a dataset works
 * with. Load drops what was held, asks the session for the table and derives the rest from its
 * answer. SetReadPerValue then settles the select list from that state, so it is called after
 * Load.
 */
#include "database/TableSchema.h"

#include "database/FieldValue.h"

namespace db {

void TableSchema::Load(engine::Session& session, const QString& table) {
    // Cleared first, so a table the engine refuses leaves an empty schema, not the previous one.
    Clear();
    const engine::Dialect& dialect = session.SqlDialect();
    info_ = session.ReadTable(table);
    // As the engine names it: it may have found it under another case.
    quotedTable_ = dialect.Quote(info_.name);
    for (const engine::ColumnInfo& c : info_.columns) {
        ColumnSchema column;
        column.name = c.name;
        column.quoted = dialect.Quote(c.name);
        column.kind = KindOf(c.declaredType);
        column.primaryKey = c.primaryKey > 0;
        column.required = c.notNull && !c.hasDefault && !c.engineAssigned;
        column.engineAssigned = c.engineAssigned;
        column.size = SizeOf(c.declaredType);
        columns_.push_back(std::move(column));
    }
    keyColumns_ = info_.KeyColumns();
    rowIdColumn_ = info_.rowIds ? dialect.RowIdColumn() : QByteArray();
    // Comes last, since it reads rowIdColumn_ and info_; rows are read whole until a caller asks
    // otherwise.
    SetReadPerValue(false);
}

void TableSchema::SetReadPerValue(bool perValue) {
    readsRowIds_ = !rowIdColumn_.isEmpty() && (perValue || KeyedByRowId());
    selectList_ = readsRowIds_ ? rowIdColumn_ + ", *" : QByteArrayLiteral("*");
}

void TableSchema::Clear() {
    info_ = engine::TableInfo();
    quotedTable_.clear();
    columns_.clear();
    keyColumns_.clear();
    rowIdColumn_.clear();
    readsRowIds_ = false;
    selectList_.clear();
}

int TableSchema::Find(const QString& name) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool TableSchema::Covers(const std::vector<int>& columns) const {
    std::vector<QString> names;
    for (int c : columns) names.push_back(Column(c).name);
    return info_.Covers(names);
}

}  // namespace db
