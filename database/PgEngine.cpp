/*
 * Runs the data layer's sessions and statements on a PostgreSQL server through libpq. A statement
 * collects its parameters as text, sends them on the first step and then walks the result it got
 * back; column() decodes one cell, from binary or text form according to how that run asked for
 * it. What column() returns may point into the result or into a scratch string of that column, so
 * it has to be used before the column is read again or the statement runs again. ReadTable
 * describes a table from the server's catalogs in the data layer's terms.
 */
#include "database/PgEngine.h"

#include "database/FieldText.h"

#include <QDate>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace pg {

using db::ValueRef;
using db::ValueType;

// --- dialect

QByteArray Dialect::Placeholder(int n) const { return QByteArrayLiteral("$") + QByteArray::number(n); }

// A plain = with null yields null and matches no row; this form lets a null parameter find the
// null rows.
QByteArray Dialect::NullSafeEquals(const QByteArray& quotedColumn, int n) const {
    return quotedColumn + " IS NOT DISTINCT FROM " + Placeholder(n);
}

QByteArray Dialect::IsEmpty(const QByteArray& quotedColumn, bool textColumn) const {
    // A column of another type cannot hold '' (and comparing it with '' fails).
    return textColumn ? "(" + quotedColumn + " IS NULL OR " + quotedColumn + " = '')" : quotedColumn + " IS NULL";
}

namespace {

// The data layer takes a field's kind from words in the type's name, which suits SQL's
// own names (integer, numeric, date) but not all of the server's: "interval" and
// "point" hold INT. So only numbers and dates and times keep their names; a boolean,
// read as 0 or 1, is an integer; the rest is text.
QString kindName(std::string_view category, const QString& type) {
    // The letters are those of pg_type.typcategory: N for numbers, D for dates and times, B for
    // booleans. An interval is T and a point G, so both end as text.
    if (category == "N" || category == "D") return type;
    if (category == "B") return QStringLiteral("integer");
    return QStringLiteral("text");
}

}  // namespace

// --- session

Database::Database(const QString& conninfo, int busyTimeoutMs) : client_(conninfo.toStdString(), busyTimeoutMs) {}

// client_ is destroyed after this body, so the statements are dropped while the connection they
// refer to still exists.
Database::~Database() { DropStatements(); }

void Database::Exec(std::string_view sql) { client_.Exec(std::string(sql).c_str()); }

void Database::Begin() { client_.Exec("BEGIN"); }

void Database::Commit() { client_.Exec("COMMIT"); }

// An exception leaving a noexcept function would end the program, so a failing ROLLBACK is
// swallowed.
void Database::Rollback() noexcept {
    try {
        // A lost connection took its transaction with it.
        if (client_.InTransaction()) client_.Exec("ROLLBACK");
    } catch (...) {
    }
}

// Only an error that came as a ServerError can be worth another try; every other db::Error answers
// false.
bool Database::Retryable(const db::Error& error) const {
    const auto* server = dynamic_cast<const ServerError*>(&error);
    return server && server->Retryable();
}

std::unique_ptr<db::engine::Statement> Database::prepare(std::string sql) {
    return std::make_unique<Statement>(*this, std::move(sql));
}

