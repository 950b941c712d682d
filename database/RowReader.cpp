#include "database/RowReader.h"

#include "database/SqlText.h"

#include <algorithm>
#include <memory>

namespace db {

namespace {

// No value, as link values compare: NULL, or an empty text.
bool isEmptyValue(const OwnedValue& v) {
    return v.type == ValueType::Null || ((v.type == ValueType::Text || v.type == ValueType::Blob) && v.bytes.empty());
}

}  // namespace

void RowReader::Reset(std::vector<int> linkColumns) {
    linkColumns_ = std::move(linkColumns);
    rowsOfSql_.clear();
}

QByteArray RowReader::readOrder(const engine::Dialect& dialect) const {
    if (schema_.HasRowIds() && !dialect.RowIdColumn().isEmpty()) return " ORDER BY " + dialect.RowIdColumn();
    QByteArray order;
    for (int c : schema_.KeyColumns()) order += (order.isEmpty() ? " ORDER BY " : ", ") + schema_.Column(c).quoted;
    return order;
}

void RowReader::ReadAll(engine::Session& session) {
    const engine::Dialect& dialect = session.SqlDialect();
    // Some room for the records this program will add, so the first one does not double it.
    const auto reserve = [this](std::int64_t expected) { store_.Reserve(static_cast<size_t>(expected + expected / 32 + 16)); };
    const bool whole = session.RowsComeWhole();
    SqlText sql(dialect);
    sql << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable();
    // A file gives its rows in row id order as they are; a server in no order of its own
    // (an updated row may come last), so they are put in the key's. Integers are put in
    // order here, where they mostly come in it already, which costs less than the
    // server's ordered read; other keys are ordered by the server, by its collation.
    bool sortHere = false;
    if (!schema_.HasRowIds()) {
        sortHere = whole && !schema_.KeyColumns().empty();
        for (int c : schema_.KeyColumns()) sortHere = sortHere && schema_.Column(c).kind == FieldKind::Integer;
        if (!sortHere) sql << readOrder(dialect);
    }
    const std::unique_ptr<engine::Statement> st = session.Prepare(sql.Text());
    if (std::unique_ptr<engine::Rows> rows = schema_.ReadsRowIds() ? nullptr : st->TakeRows()) {
        // Converted at once, so that what the engine holds goes before anything else is read.
        reserve(rows->Count());
        store_.Adopt(std::move(rows));
    } else {
        // Rows read as they are stepped: how many there are is asked first.
        const std::unique_ptr<engine::Statement> count = session.Prepare("SELECT count(*) FROM " + schema_.QuotedTable().toStdString());
        reserve(count->Step() ? count->Column(0).i : 0);
        count->Reset();
        while (st->Step()) store_.Append(*st);
    }
    if (sortHere) store_.SortBy(schema_.KeyColumns());
}

std::string RowReader::rowsOfSql(const engine::Dialect& dialect, const LinkValue& value) const {
    SqlText sql(dialect);
    sql << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE ";
    for (size_t i = 0; i < linkColumns_.size(); ++i) {
        const ColumnSchema& c = schema_.Column(linkColumns_[i]);
        if (i > 0) sql << " AND ";
        // An empty value is a text of its own to the engine, so it has its own condition;
        // a text or number goes in as a parameter. The engine may find more than link
        // values compare equal (its comparison applies the column's type): the index
        // checks every row again.
        if (isEmptyValue(value[i]))
            sql << dialect.IsEmpty(c.quoted, c.kind == FieldKind::Text);
        else
            sql << c.quoted << " = " << sql.Param();
    }
    // In the order the whole table would be read in, so that rows show as they always
    // did: rows read with their row id are sorted here (cheaper than by the engine, and
    // the engine keeps to the link's index), others are asked for in that order.
    if (!schema_.ReadsRowIds()) sql << readOrder(dialect);
    return sql.Text();
}

std::vector<int> RowReader::ReadRowsOf(engine::Session& session, const LinkValue& value) {
    // One text per pattern of empty values, written once while the table is open.
    std::string shape(value.size(), '=');
    for (size_t i = 0; i < value.size(); ++i)
        if (isEmptyValue(value[i])) shape[i] = '0';
    std::string& text = rowsOfSql_[shape];
    if (text.empty()) text = rowsOfSql(session.SqlDialect(), value);
    std::vector<int> rows;
    try {
        engine::Kept st(session, text);
        int n = 1;
        for (const OwnedValue& v : value)
            if (!isEmptyValue(v)) st->Bind(n++, v.ref());
        while (st->Step()) rows.push_back(store_.Append(*st));
    } catch (...) {
        // The part read goes, so no row is kept twice.
        for (size_t i = 0; i < rows.size(); ++i) store_.DropLast();
        throw;
    }
    if (schema_.ReadsRowIds())
        std::sort(rows.begin(), rows.end(), [this](int a, int b) { return store_.RowId(a) < store_.RowId(b); });
    return rows;
}

}  // namespace db
