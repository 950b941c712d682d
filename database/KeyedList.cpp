#include "database/KeyedList.h"

#include "database/Connection.h"
#include "database/FieldValue.h"
#include "database/SqlText.h"
#include "database/engine/Error.h"

#include <algorithm>
#include <limits>

namespace db {

void KeyedList::Open(Connection* connection, const QString& table, const QString& keyField, const QStringList& listFields) {
    Close();
    connection->Open();
    TableSchema schema;
    schema.Load(connection->Handle(), table);
    const auto column = [&](const QString& name) {
        const int c = schema.Find(name);
        if (c < 0) throw Error(QStringLiteral("Field '%1' not found").arg(name));
        return c;
    };
    const int key = column(keyField);
    std::vector<int> fields;
    for (const QString& name : listFields) fields.push_back(column(name));
    QByteArray select = "SELECT " + schema.Column(key).quoted;
    for (int c : fields) select += ", " + schema.Column(c).quoted;
    select += " FROM " + schema.QuotedTable();
    schema_ = std::move(schema);
    key_ = key;
    fields_ = std::move(fields);
    select_ = std::move(select);
    connection_ = connection;
}

void KeyedList::Close() {
    connection_ = nullptr;
    schema_.Clear();
    key_ = -1;
    fields_.clear();
    select_.clear();
}

Connection* KeyedList::checked() const {
    if (!connection_) throw Error(QString::fromLatin1(kClosedDatasetMessage));
    return connection_;
}

std::vector<KeyedList::Row> KeyedList::read(const std::string& sql, const QVariant& key, int n) {
    engine::Kept st(checked()->Handle(), sql);
    int param = 1;
    const Converted k = FromVariant(schema_.Column(key_).kind, key);
    if (key.isValid()) st->Bind(param++, k.value.ref());
    ValueRef limit;
    limit.type = ValueType::Int;
    limit.i = n;
    if (n >= 0) st->Bind(param, limit);
    std::vector<Row> rows;
    while (st->Step()) {
        Row row;
        row.key = ToVariant(schema_.Column(key_).kind, st->Column(0));
        for (size_t i = 0; i < fields_.size(); ++i)
            row.texts.append(ToText(schema_.Column(fields_[i]).kind, st->Column(static_cast<int>(i) + 1)));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<KeyedList::Row> KeyedList::After(const QVariant& key, int n) { return page(key, n, false); }

std::vector<KeyedList::Row> KeyedList::Before(const QVariant& key, int n) {
    std::vector<Row> rows = page(key, n, true);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// At most n rows on one side of the key, nearest first.
std::vector<KeyedList::Row> KeyedList::page(const QVariant& key, int n, bool before) {
    SqlText sql(checked()->Handle().SqlDialect());
    const QByteArray& k = schema_.Column(key_).quoted;
    sql << select_;
    if (key.isValid()) sql << " WHERE " << k << (before ? " < " : " > ") << sql.Param();
    sql << " ORDER BY " << k << (before ? " DESC" : "") << " LIMIT " << sql.Param();
    return read(sql.Text(), key, n);
}

std::optional<KeyedList::Row> KeyedList::Find(const QVariant& key) {
    if (!key.isValid() || key.isNull()) {
        checked();
        return std::nullopt;
    }
    SqlText sql(checked()->Handle().SqlDialect());
    sql << select_ << " WHERE " << schema_.Column(key_).quoted << " = " << sql.Param();
    std::vector<Row> rows = read(sql.Text(), key, -1);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// The first key from low to high, on the key's index.
std::optional<QVariant> KeyedList::firstIn(std::int64_t low, std::int64_t high) {
    SqlText sql(connection_->Handle().SqlDialect());
    const QByteArray& k = schema_.Column(key_).quoted;
    sql << "SELECT " << k << " FROM " << schema_.QuotedTable() << " WHERE " << k << " >= " << sql.Param() << " AND " << k
        << " <= " << sql.Param() << " ORDER BY " << k << " LIMIT 1";
    engine::Kept st(connection_->Handle(), sql.Text());
    ValueRef v;
    v.type = ValueType::Int;
    v.i = low;
    st->Bind(1, v);
    v.i = high;
    st->Bind(2, v);
    if (!st->Step()) return std::nullopt;
    const QVariant found = ToVariant(FieldKind::Integer, st->Column(0));
    st->Reset();
    return found;
}

// The first key, in key order, whose first list field's text starts with text in either
// case, among those that compare to from by op (all for a null from): a scan in key
// order, since no index serves the text.
QVariant KeyedList::firstLike(const QString& text, const QVariant& from, const char* op) {
    SqlText sql(connection_->Handle().SqlDialect());
    const QByteArray& k = schema_.Column(key_).quoted;
    sql << "SELECT " << k << " FROM " << schema_.QuotedTable() << " WHERE lower(CAST("
        << schema_.Column(fields_.front()).quoted << " AS TEXT)) LIKE " << sql.Param() << " ESCAPE '\\'";
    if (from.isValid()) sql << " AND " << k << op << sql.Param();
    sql << " ORDER BY " << k << " LIMIT 1";
    QString pattern;
    for (const QChar c : text.toLower()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    const OwnedValue like = FromVariant(FieldKind::Text, pattern).value;
    const Converted key = FromVariant(schema_.Column(key_).kind, from);
    engine::Kept st(connection_->Handle(), sql.Text());
    st->Bind(1, like.ref());
    if (from.isValid()) st->Bind(2, key.value.ref());
    if (!st->Step()) return {};
    const QVariant found = ToVariant(schema_.Column(key_).kind, st->Column(0));
    st->Reset();
    return found;
}

QVariant KeyedList::FindText(const QString& text, const QVariant& from, bool after) {
    checked();
    if (fields_.empty() || text.isEmpty()) return {};
    const ColumnSchema& key = schema_.Column(key_);
    bool digits = !text.startsWith(QLatin1Char('0')) || text == QLatin1String("0");
    for (const QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool onNumber = fields_.front() == key_ && key.kind == FieldKind::Integer;
    // No number's text starts with a letter or a leading zero: nothing to ask, where the
    // engine would scan every row for it.
    if (onNumber && !digits && !text.startsWith(QLatin1Char('-'))) return {};
    if (!onNumber || text.size() > 18 || !digits) {
        const QVariant found = firstLike(text, from, after ? " > " : " >= ");
        return found.isValid() || !from.isValid() ? found : firstLike(text, from, after ? " <= " : " < ");
    }
    // The keys whose digits start so: the prefix itself, then each run of ten times as
    // many keys after it, in key order.
    const std::int64_t prefix = text.toLongLong();
    // No run beyond the greatest key is looked at: none has a key there, and a key's
    // column may hold no larger number (a server's 32-bit integer).
    std::int64_t greatest = 0;
    {
        SqlText sql(connection_->Handle().SqlDialect());
        sql << "SELECT max(" << key.quoted << ") FROM " << schema_.QuotedTable();
        engine::Kept st(connection_->Handle(), sql.Text());
        if (!st->Step() || st->Column(0).type != ValueType::Int) return {};
        greatest = st->Column(0).i;
        st->Reset();
    }
    std::int64_t start = std::numeric_limits<std::int64_t>::min();
    if (from.isValid()) start = from.toLongLong() + (after ? 1 : 0);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (int pass = 0; pass < 2; ++pass) {
        std::int64_t low = prefix, width = 1;
        for (;;) {
            if (low > greatest) break;
            const std::int64_t high = std::min(low + (width - 1), greatest);
            // First the keys from the start key on, then (wrapping) those before it.
            const std::int64_t a = pass == 0 ? std::max(low, start) : low;
            const std::int64_t b = pass == 0 ? high : std::min(high, start - 1);
            if (a <= b)
                if (std::optional<QVariant> found = firstIn(a, b)) return *found;
            if (prefix == 0 || low > kMax / 10 || width > kMax / 10 || low * 10 > kMax - (width * 10 - 1)) break;
            low *= 10;
            width *= 10;
        }
        if (!from.isValid()) break;
    }
    return {};
}

}  // namespace db
