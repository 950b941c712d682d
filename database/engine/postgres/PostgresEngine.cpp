#include "database/engine/postgres/PostgresEngine.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <libpq-fe.h>

#include <algorithm>

#include <arpa/inet.h>
#include <endian.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace pg {

using db::ValueRef;
using db::ValueType;

// --- dialect

QByteArray Dialect::Placeholder(int n) const { return QByteArrayLiteral("$") + QByteArray::number(n); }

QByteArray Dialect::NullSafeEquals(const QByteArray& quotedColumn, int n) const {
    return quotedColumn + " IS NOT DISTINCT FROM " + Placeholder(n);
}

QByteArray Dialect::WrittenBy(int n) const { return "xmin = xid(" + Placeholder(n) + "::xid8)"; }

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
    if (category == "N" || category == "D") return type;
    if (category == "B") return QStringLiteral("integer");
    // A string type keeps its size ("character varying(50)"), which no kind's word has.
    if (category == "S" && type.endsWith(QLatin1Char(')'))) return type;
    return QStringLiteral("text");
}

}  // namespace

// --- session

Database::Database(const QString& conninfo, int busyTimeoutMs) : client_(conninfo.toStdString(), busyTimeoutMs) {}

Database::~Database() { DropStatements(); }

void Database::Exec(std::string_view sql) {
    // It may change a table: what was read of the schemas goes.
    schemas_.clear();
    client_.Exec(std::string(sql).c_str());
}

void Database::Begin() { client_.Exec("BEGIN"); }

void Database::Commit() { client_.Exec("COMMIT"); }

void Database::Rollback() noexcept {
    try {
        // A lost connection took its transaction with it.
        if (client_.InTransaction()) client_.Exec("ROLLBACK");
    } catch (...) {
    }
}

bool Database::Retryable(const db::Error& error) const {
    const auto* server = dynamic_cast<const ServerError*>(&error);
    return server && server->Retryable();
}

bool Database::WatchChanges(std::function<void()> heard) {
    client_.Listen(kChangeChannel, std::move(heard));
    watchedConnections_ = client_.Connections();
    return true;
}

