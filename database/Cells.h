#pragma once
// Compact storage of the rows a dataset holds: 16-byte tagged cells whose text lives
// in a per-dataset arena, and the owned values of the edit buffer. Internal to the
// data layer.

#include "database/engine/Value.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct Cell {
    union {
        std::int64_t i;
        double d;
        const char* p;
    };
    std::uint32_t len;
    ValueType type;
};
static_assert(sizeof(Cell) == 16, "a cell must stay compact");

inline ValueRef Ref(const Cell& c) {
    ValueRef v;
    v.type = c.type;
    switch (c.type) {
    case ValueType::Int: v.i = c.i; break;
    case ValueType::Real: v.d = c.d; break;
    case ValueType::Text:
    case ValueType::Blob: v.s = std::string_view(c.p, c.len); break;
    case ValueType::Null: break;
    }
    return v;
}

// Text bytes of the cells, in large chunks that never move.
class Arena {
public:
    const char* Store(std::string_view bytes) {
        // The usual short text fits in the current chunk: inline, as every text cell read
        // comes through here.
        if (bytes.empty() || bytes.size() > left_ || bytes.size() > kChunk / 4) return storeElsewhere(bytes);
        char* at = next_;
        std::memcpy(at, bytes.data(), bytes.size());
        next_ += bytes.size();
        left_ -= bytes.size();
        return at;
    }
    void Clear();

private:
    const char* storeElsewhere(std::string_view bytes);

    static constexpr std::size_t kChunk = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// Link values compare as the user sees them: NULL and empty text are both "empty",
// a whole real number equals the integer.
std::uint64_t KeyHash(const ValueRef& v, std::uint64_t seed = 0);
bool KeyEqual(const ValueRef& a, const ValueRef& b);
// An order of link values that agrees with KeyEqual: empty, then numbers, then bytes.
int KeyCompare(const ValueRef& a, const ValueRef& b);

}  // namespace db
