#pragma once
// What the rows a dataset holds are made of: one value as the row store hands it out and
// takes it back (Cell), the arena that keeps their text once, and how link values
// compare. Internal to the data layer.

#include "database/engine/Value.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// Text and blob bytes, each kept with its length just in front of it, so that one pointer
// names both; in chunks that never move, from small ones up, so a table of a few rows
// costs a few hundred bytes and a large one few allocations.
class Arena {
public:
    // Where the bytes now begin; valid until Clear.
    const char* Store(std::string_view bytes) {
        const std::size_t need = bytes.size() + (bytes.size() < 0x80 ? 1 : 5);
        // The usual short text fits in the current chunk: inline, as every text read
        // comes through here.
        if (bytes.empty() || need > left_) return storeElsewhere(bytes);
        char* at = put(next_, bytes);
        next_ += need;
        left_ -= need;
        return at;
    }
    // The bytes Store kept at p.
    static std::string_view At(const char* p) {
        const auto last = static_cast<unsigned char>(p[-1]);
        if (last < 0x80) return std::string_view(p, last);
        std::uint32_t length;
        std::memcpy(&length, p - 5, sizeof length);
        return std::string_view(p, length);
    }
    void Clear();

private:
    // Writes the length and the bytes from at on; returns where the bytes are.
    static char* put(char* at, std::string_view bytes) {
        if (bytes.size() < 0x80) {
            *at++ = static_cast<char>(bytes.size());
        } else {
            const auto length = static_cast<std::uint32_t>(bytes.size());
            std::memcpy(at, &length, sizeof length);
            at[4] = static_cast<char>(0x80);
            at += 5;
        }
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }
    const char* storeElsewhere(std::string_view bytes);

    static constexpr std::size_t kFirstChunk = 512;
    static constexpr std::size_t kLastChunk = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t nextChunk_ = kFirstChunk;
};

// One value as the row store hands a row out and takes it back: a number, or text and
// blob bytes kept in the store's arena (p as Arena::Store gave it).
struct Cell {
    union {
        std::int64_t i;
        double d;
        const char* p;
    };
    std::uint32_t len;
    ValueType type;
};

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

// Link values compare as the user sees them: NULL and empty text are both "empty",
// a whole real number equals the integer.
std::uint64_t KeyHash(const ValueRef& v, std::uint64_t seed = 0);
bool KeyEqual(const ValueRef& a, const ValueRef& b);
// An order of link values that agrees with KeyEqual: empty, then numbers, then bytes.
int KeyCompare(const ValueRef& a, const ValueRef& b);

}  // namespace db
