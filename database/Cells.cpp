/*
 * Keeps text bytes in chunks and defines when two link values count as the same. Store hands over
 * to storeElsewhere what the current chunk cannot take. KeyHash, KeyEqual and KeyCompare all pass
 * their values through normalize first, so a change to what counts as equal belongs there, where
 * hash and comparison pick it up together.
 */
#include "database/Cells.h"

#include <cmath>
#include <cstring>

namespace db {

namespace {

// An empty text's length, before nothing.
constexpr char kEmpty[2] = {0, 0};

}  // namespace

const char* Arena::storeElsewhere(std::string_view bytes) {
    // The byte before the returned pointer is 0, which At reads as the length; no chunk is
    // touched.
    if (bytes.empty()) return kEmpty + 1;
    const std::size_t need = bytes.size() + (bytes.size() < 0x80 ? 1 : 5);
    if (need > kLastChunk / 4) {
        // Large values get a chunk of their own, so the current one is not wasted.
        chunks_.push_back(std::make_unique<char[]>(need));
        return put(chunks_.back().get(), bytes);
    }
    // Each chunk twice the one before, up to the last size.
    while (nextChunk_ < kLastChunk && nextChunk_ < need * 4) nextChunk_ *= 2;
    // With 512 next and a need of 300, the loop above stops at 2048, the first size not below
    // 1200; the chunk after it gets 4096.
    chunks_.push_back(std::make_unique<char[]>(nextChunk_));
    next_ = chunks_.back().get();
    left_ = nextChunk_;
    if (nextChunk_ < kLastChunk) nextChunk_ *= 2;
    char* at = put(next_, bytes);
    next_ += need;
    left_ -= need;
    return at;
}

// Pointers from Store dangle after this, except those for empty texts.
void Arena::Clear() {
    chunks_.clear();
    next_ = nullptr;
    left_ = 0;
    nextChunk_ = kFirstChunk;
}

namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

enum class KeyKind { Empty, Integer, Real, Bytes };

struct Normal {
    KeyKind kind = KeyKind::Empty;
    std::int64_t i = 0;
    double d = 0;
    // Views the value's bytes without copying them, so a Normal must not outlive them.
    std::string_view s;
};

Normal normalize(const ValueRef& v) {
    Normal n;
    switch (v.type) {
    case ValueType::Null: break;
    case ValueType::Int: n.kind = KeyKind::Integer; n.i = v.i; break;
    case ValueType::Real:
        // A whole real becomes an integer, so 3.0 and 3 meet; the limit lies below 2^63, so the
        // cast cannot overflow.
        if (std::trunc(v.d) == v.d && std::fabs(v.d) < 9.2e18) {
            n.kind = KeyKind::Integer;
            n.i = static_cast<std::int64_t>(v.d);
        } else {
            n.kind = KeyKind::Real;
            n.d = v.d;
        }
        break;
    case ValueType::Text:
    case ValueType::Blob:
        if (!v.s.empty()) {
            n.kind = KeyKind::Bytes;
            n.s = v.s;
        }
        break;
    }
    return n;
}

}  // namespace

std::uint64_t KeyHash(const ValueRef& v, std::uint64_t seed) {
    const Normal n = normalize(v);
    std::uint64_t h = 0;
    switch (n.kind) {
    case KeyKind::Empty: h = 0x51; break;
    case KeyKind::Integer: h = mix(static_cast<std::uint64_t>(n.i) ^ 0x1234567ULL); break;
    case KeyKind::Real: {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &n.d, sizeof bits);
        h = mix(bits ^ 0x7654321ULL);
        break;
    }
    case KeyKind::Bytes: {
        std::uint64_t f = 1469598103934665603ULL;
        for (unsigned char c : n.s) f = (f ^ c) * 1099511628211ULL;
        h = mix(f);
        break;
    }
    }
    return mix(seed * 31 + h);
}

bool KeyEqual(const ValueRef& a, const ValueRef& b) {
    const Normal x = normalize(a), y = normalize(b);
    if (x.kind != y.kind) return false;
    switch (x.kind) {
    case KeyKind::Empty: return true;
    case KeyKind::Integer: return x.i == y.i;
    case KeyKind::Real: return x.d == y.d;
    case KeyKind::Bytes: return x.s == y.s;
    }
    return false;
}

int KeyCompare(const ValueRef& a, const ValueRef& b) {
    const Normal x = normalize(a), y = normalize(b);
    // Integers and reals share a rank, so that 2 sorts before 2.5 by value.
    auto rank = [](KeyKind k) { return k == KeyKind::Empty ? 0 : k == KeyKind::Bytes ? 2 : 1; };
    if (rank(x.kind) != rank(y.kind)) return rank(x.kind) < rank(y.kind) ? -1 : 1;
    switch (x.kind) {
    case KeyKind::Empty: return 0;
    case KeyKind::Bytes: {
        const int c = x.s.compare(y.s);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case KeyKind::Integer:
    case KeyKind::Real:
        // Compared as integers because a double cannot tell 2^53 from 2^53 + 1.
        if (x.kind == KeyKind::Integer && y.kind == KeyKind::Integer) return x.i < y.i ? -1 : x.i > y.i ? 1 : 0;
        {
            // A real here is never whole, so it never equals an integer.
            const double dx = x.kind == KeyKind::Integer ? static_cast<double>(x.i) : x.d;
            const double dy = y.kind == KeyKind::Integer ? static_cast<double>(y.i) : y.d;
            if (dx != dy) return dx < dy ? -1 : 1;
            // Large values can tie as doubles: the integer 2^63 - 1 rounds to the real 2^63.
            // KeyEqual holds them apart, so the integer goes first here instead of the result
            // being 0.
            return x.kind == y.kind ? 0 : (x.kind == KeyKind::Integer ? -1 : 1);
        }
    }
    return 0;
}

}  // namespace db
