#pragma once
// The stream by which the reader process hands the old file's tables over: frames of
// a one-byte tag, a 32-bit little-endian length and the payload. The payload is a run
// of fields (u8, u32, i64, f64, and bytes as u32 length + data). The importer trusts
// nothing in it: every read is bounds-checked and a frame that does not parse ends the
// import with a message.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace imp::stream {

enum Tag : char {
    kProtocol = 'P',   // u32 protocol version: always the first frame
    kFile = 'F',       // u32 version, u32 code page, bytes charset
    kTable = 'T',      // bytes name, u32 rows, i64 last autonumber, u32 n, n x column
    kIndex = 'I',      // u32 table, bytes name, u8 kind, u32 n, n x (u32 column, u8 descending)
    kRelation = 'L',   // bytes name, bytes child, bytes parent, u32 flags, u32 n, n x (bytes, bytes)
    kSchemaEnd = 'S',
    kRows = 'B',       // u32 table
    kRow = 'R',        // per column: u8 value kind + payload
    kRowsEnd = 'E',    // u32 rows sent
    kEnd = 'Z',
    kFailure = 'X',    // bytes message
    kNote = 'N',       // bytes: a line for the report (an object not brought over)
    kLoss = 'D',       // u32 table (kWholeFile: none), bytes: what of it could not be read
    kView = 'V',       // bytes name, bytes SQL: a saved select query, as a view's SELECT
};

// The version of this stream. The importer names it to the reader (--protocol=N), the
// reader names its own in its first frame, and each side refuses a version not its own.
// Raise it with any change to a frame.
constexpr std::uint32_t kProtocolVersion = 1;

constexpr std::uint32_t kWholeFile = 0xffffffffu;

// Column: bytes name, u8 type, u32 size, u8 autonumber, u8 precision, u8 scale. The
// type numbers are those of the file format.
enum ColumnType : std::uint8_t {
    kBool = 0x01, kByte = 0x02, kInteger = 0x03, kLong = 0x04, kMoneyType = 0x05, kFloat = 0x06, kDouble = 0x07,
    kDateTime = 0x08, kBinary = 0x09, kTextType = 0x0a, kOle = 0x0b, kMemo = 0x0c, kGuid = 0x0f, kNumeric = 0x10,
    kLeftOut = 0xff,  // not the file's: a column whose values the reader leaves out, having said why in a note
};
enum IndexKind : std::uint8_t { kPlainIndex = 0, kPrimaryKey = 1, kUniqueIndex = 2 };

enum ValueKind : std::uint8_t {
    kNull = 0,
    kInt = 1,       // i64
    kReal = 2,      // f64
    kText = 3,      // bytes, UTF-8
    kBlob = 4,      // bytes
    kDate = 5,      // f64, the stored day number
    kMoney = 6,     // i64, ten-thousandths
    kDecimal = 7,   // bytes, a decimal text
    kCutText = 8,   // bytes: the text as far as it could be read
    kUnsupported = 9,
    kBadText = 10,  // u32 characters that could not be represented (each now U+FFFD), bytes: the text
    kLost = 11,     // bytes: a memo (UTF-8) or OLE value whose pages do not add up, as far as it could be read
};

constexpr std::uint32_t kMaxFrame = 256u << 20;

class Writer {
public:
    void U8(std::uint8_t v) { buf_.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v) {
        char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
        buf_.append(b, 4);
    }
    void I64(std::int64_t v) {
        const auto u = static_cast<std::uint64_t>(v);
        char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(u >> (8 * i));
        buf_.append(b, 8);
    }
    void F64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        I64(static_cast<std::int64_t>(u));
    }
    void Bytes(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        buf_.append(s.data(), s.size());
    }
    // Starts a frame; its length is filled in by End.
    void Begin(Tag tag) {
        start_ = buf_.size();
        buf_.push_back(tag);
        U32(0);
    }
    void End() {
        const auto len = static_cast<std::uint32_t>(buf_.size() - start_ - 5);
        for (int i = 0; i < 4; ++i) buf_[start_ + 1 + static_cast<size_t>(i)] = static_cast<char>(len >> (8 * i));
    }
    std::string& buffer() { return buf_; }

private:
    std::string buf_;
    size_t start_ = 0;
};

struct Malformed : std::runtime_error {
    Malformed() : std::runtime_error("malformed frame") {}
};

// Reads one frame's payload; throws Malformed past its end.
class Reader {
public:
    explicit Reader(std::string_view payload) : p_(payload) {}
    std::uint8_t U8() {
        need(1);
        return static_cast<std::uint8_t>(p_[pos_++]);
    }
    std::uint32_t U32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p_[pos_ + static_cast<size_t>(i)]);
        pos_ += 4;
        return v;
    }
    std::int64_t I64() {
        need(8);
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p_[pos_ + static_cast<size_t>(i)]);
        pos_ += 8;
        return static_cast<std::int64_t>(v);
    }
    double F64() {
        const auto u = static_cast<std::uint64_t>(I64());
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    std::string_view Bytes() {
        const std::uint32_t n = U32();
        need(n);
        auto s = p_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    bool AtEnd() const { return pos_ == p_.size(); }

private:
    void need(size_t n) const {
        if (p_.size() - pos_ < n) throw Malformed();
    }
    std::string_view p_;
    size_t pos_ = 0;
};

}  // namespace imp::stream
