#pragma once
// The few pieces the reports' queries share: parameters as the engine takes them, values
// read back, and a look at a table's columns.

#include "database/engine/Engine.h"

#include <QString>

#include <cstdint>
#include <string>

namespace desk::sql {

// The dialect's placeholders in place of each '?' (the reports' SQL holds none in literals).
inline std::string Placeholders(const db::engine::Dialect& d, const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') out += d.Placeholder(++n).toStdString();
        else out += c;
    }
    return out;
}

inline db::ValueRef TextRef(const std::string& bytes) {
    db::ValueRef v;
    v.type = db::ValueType::Text;
    v.s = bytes;
    return v;
}

inline db::ValueRef IntRef(std::int64_t i) {
    db::ValueRef v;
    v.type = db::ValueType::Int;
    v.i = i;
    return v;
}

inline QString Text(const db::ValueRef& v) {
    if (v.type == db::ValueType::Null) return QString();
    if (v.type == db::ValueType::Int) return QString::number(v.i);
    return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size()));
}

inline std::int64_t Integer(const db::ValueRef& v) {
    if (v.type == db::ValueType::Int) return v.i;
    if (v.type == db::ValueType::Real) return static_cast<std::int64_t>(v.d);
    if (v.type == db::ValueType::Null) return 0;
    return Text(v).toLongLong();
}

inline bool HasColumn(const db::engine::TableInfo& t, const char* name) {
    for (const auto& c : t.columns)
        if (c.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace desk::sql
