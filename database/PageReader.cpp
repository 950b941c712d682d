/*
 * Reads rows by key range with SQL built around one integer key, and appends them to the row
 * store. Reset chooses the key and writes the column list; the other calls rely on both, so they
 * may run only after it has returned true. Each query is described by a short shape string under
 * which text() keeps its SQL, so the tests that shape the text must also decide, in the same
 * order, which values are bound.
 */
#include "database/PageReader.h"

#include "database/SqlText.h"

namespace db {

namespace {

ValueRef intRef(std::int64_t i) {
    ValueRef v;
    v.type = ValueType::Int;
    v.i = i;
    return v;
}

}  // namespace

// The kept texts go first, since they contain the old column names and key. On false the key
// members keep their earlier values.
bool PageReader::Reset(const engine::Dialect& dialect) {
    texts_.clear();
    // The columns by name: a server keeps a statement prepared by its text, and "*" would
    // stay what it was when the table's columns change.
    select_ = "SELECT ";
    // A row id read in front becomes result column 0 and pushes schema column c to c + 1. Without
    // it the two numbers agree, so readColumn_ can be the schema's own number.
    if (schema_.ReadsRowIds()) select_ += dialect.RowIdColumn() + ", ";
    for (int c = 0; c < schema_.ColumnCount(); ++c) select_ += (c > 0 ? ", " : "") + schema_.Column(c).quoted;
    select_ += " FROM " + schema_.QuotedTable();
    if (schema_.ReadsRowIds()) {
        key_ = dialect.RowIdColumn();
        keyColumn_ = -1;
        readColumn_ = 0;
        return true;
    }
    // Row ids that the schema does not read rule the table out even if it has a usable primary
    // key.
    if (schema_.HasRowIds() || schema_.KeyColumns().size() != 1) return false;
    const int c = schema_.KeyColumns().front();
    if (schema_.Column(c).kind != FieldKind::Integer) return false;
    key_ = schema_.Column(c).quoted;
    keyColumn_ = c;
    readColumn_ = c;
    return true;
}

std::int64_t PageReader::KeyOf(int storeRow) const {
    return keyColumn_ < 0 ? store_.RowId(storeRow) : store_.At(storeRow, keyColumn_).i;
}

// The shape must tell apart everything that changes the SQL, or two queries would share the first
// one's text. The reference outlives later additions, as a std::map does not move its elements,
// but not a Reset. Callers set dialect_ first.
const std::string& PageReader::text(std::string shape, const std::function<void(SqlText&)>& write) {
    std::string& t = texts_[shape];
    if (t.empty()) {
        SqlText sql(*dialect_);
        write(sql);
        t = sql.Text();
    }
    return t;
}

PageReader::Page PageReader::Read(engine::Session& session, const Range& range, const std::unordered_set<std::int64_t>& skip) {
    dialect_ = &session.SqlDialect();
    // From key 10 inclusive upwards with no upper end the shape is "rL-a": one condition with >=,
    // ascending, and the limit.
    std::string shape = "r";
    shape += range.lo ? (range.fromLo ? 'L' : 'l') : '-';
    shape += range.hi ? 'h' : '-';
    shape += range.descending ? 'd' : 'a';
    const std::string& sqlText = text(shape, [&](SqlText& sql) {
        sql << select_;
        const char* glue = " WHERE ";
        if (range.lo) {
            sql << glue << key_ << (range.fromLo ? " >= " : " > ") << sql.Param();
            glue = " AND ";
        }
        if (range.hi) sql << glue << key_ << " < " << sql.Param();
        sql << " ORDER BY " << key_ << (range.descending ? " DESC" : "") << " LIMIT " << sql.Param();
    });
    Page page;
    try {
        engine::Kept st(session, sqlText);
        // Numbered as the text wrote them: with both ends lo is 1, hi 2 and the limit 3; with hi
        // alone, hi is 1 and the limit 2.
        int n = 1;
        if (range.lo) st->Bind(n++, intRef(*range.lo));
        if (range.hi) st->Bind(n++, intRef(*range.hi));
        st->Bind(n++, intRef(range.limit));
        while (st->Step()) {
            const std::int64_t key = st->Column(readColumn_).i;
            // Counted before the skip test, so a page of skipped rows still moves lastKey on. Keys
            // 4, 5, 6 with 5 skipped give two rows, stepped 3, firstKey 4 and lastKey 6.
            if (page.stepped++ == 0) page.firstKey = key;
            page.lastKey = key;
            if (skip.count(key) != 0) continue;
            page.rows.push_back(store_.Append(*st));
        }
    } catch (...) {
        // The part read goes, so no row is kept twice.
        for (size_t i = 0; i < page.rows.size(); ++i) store_.DropLast();
        throw;
    }
    return page;
}

std::optional<std::int64_t> PageReader::MaxKey(engine::Session& session) {
    dialect_ = &session.SqlDialect();
    const std::string& sqlText = text("m", [&](SqlText& sql) { sql << "SELECT max(" << key_ << ") FROM " << schema_.QuotedTable(); });
    engine::Kept st(session, sqlText);
    std::optional<std::int64_t> key;
    // max() over an empty table still gives one row, holding null, so a successful step alone does
    // not mean there is a key.
    if (st->Step() && st->Column(0).type != ValueType::Null) key = st->Column(0).i;
    st->Reset();
    return key;
}

std::int64_t PageReader::Count(engine::Session& session, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) {
    dialect_ = &session.SqlDialect();
    std::string shape = "c";
    shape += lo ? 'l' : '-';
    shape += hi ? 'h' : '-';
    const std::string& sqlText = text(shape, [&](SqlText& sql) {
        sql << "SELECT count(*) FROM " << schema_.QuotedTable();
        const char* glue = " WHERE ";
        if (lo) {
            sql << glue << key_ << " > " << sql.Param();
            glue = " AND ";
        }
        if (hi) sql << glue << key_ << " < " << sql.Param();
    });
    engine::Kept st(session, sqlText);
    int n = 1;
    if (lo) st->Bind(n++, intRef(*lo));
    if (hi) st->Bind(n++, intRef(*hi));
    std::int64_t count = 0;
    if (st->Step()) count = st->Column(0).i;
    st->Reset();
    return count;
}

std::vector<std::int64_t> PageReader::KeysWhere(engine::Session& session, int column, const ValueRef& value,
                                                std::optional<std::int64_t> after, int limit) {
    dialect_ = &session.SqlDialect();
    const ColumnSchema& c = schema_.Column(column);
    // Null, empty text and an empty blob are one value here. They are written into the condition
    // and not bound, which makes the key after, when given, parameter 1 and not 2.
    const bool empty = value.type == ValueType::Null || ((value.type == ValueType::Text || value.type == ValueType::Blob) && value.s.empty());
    // The column's number is part of the shape because its name is in the text: column 2 with a
    // value and a start key is "k2=a".
    std::string shape = "k" + std::to_string(column);
    shape += empty ? '0' : '=';
    shape += after ? 'a' : '-';
    const std::string& sqlText = text(shape, [&](SqlText& sql) {
        sql << "SELECT " << key_ << " FROM " << schema_.QuotedTable() << " WHERE ";
        if (empty)
            sql << dialect_->IsEmpty(c.quoted, c.kind == FieldKind::Text);
        else
            sql << c.quoted << " = " << sql.Param();
        if (after) sql << " AND " << key_ << " > " << sql.Param();
        sql << " ORDER BY " << key_ << " LIMIT " << sql.Param();
    });
    engine::Kept st(session, sqlText);
    int n = 1;
    if (!empty) st->Bind(n++, value);
    if (after) st->Bind(n++, intRef(*after));
    st->Bind(n++, intRef(limit));
    std::vector<std::int64_t> keys;
    while (st->Step()) keys.push_back(st->Column(0).i);
    return keys;
}

}  // namespace db