std::vector<db::engine::Session::Change> Database::TakeChanges(bool& everything) {
    const std::vector<std::string> heard = client_.TakeNotifications();
    everything = watchedConnections_ != client_.Connections();
    watchedConnections_ = client_.Connections();
    // "table\nkey\nkey...": a line per row; the table alone for any of its rows.
    std::vector<Change> out;
    std::vector<bool> any;
    for (const std::string& payload : heard) {
        size_t at = payload.find('\n');
        const QString table = QString::fromUtf8(payload.substr(0, at));
        size_t i = 0;
        while (i < out.size() && out[i].table != table) ++i;
        if (i == out.size()) {
            out.push_back({table, {}});
            any.push_back(false);
        }
        if (at == std::string::npos) any[i] = true;
        while (!any[i] && at != std::string::npos) {
            const size_t next = payload.find('\n', at + 1);
            out[i].keys.push_back(payload.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (any[i]) out[i].keys.clear();
    return out;
}

std::unique_ptr<db::engine::Statement> Database::prepare(std::string sql) {
    return std::make_unique<Statement>(*this, std::move(sql));
}

namespace {

// The schema of the relations of t (oid, relname, qualified, pos: the position of its
// schema on the search path), one row a table, packed in one JSON text so that what
// crosses the network is the names and little else:
//   [pos, name, [[column, type, category, flags, key position]...],
//    [[index, flags, [column...]]...], [[referenced table, [column...], [its column...]]...]]
// A column's flags: 1 not null, 2 a default, 4 assigned by the server (a column's own
// sequence assigns it only through its default, so only a column with one is looked up
// for it); an index's: 1 unique, 2 partial or on an expression (an expression's column
// is ""). Indexes and foreign keys come in the order of their names, as the server sorts
// bytes. The primary key is found once a table, not once a column (an int2vector counts
// from 0). Each table's parts are looked up by its oid (OFFSET 0 keeps the planner from
// scanning whole catalogs for the few tables of t).
std::string schemaSql(const char* relations) {
    return std::string("WITH t AS (") + relations +
           ") "
           "SELECT '[' || coalesce(t.pos, 0) || ',' || to_json(t.relname::text) || ',[' || coalesce(("
           "  SELECT string_agg('[' || to_json(a.attname::text) || ',' || to_json(format_type(a.atttypid, a.atttypmod)) || ',' "
           "    || coalesce(to_json((SELECT ty.typcategory::text FROM pg_type ty WHERE ty.oid = a.atttypid))::text, '\"\"') || ',' "
           "    || (a.attnotnull::int + 2 * (a.atthasdef OR a.attidentity <> '')::int + 4 * (a.attidentity <> '' OR "
           "        (a.atthasdef AND pg_get_serial_sequence(t.qualified, a.attname) IS NOT NULL))::int) || ',' "
           "    || coalesce(array_position(pk.key, a.attnum) - array_lower(pk.key, 1) + 1, 0) || ']', "
           "    ',' ORDER BY a.attnum) "
           "  FROM (SELECT * FROM pg_attribute a WHERE a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped OFFSET 0) a "
           "  LEFT JOIN (SELECT i.indkey::int2[] AS key FROM pg_index i WHERE i.indrelid = t.oid AND i.indisprimary) pk ON true"
           "), '') || '],[' || coalesce(("
           "  SELECT string_agg('[' || to_json(x.relname::text) || ',' || x.flags || ',[' || x.cols || ']]', "
           "    ',' ORDER BY x.relname::text COLLATE \"C\") "
           "  FROM (SELECT ic.relname, i.indisunique::int + 2 * (i.indpred IS NOT NULL OR i.indexprs IS NOT NULL)::int AS flags, "
           "          (SELECT string_agg(to_json(coalesce(a.attname::text, ''))::text, ',' ORDER BY k.n) "
           "           FROM unnest(i.indkey) WITH ORDINALITY k(att, n) "
           "           LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.att "
           "           WHERE k.n <= i.indnkeyatts) AS cols "
           "        FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = t.oid OFFSET 0) x "
           "  WHERE x.cols IS NOT NULL"
           "), '') || '],[' || coalesce(("
           "  SELECT string_agg('[' || to_json(f.relname::text) || ',[' || f.cols || '],[' || f.refs || ']]', "
           "    ',' ORDER BY f.conname::text COLLATE \"C\") "
           "  FROM (SELECT c.conname, r.relname, k.cols, k.refs "
           "        FROM pg_constraint c JOIN pg_class r ON r.oid = c.confrelid "
           "        CROSS JOIN LATERAL (SELECT string_agg(to_json(a.attname::text)::text, ',' ORDER BY k.n) AS cols, "
           "                                   string_agg(to_json(ra.attname::text)::text, ',' ORDER BY k.n) AS refs "
           "          FROM unnest(c.conkey, c.confkey) WITH ORDINALITY k(att, refatt, n) "
           "          JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.att "
           "          JOIN pg_attribute ra ON ra.attrelid = c.confrelid AND ra.attnum = k.refatt) k "
           "        WHERE c.conrelid = t.oid AND c.contype = 'f' AND c.convalidated AND NOT c.condeferrable OFFSET 0) f "
           "  WHERE f.cols IS NOT NULL"
           "), '') || ']]' AS s "
           "FROM t ORDER BY t.oid";
}

// Every table and view of the search path.
const std::string kAllTables = schemaSql(
    "SELECT c.oid, c.relname, format('%I.%I', n.nspname, c.relname) AS qualified, "
    "  array_position(current_schemas(false), n.nspname::text) AS pos "
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = ANY (current_schemas(false)) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')");

// The one relation $1 names as the search path finds it (a system catalog, say).
const std::string kOneTable = schemaSql(
    "SELECT c.oid, c.relname, format('%I.%I', n.nspname, c.relname) AS qualified, 0 AS pos "
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.oid = to_regclass(quote_ident($1))");

}  // namespace

void Database::readSchemas(const Result& rows) {
    const auto strings = [](const QJsonValue& list) {
        std::vector<QString> out;
        for (const QJsonValue& v : list.toArray()) out.push_back(v.toString());
        return out;
    };
    for (int r = 0; r < rows.Rows(); ++r) {
        const std::string_view packed = rows.Bytes(r, 0);
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(packed.data(), static_cast<qsizetype>(packed.size())), &error);
        const QJsonArray table = doc.array();
        if (error.error != QJsonParseError::NoError || table.size() != 5)
            throw db::Error(QStringLiteral("The server's schema of a table could not be read: %1").arg(error.errorString()));
        schemas_.emplace_back();
        Schema& s = schemas_.back();
        db::engine::TableInfo& info = s.info;
        info.rowIds = false;
        s.position = table[0].toInt();
        info.name = table[1].toString();
        for (const QJsonValue& v : table[2].toArray()) {
            const QJsonArray column = v.toArray();
            const int flags = column[3].toInt();
            db::engine::ColumnInfo c;
            c.name = column[0].toString();
            c.declaredType = kindName(column[2].toString().toStdString(), column[1].toString());
            c.notNull = flags & 1;
            c.hasDefault = flags & 2;
            c.engineAssigned = flags & 4;
            c.primaryKey = column[4].toInt();
            info.columns.push_back(std::move(c));
        }
        for (const QJsonValue& v : table[3].toArray()) {
            const QJsonArray index = v.toArray();
            db::engine::IndexInfo added;
            added.name = index[0].toString();
            added.unique = index[1].toInt() & 1;
            added.partial = index[1].toInt() & 2;
            added.columns = strings(index[2]);
            info.indexes.push_back(std::move(added));
        }
        for (const QJsonValue& v : table[4].toArray()) {
            const QJsonArray key = v.toArray();
            db::engine::ForeignKey added;
            added.table = key[0].toString();
            added.columns = strings(key[1]);
            added.referenced = strings(key[2]);
            info.foreignKeys.push_back(std::move(added));
        }
        if (info.KeyColumns().empty()) info.identity = db::engine::RowIdentity::None;
    }
}

Database::Schema* Database::findSchema(const QString& name) {
    // As the file finds a name, whatever its case: the table written so first, else one
    // of another case (a table made without quotes is lower case here); nearer on the
    // search path first.
    Schema* found = nullptr;
    const auto rank = [&](const Schema& s) { return std::make_tuple(s.info.name != name, s.position, s.info.name.toUtf8()); };
    for (Schema& s : schemas_)
        if (s.info.name.compare(name, Qt::CaseInsensitive) == 0 && (!found || rank(s) < rank(*found))) found = &s;
    return found;
}

db::engine::TableInfo Database::ReadTable(const QString& name) {
    // The schema of every table is read in one round trip when a table is opened, as
    // the browser opens its tables together; each table's part is taken once, so that
    // the next open of a table reads the schema as it is then.
    Schema* s = findSchema(name);
    if (!s || s->taken) {
        schemas_.clear();
        // Prepared once per connection: planning it costs the server more than running it.
        readSchemas(ReadingAgain(true, [&] { return client_.ExecPrepared(kAllTables, {}); }));
        s = findSchema(name);
    }
    if (s) {
        s->taken = true;
        return s->info;
    }
    // Not on the search path, as a system catalog: as the server finds the name.
    schemas_.clear();
    readSchemas(client_.ExecPrepared(kOneTable, std::array{Param::Text(name.toStdString())}));
    if (schemas_.empty()) throw db::Error(QStringLiteral("no such table: %1").arg(name), db::ErrorKind::NoSuchTable);
    db::engine::TableInfo info = std::move(schemas_.front().info);
    schemas_.clear();
    return info;
}

// --- statements

Statement::Statement(Database& db, std::string sql) : db::engine::Statement(db, std::move(sql)), db_(db) {}

void Statement::bind(int index, const ValueRef& value) {
    if (index < 1) return;
    if (params_.size() < static_cast<size_t>(index)) params_.resize(static_cast<size_t>(index));
    std::optional<std::string>& p = params_[static_cast<size_t>(index) - 1];
    switch (value.type) {
    case ValueType::Null: p.reset(); break;
    case ValueType::Int: p = std::to_string(value.i); break;
    case ValueType::Real: {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.d);
        p = std::string(buf, ec == std::errc() ? end : buf);
        break;
    }
    case ValueType::Text:
        CheckNoNul(value.s, QCoreApplication::translate("Server", "ovo polje"));
        p = std::string(value.s);
        break;
    case ValueType::Blob: {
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
    switch (type) {
    case oid::kBool: case oid::kBytea: case oid::kInt2: case oid::kInt4: case oid::kInt8: case oid::kOid:
    case oid::kText: case oid::kVarchar: case oid::kBpchar: case oid::kFloat4: case oid::kFloat8: case oid::kDate:
        return true;
    default:
        return false;
    }
}

bool isSelect(const std::string& sql) { return sql.size() > 6 && strncasecmp(sql.data(), "SELECT", 6) == 0; }

struct Civil {
    std::int64_t year;  // astronomical: 1 BC is 0
    int month, day;
};

// The day of a date's binary form (days from 2000-01-01) in the proleptic Gregorian
// calendar, as the server counts them. Days from 0000-03-01, so that a leap day ends
// each year; 400 years to an era.
Civil civil(std::int64_t days) {
    const std::int64_t z = days + 730425;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// A date's binary form as the text the server writes in its ISO style, which is what
// a date is kept as: by arithmetic, since a whole table's dates go through here; and
// as a library's dates repeat, the texts of the days seen are kept (one per day number
// modulo kDatesSeen). seen is the column's: a text stays as it is until the column's
// next row. Null for years of other than four digits, written into other instead.
const char* isoDate(std::int64_t days, std::vector<DateText>& seen, std::string& other) {
    if (seen.empty()) seen.resize(kDatesSeen);
    DateText& slot = seen[static_cast<size_t>(days) % kDatesSeen];
    if (slot.days == days) return slot.text;
    const Civil c = civil(days);
    if (c.year < 1 || c.year > 9999) {
        char text[40];
        if (c.year < 1)
            std::snprintf(text, sizeof text, "%04lld-%02d-%02d BC", static_cast<long long>(1 - c.year), c.month, c.day);
        else
            std::snprintf(text, sizeof text, "%lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
        other = text;
        return nullptr;
    }
    const char text[10] = {static_cast<char>('0' + c.year / 1000), static_cast<char>('0' + c.year / 100 % 10),
                           static_cast<char>('0' + c.year / 10 % 10), static_cast<char>('0' + c.year % 10), '-',
                           static_cast<char>('0' + c.month / 10), static_cast<char>('0' + c.month % 10), '-',
                           static_cast<char>('0' + c.day / 10), static_cast<char>('0' + c.day % 10)};
    slot.days = days;
    std::memcpy(slot.text, text, sizeof text);
    return slot.text;
}

// A signed integer of the server's binary form (network order) of n bytes.
std::int64_t bigEndian(const char* p, int n) {
    switch (n) {
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<std::int16_t>(ntohs(v));
    }
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<std::int32_t>(ntohl(v));
    }
    case 8: {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return static_cast<std::int64_t>(be64toh(v));
    }
    default:
        return 0;
    }
}

}  // namespace

void ResultRows::Take(Result result, bool binary) {
    result_ = std::move(result);
    binary_ = binary;
    rows_ = result_.Rows();
    types_.resize(static_cast<size_t>(result_.Columns()));
    for (int c = 0; c < result_.Columns(); ++c) types_[static_cast<size_t>(c)] = result_.Type(c);
    scratch_.resize(types_.size());
    dates_.resize(types_.size());
}

void ResultRows::Read(int row, int first, int count, ValueRef* out) {
    for (int c = 0; c < count; ++c) out[c] = Decode(row, first + c);
}

void Statement::run() {
    std::vector<Param> params;
    params.reserve(params_.size());
    for (const auto& p : params_) params.push_back(p ? Param::Text(*p) : Param::Null());
    const bool select = isSelect(Sql());
    bool binary = db_.BinaryRows() && select && !db_.TextRowsOnly(Sql());
    // A statement run once goes in one round trip; one run again is worth preparing. A
    // write is a store, which learns how to ask for its outcome should its answer be lost.
    Client& server = db_.Server();
    auto exec = [&] {
        if (!select) return server.Store(Sql(), params, binary, runs_ > 0);
        return runs_ > 0 ? server.ExecPrepared(Sql(), params, binary) : server.Exec(Sql(), params, binary);
    };
    Result result = db_.ReadingAgain(select, exec);
    ++runs_;
    if (binary) {
        bool readable = true;
        for (int c = 0; c < result.Columns(); ++c) readable = readable && binaryReadable(result.Type(c));
        if (!readable) {
            binary = false;
            db_.SetTextRowsOnly(Sql());
            result = exec();
        }
    }
    result_.Take(std::move(result), binary);
    ran_ = true;
    row_ = -1;
}

bool Statement::step() {
    if (!ran_) run();
    if (row_ + 1 < result_.Count()) {
        ++row_;
        return true;
    }
    // At the end the statement is as after a reset; the count of changed rows stays.
    ran_ = false;
    return false;
}

void Statement::reset() {
    ran_ = false;
    row_ = -1;
}

std::unique_ptr<db::engine::Rows> Statement::takeRows() {
    run();
    ran_ = false;
    row_ = -1;
    auto rows = std::make_unique<ResultRows>(std::move(result_));
    result_.Take(Result(), false);
    return rows;
}

std::int64_t Statement::changes() const { return result_.Get().get() ? result_.Get().Affected() : 0; }

int Statement::columnCount() const { return result_.Get().get() ? result_.Columns() : 0; }

ValueRef Statement::column(int column) const {
    if (!result_.Get().get() || row_ < 0 || row_ >= result_.Count() || column < 0 || column >= result_.Columns()) return {};
    return result_.Decode(row_, column);
}

void Statement::columns(int first, int count, ValueRef* out) const {
    if (!result_.Get().get() || row_ < 0 || row_ >= result_.Count() || first < 0 || first + count > result_.Columns()) {
        db::engine::Statement::columns(first, count, out);
        return;
    }
    for (int c = 0; c < count; ++c) out[c] = result_.Decode(row_, first + c);
}

ValueRef ResultRows::Decode(int row, int column) const {
    ValueRef v;
    // libpq's own calls, not the wrappers': every cell of a whole table comes through
    // here. Only an empty value can be NULL.
    PGresult* r = result_.get();
    const int length = PQgetlength(r, row, column);
    if (length == 0 && PQgetisnull(r, row, column)) return v;
    const std::string_view b(PQgetvalue(r, row, column), static_cast<size_t>(length));
    const unsigned type = types_[static_cast<size_t>(column)];
    std::string& scratch = scratch_[static_cast<size_t>(column)];
    if (binary_) {
        switch (type) {
        case oid::kInt2: case oid::kInt4: case oid::kInt8: case oid::kOid:
            v.type = ValueType::Int;
            v.i = type == oid::kOid ? static_cast<std::int64_t>(static_cast<std::uint32_t>(bigEndian(b.data(), 4)))
                                    : bigEndian(b.data(), static_cast<int>(b.size()));
            return v;
        case oid::kBool:
            v.type = ValueType::Int;
            v.i = !b.empty() && b[0] != 0;
            return v;
        case oid::kFloat4: {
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
            const std::int64_t days = bigEndian(b.data(), 4);
            v.type = ValueType::Text;
            if (days == std::numeric_limits<std::int32_t>::max()) scratch = "infinity";
            else if (days == std::numeric_limits<std::int32_t>::min()) scratch = "-infinity";
            else if (const char* iso = isoDate(days, dates_[static_cast<size_t>(column)], scratch)) {
                v.s = std::string_view(iso, 10);
                return v;
            }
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
        scratch.assign(b);
        v.d = std::strtod(scratch.c_str(), nullptr);
        return v;
    case oid::kBytea: {
        size_t n = 0;
        scratch.assign(b);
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

// --- COPY

namespace {
// Rows go to the server in pieces of about this size: few round trips, little memory.
constexpr std::size_t kCopyPiece = 256 * 1024;
}  // namespace

CopyIn::CopyIn(Database& db, const QString& table, const QStringList& columns)
    : client_(db.Server()), table_(table), columns_(columns) {
    std::string sql = "COPY " + QuoteIdentifier(table.toStdString()) + " (";
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c) sql += ", ";
        sql += QuoteIdentifier(columns[c].toStdString());
    }
    sql += ") FROM STDIN";
    client_.CopyBegin(sql);
}

void CopyIn::Put(std::span<const db::ValueRef> row) {
    if (!open_) throw db::Error(QStringLiteral("A row was put into a copy that has ended."));
    if (row.size() != static_cast<std::size_t>(columns_.size()))
        throw db::Error(QStringLiteral("A row of %1 values was put into a copy of %2 columns.").arg(row.size()).arg(columns_.size()));
    const std::size_t start = pending_.size();
    try {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) pending_ += '\t';
            append(row[c], static_cast<int>(c));
        }
    } catch (...) {
        pending_.resize(start);  // no half row goes out
        throw;
    }
    pending_ += '\n';
    if (pending_.size() >= kCopyPiece) {
        client_.CopyPut(pending_);
        pending_.clear();
    }
}

void CopyIn::End() {
    if (!open_) throw db::Error(QStringLiteral("A copy that has ended was ended again."));
    open_ = false;
    try {
        client_.CopyPut(pending_);
        pending_.clear();
    } catch (...) {
        client_.CopyAbort();
        throw;
    }
    client_.CopyEnd();
}

void CopyIn::Abort() noexcept {
    if (!open_) return;
    open_ = false;
    pending_.clear();
    client_.CopyAbort();
}

// One value in COPY's text form.
void CopyIn::append(const db::ValueRef& v, int column) {
    switch (v.type) {
    case ValueType::Null:
        pending_ += "\\N";
        return;
    case ValueType::Int:
        pending_ += std::to_string(v.i);
        return;
    case ValueType::Real: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v.d);
        pending_ += buf;
        return;
    }
    case ValueType::Blob: {
        static const char hex[] = "0123456789abcdef";
        pending_ += "\\\\x";
        for (const char ch : v.s) {
            const auto b = static_cast<unsigned char>(ch);
            pending_ += hex[b >> 4];
            pending_ += hex[b & 15];
        }
        return;
    }
    case ValueType::Text:
        for (const char ch : v.s) {
            switch (ch) {
            case '\\': pending_ += "\\\\"; break;
            case '\t': pending_ += "\\t"; break;
            case '\n': pending_ += "\\n"; break;
            case '\r': pending_ += "\\r"; break;
            case '\0':
                throw db::Error(QCoreApplication::translate("Server", "Tekst u %1.%2 sadrži znak NUL, koji server baze "
                                                                      "podataka ne može da sačuva: ništa nije kopirano. Prvo ga "
                                                                      "uklonite u datoteci.")
                                    .arg(table_, columns_[column]));
            default: pending_ += ch;
            }
        }
        return;
    }
}

std::unique_ptr<db::engine::Session> Connect(const QString& conninfo, int busyTimeoutMs) {
    return std::make_unique<Database>(conninfo, busyTimeoutMs);
}

}  // namespace pg
