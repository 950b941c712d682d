#pragma once
// One value as the data layer and its engines pass it: NULL, a 64-bit integer, a
// double, UTF-8 text or a blob. ValueRef views bytes kept elsewhere; OwnedValue keeps
// its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace db {

enum class ValueType : std::uint8_t { Null, Int, Real, Text, Blob };

// A read-only view of a value, wherever it is kept.
struct ValueRef {
    ValueType type = ValueType::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view s;
};

// A value owned by the edit buffer or a remembered key.
struct OwnedValue {
    ValueType type = ValueType::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string bytes;

    static OwnedValue Of(const ValueRef& v) {
        OwnedValue o;
        o.type = v.type;
        o.i = v.i;
        o.d = v.d;
        o.bytes.assign(v.s);
        return o;
    }
    ValueRef ref() const {
        ValueRef v;
        v.type = type;
        v.i = i;
        v.d = d;
        v.s = bytes;
        return v;
    }
};

}  // namespace db