db::engine::TableInfo Database::ReadTable(const QString& name) {
    db::engine::TableInfo info;
    info.rowIds = false;
    // A name is found as the file finds it, whatever its case: the one written so first,
    // else the one of another case (a table made without quotes is lower case here).
    const std::string asked = name.toStdString();
    // True sorts after false, so DESC puts the exact spelling first, ahead even of a schema
    // earlier in the search path: asked for "Clan", a table "Clan" wins over "clan". The relkind
    // letters admit tables, partitioned tables, views, materialized views and foreign tables.
    const Result found = client_.Exec(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = ANY (current_schemas(false)) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
        "  AND lower(c.relname) = lower($1) "
        "ORDER BY c.relname = $1 DESC, array_position(current_schemas(false), n.nspname::text), c.relname LIMIT 1",
        std::array{Param::Text(asked)});
    // A name not found goes on as asked. to_regclass has the last word below, and it also looks in
    // the system catalog schema, which current_schemas(false) leaves out.
    info.name = found.Rows() > 0 ? found.Text(0, 0) : name;
    const std::string table = QuoteIdentifier(info.name.toStdString());
    const std::array params{Param::Text(table)};
    // The fifth value is the column's place in the primary key, from 1, or 0 outside it: a key on
    // (b, a) gives b 1 and a 2. Dropped columns keep their row in pg_attribute and system columns
    // have numbers below 1, hence the two filters.
    const Result columns = client_.Exec(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, a.atthasdef OR a.attidentity <> '', "
        "  coalesce((SELECT k.n FROM pg_index i, unnest(i.indkey) WITH ORDINALITY k(att, n) "
        "            WHERE i.indrelid = a.attrelid AND i.indisprimary AND k.att = a.attnum), 0), "
        "  a.attidentity <> '' OR pg_get_serial_sequence($1, a.attname) IS NOT NULL, t.typcategory "
        "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
        "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
        "ORDER BY a.attnum",
        params);
    // PostgreSQL allows a table without columns, so an empty answer is not proof that the table is
    // missing; the second query is sent only in that case.
    if (columns.Rows() == 0 &&
        !client_.Exec("SELECT to_regclass($1) IS NOT NULL", params).Bytes(0, 0).starts_with('t'))
        throw db::Error(QStringLiteral("no such table: %1").arg(name), db::ErrorKind::NoSuchTable);
    for (int r = 0; r < columns.Rows(); ++r) {
        db::engine::ColumnInfo c;
        c.name = columns.Text(r, 0);
        c.declaredType = kindName(columns.Bytes(r, 6), columns.Text(r, 1));
        c.notNull = columns.Bytes(r, 2) == "t";
        c.hasDefault = columns.Bytes(r, 3) == "t";
        c.primaryKey = columns.Text(r, 4).toInt();
        c.engineAssigned = columns.Bytes(r, 5) == "t";
        info.columns.push_back(std::move(c));
    }
    // With neither row ids nor a primary key, nothing identifies a single row.
    if (info.KeyColumns().empty()) info.identity = db::engine::RowIdentity::None;
    // An expression in an index has attribute number 0 and joins to nothing, so it comes as an
    // empty name and keeps its place among the columns. The indnkeyatts limit leaves out INCLUDE
    // columns, which are stored but not searched by.
    const Result indexes = client_.Exec(
        "SELECT ic.relname, i.indisunique, i.indpred IS NOT NULL OR i.indexprs IS NOT NULL, coalesce(a.attname, '') "
        "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid "
        "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY k(att, n) "
        "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.att "
        "WHERE i.indrelid = to_regclass($1) AND k.n <= i.indnkeyatts ORDER BY ic.relname, k.n",
        params);
    for (int r = 0; r < indexes.Rows(); ++r) {
        const QString index = indexes.Text(r, 0);
        // There is one result row per index column, sorted by index name, so a change of name
        // starts a new entry: an index on two columns gives two rows and one entry.
        if (info.indexes.empty() || info.indexes.back().name != index) {
            db::engine::IndexInfo added;
            added.name = index;
            added.unique = indexes.Bytes(r, 1) == "t";
            // Also set for an index with an expression, not just for one with a WHERE clause.
            added.partial = indexes.Bytes(r, 2) == "t";
            info.indexes.push_back(std::move(added));
        }
        info.indexes.back().columns.push_back(indexes.Text(r, 3));
    }
    return info;
}

// --- statements

Statement::Statement(Database& db, std::string sql) : db::engine::Statement(db, std::move(sql)), db_(db) {}

