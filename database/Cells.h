#pragma once
// Compact storage of the rows a dataset holds: 16-byte tagged cells whose text lives
// in a per-dataset arena, and the owned values of the edit buffer. Internal to the
// data layer.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

enum class CellType : std::uint8_t { Null, Int, Real, Text, Blob };

struct Cell {
    union {
        std::int64_t i;
        double d;
        const char* p;
    };
    std::uint32_t len;
    CellType type;
};
static_assert(sizeof(Cell) == 16, "a cell must stay compact");

// A read-only view of a value, wherever it is kept.
struct ValueRef {
    CellType type = CellType::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view s;
};

inline ValueRef Ref(const Cell& c) {
    ValueRef v;
    v.type = c.type;
    switch (c.type) {
    case CellType::Int: v.i = c.i; break;
    case CellType::Real: v.d = c.d; break;
    case CellType::Text:
    case CellType::Blob: v.s = std::string_view(c.p, c.len); break;
    case CellType::Null: break;
    }
    return v;
}

// A value owned by the edit buffer or a remembered key.
struct OwnedValue {
    CellType type = CellType::Null;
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

// Text bytes of the cells, in large chunks that never move.
class Arena {
public:
    const char* Store(std::string_view bytes);
    void Clear();

private:
    static constexpr std::size_t kChunk = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// Link values compare as the user sees them: NULL and empty text are both "empty",
// a whole real number equals the integer.
std::uint64_t KeyHash(const ValueRef& v, std::uint64_t seed = 0);
bool KeyEqual(const ValueRef& a, const ValueRef& b);

}  // namespace db
