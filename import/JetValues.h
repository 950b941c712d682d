#pragma once
// Conversions of the old file's stored values into what the desk's database keeps.
// Pure functions on bytes and numbers, so that they can be tested and fuzzed alone.

#include <cstdint>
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

// Significant digits of a plain decimal text ("-0012.3400" has 4); the desk's database
// keeps decimals as binary doubles, which hold 15 of them exactly.
int SignificantDigits(std::string_view decimal);

// What the file header says before the engine reads anything else.
struct HeaderInfo {
    bool valid = false;      // the Jet/ACE signature and a known version
    int version = -1;        // 0 Jet 3, 1 Jet 4, 2 and up ACE
    int codePage = 0;        // of the text in a Jet 3 file
    bool encoded = false;    // the pages are encrypted
    bool password = false;   // a database password is set
};

// Reads the first page's first 0x80+ bytes (at least 0x9A are needed for Jet 4 and later).
HeaderInfo ReadHeader(std::string_view head);

}  // namespace imp
