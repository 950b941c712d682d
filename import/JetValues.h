#pragma once
// Conversions of the old file's stored values into what the desk's database keeps.
// Pure functions on bytes and numbers, so that they can be tested and fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace imp {

// A Jet date/time: days since 1899-12-30 in the integer part; the fraction is the time
// of day, positive also for negative values (-1.25 is 1899-12-29 06:00). Returns
// "yyyy-MM-dd", or "yyyy-MM-dd HH:MM:SS" when the time is not midnight, rounded to the
// second. Empty for NaN, infinities and days outside 100-01-01 .. 9999-12-31, which
// the old engine could not store either.
std::optional<std::string> JetDateText(double value);

// Currency: a 64-bit integer in ten-thousandths, written as an exact decimal with the
// trailing zeros of the fraction dropped ("1826.26", "-0.0001", "5").
std::string MoneyText(std::int64_t tenThousandths);

// A replication ID (GUID) as Access shows it: "{8E39276A-BCA8-4AC4-891E-49911D8438DD}";
// the first three groups are stored little-endian. Needs 16 bytes.
std::string GuidText(std::string_view stored);

// Significant digits of a plain decimal text ("-0012.3400" has 4); the desk's database
// keeps decimals as binary doubles, which hold 15 of them exactly.
int SignificantDigits(std::string_view decimal);

// Jet 4 and ACE text as stored: UTF-16LE, or "compressed" when it starts with FF FE
// (then each byte is a character of U+0000..U+00FF, and a 0x00 byte switches between
// bytes and UTF-16 units). Appends its UTF-8 form to out; returns the characters that
// could not be represented (a half surrogate pair, an odd last byte), each written as
// U+FFFD.
size_t DecodeJetText(std::string_view stored, std::string& out);

// A memo or OLE value: its 12-byte head (stored length and flags, where the bytes
// are) and, for a value kept in the row, the bytes after it. rowAt gives the bytes of
// the row a 32-bit pointer names (page << 8 | row), or false when that row cannot be
// read. Collects the value's bytes into out; false when they do not add up to the
// stored length (a row missing, a chain too long or too short): out then holds what
// could be read.
bool ReadLongValue(std::string_view field, const std::function<bool(std::uint32_t, std::string_view&)>& rowAt,
                   std::string& out);

// What the file header says before the engine reads anything else.
struct HeaderInfo {
    bool valid = false;      // the Jet/ACE signature and a known version
    bool signatureOnly = false;  // the signature, but a version byte that does not go with it
    int version = -1;        // 0 Jet 3, 1 Jet 4, 2 and up ACE
    int codePage = 0;        // of the text in a Jet 3 file
    bool encoded = false;    // the pages are encrypted
    bool password = false;   // a database password is set
};

// Reads the first page's first 0x80+ bytes (at least 0x9A are needed for Jet 4 and later).
HeaderInfo ReadHeader(std::string_view head);

}  // namespace imp