// Keeps its own copy of the value, which stays through a reset until bound again. Growing the list
// fills the gap with nulls: binding 3 first leaves 1 and 2 to be sent as null.
void Statement::bind(int index, const ValueRef& value) {
    if (index < 1) return;
    if (params_.size() < static_cast<size_t>(index)) params_.resize(static_cast<size_t>(index));
    std::optional<std::string>& p = params_[static_cast<size_t>(index) - 1];
    switch (value.type) {
    case ValueType::Null: p.reset(); break;
    case ValueType::Int: p = std::to_string(value.i); break;
    case ValueType::Real: {
        char buf[32];
        // Writes the shortest digits that read back as the same double, with a point in any
        // locale; 32 characters are enough for that.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.d);
        p = std::string(buf, ec == std::errc() ? end : buf);
        break;
    }
    case ValueType::Text:
        // libpq reads a text parameter up to its first NUL, so anything after one would be lost.
        CheckNoNul(value.s, QStringLiteral("this field"));
        p = std::string(value.s);
        break;
    case ValueType::Blob: {
        // The server's hex form for bytea: bytes 10 and 255 become \x0aff. The loop's unsigned
        // char keeps the shifted index from going negative.
        static const char hex[] = "0123456789abcdef";
        std::string s = "\\x";
        s.reserve(2 + value.s.size() * 2);
        for (unsigned char c : value.s) {
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        p = std::move(s);
        break;
    }
    }
}

namespace {

// The types whose binary form is read here; a result with another type is asked for
// again as text.
bool binaryReadable(unsigned type) {
    // The form is chosen for the whole result, so one numeric column, absent here, sends every
    // column back to text.
    switch (type) {
    case oid::kBool: case oid::kBytea: case oid::kInt2: case oid::kInt4: case oid::kInt8: case oid::kOid:
    case oid::kText: case oid::kVarchar: case oid::kBpchar: case oid::kFloat4: case oid::kFloat8: case oid::kDate:
        return true;
    default:
        return false;
    }
}

// Decides which statements may ask for binary rows, and so be run twice by step(); an INSERT with
// RETURNING must not be, or it would store its row twice. A text that starts with a space or WITH
// also counts as no select.
bool isSelect(const std::string& sql) { return sql.size() > 6 && strncasecmp(sql.data(), "SELECT", 6) == 0; }

// For FF FE and n = 2 the loop gives 65534; bit 15 is set, so the upper 48 bits are filled and the
// result is -2. Eight bytes skip that step, as a shift by 64 is undefined.
std::int64_t bigEndian(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    // Sign-extend the shorter integers.
    if (n < 8 && (v >> (n * 8 - 1)) & 1) v |= ~std::uint64_t(0) << (n * 8);
    return static_cast<std::int64_t>(v);
}

}  // namespace

// The first step runs the statement and later ones only move through its rows. After the step that
// returns false, the next one runs it again with the same parameters.
bool Statement::step() {
    if (!ran_) {
        std::vector<Param> params;
        params.reserve(params_.size());
        for (const auto& p : params_) params.push_back(p ? Param::Text(*p) : Param::Null());
        binary_ = db_.BinaryRows() && isSelect(Sql());
        // A statement run once goes in one round trip; one run again is worth preparing.
        auto run = [&] { return runs_ > 0 ? db_.Server().ExecPrepared(Sql(), params, binary_) : db_.Server().Exec(Sql(), params, binary_); };
        result_ = run();
        // Counted only once a run succeeded, so a failed first run is sent unprepared again. A
        // repeat as text just below already sees 1 and goes through the prepared path.
        ++runs_;
        if (binary_) {
            bool readable = true;
            for (int c = 0; c < result_.Columns(); ++c) readable = readable && binaryReadable(result_.Type(c));
            if (!readable) {
                binary_ = false;
                result_ = run();
            }
        }
        ran_ = true;
        row_ = -1;
        types_.resize(static_cast<size_t>(result_.Columns()));
        for (int c = 0; c < result_.Columns(); ++c) types_[static_cast<size_t>(c)] = result_.Type(c);
        // One string per column, so that decoding one column leaves the values of the row's other
        // columns intact.
        scratch_.resize(types_.size());
    }
    if (row_ + 1 < result_.Rows()) {
        ++row_;
        return true;
    }
    // At the end the statement is as after a reset; the count of changed rows stays.
    ran_ = false;
    return false;
}

// The parameters and the result stay, so changes() still answers for the last run, while row_ at
// -1 makes column() give an empty value.
void Statement::reset() {
    ran_ = false;
    row_ = -1;
}

std::int64_t Statement::changes() const { return result_.get() ? result_.Affected() : 0; }

int Statement::columnCount() const { return result_.get() ? result_.Columns() : 0; }

// Before the first step, after a reset or for a column out of range, the answer is the same
// untouched ValueRef as for a null cell.
ValueRef Statement::column(int column) const {
    ValueRef v;
    if (!result_.get() || row_ < 0 || row_ >= result_.Rows() || column < 0 || column >= result_.Columns()) return v;
    if (result_.IsNull(row_, column)) return v;
    const std::string_view b = result_.Bytes(row_, column);
    const unsigned type = types_[static_cast<size_t>(column)];
    std::string& scratch = scratch_[static_cast<size_t>(column)];
    if (binary_) {
        switch (type) {
        case oid::kInt2: case oid::kInt4: case oid::kInt8: case oid::kOid:
            v.type = ValueType::Int;
            // An oid is unsigned: FFFFFFFF comes out of bigEndian as -1, and the cast through 32
            // bits makes it 4294967295.
            v.i = type == oid::kOid ? static_cast<std::int64_t>(static_cast<std::uint32_t>(bigEndian(b.data(), 4)))
                                    : bigEndian(b.data(), static_cast<int>(b.size()));
            return v;
        case oid::kBool:
            v.type = ValueType::Int;
            v.i = !b.empty() && b[0] != 0;
            return v;
        case oid::kFloat4: {
            // The cast drops the sign extension, leaving the four bytes as sent; memcpy then reads
            // them as a float without breaking aliasing rules.
            const auto bits = static_cast<std::uint32_t>(bigEndian(b.data(), 4));
            float f;
            std::memcpy(&f, &bits, 4);
            v.type = ValueType::Real;
            v.d = f;
            return v;
        }
        case oid::kFloat8: {
            const auto bits = static_cast<std::uint64_t>(bigEndian(b.data(), 8));
            std::memcpy(&v.d, &bits, 8);
            v.type = ValueType::Real;
            return v;
        }
        case oid::kDate: {
            // Days from 2000-01-01, so 31 is 1 February 2000 and -1 the last day of 1999. The two
            // extremes of the 32-bit range mean infinity and are tested before any date is
            // computed.
            const std::int64_t days = bigEndian(b.data(), 4);
            v.type = ValueType::Text;
            if (days == std::numeric_limits<std::int32_t>::max()) scratch = "infinity";
            else if (days == std::numeric_limits<std::int32_t>::min()) scratch = "-infinity";
            else scratch = db::text::StoreDate(QDate(2000, 1, 1).addDays(days));
            v.s = scratch;
            return v;
        }
        case oid::kBytea:
            v.type = ValueType::Blob;
            v.s = b;
            return v;
        default:
            v.type = ValueType::Text;
            v.s = b;
            return v;
        }
    }
    switch (type) {
    case oid::kInt2: case oid::kInt4: case oid::kInt8: case oid::kOid:
        v.type = ValueType::Int;
        std::from_chars(b.data(), b.data() + b.size(), v.i);
        return v;
    case oid::kBool:
        v.type = ValueType::Int;
        v.i = b == "t";
        return v;
    case oid::kFloat4: case oid::kFloat8: case oid::kNumeric:
        v.type = ValueType::Real;
        // strtod needs a terminating NUL, which a string_view does not promise, hence the copy.
        // numeric is decoded only here, as it never comes in binary.
        scratch.assign(b);
        v.d = std::strtod(scratch.c_str(), nullptr);
        return v;
    case oid::kBytea: {
        size_t n = 0;
        scratch.assign(b);
        // The bytes come in memory libpq allocated, so they are copied to scratch before it is
        // freed, and v.s points at the copy. A null return, when memory runs out, gives an empty
        // blob.
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(scratch.c_str()), &n);
        scratch.assign(raw ? reinterpret_cast<const char*>(raw) : "", raw ? n : 0);
        PQfreemem(raw);
        v.type = ValueType::Blob;
        v.s = scratch;
        return v;
    }
    default:
        v.type = ValueType::Text;
        v.s = b;
        return v;
    }
}

std::unique_ptr<db::engine::Session> Connect(const QString& conninfo, int busyTimeoutMs) {
    return std::make_unique<Database>(conninfo, busyTimeoutMs);
}

}  // namespace pg
