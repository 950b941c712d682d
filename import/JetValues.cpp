#include "import/JetValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace imp {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date and back (H. Hinnant's algorithms),
// in integers only, so every day of the range converts exactly.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kEpoch = daysFromCivil(1899, 12, 30);
constexpr std::int64_t kFirstDay = daysFromCivil(100, 1, 1) - kEpoch;
constexpr std::int64_t kLastDay = daysFromCivil(9999, 12, 31) - kEpoch;

std::uint32_t le32(std::string_view s, size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// The header from byte 0x18 on is masked with an RC4 stream of a fixed key.
void unmaskHeader(std::string& page, size_t length) {
    unsigned char state[256];
    for (int i = 0; i < 256; ++i) state[i] = static_cast<unsigned char>(i);
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % 4]) & 0xff;
        std::swap(state[i], state[j]);
    }
    int i = 0, j = 0;
    for (size_t n = 0; n < length && 0x18 + n < page.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        page[0x18 + n] = static_cast<char>(static_cast<unsigned char>(page[0x18 + n]) ^ state[(state[i] + state[j]) & 0xff]);
    }
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// UTF-16 units to UTF-8, pairing surrogates across calls.
class Utf16 {
public:
    Utf16(std::string& out) : out_(out) {}
    void Unit(std::uint32_t u) {
        if (high_ != 0) {
            if (u >= 0xdc00 && u <= 0xdfff) {
                appendUtf8(out_, 0x10000 + ((high_ - 0xd800) << 10) + (u - 0xdc00));
                high_ = 0;
                return;
            }
            Bad();
        }
        if (u >= 0xd800 && u <= 0xdbff) high_ = u;
        else if (u >= 0xdc00 && u <= 0xdfff) Bad();
        else appendUtf8(out_, u);
    }
    void Bad() {
        high_ = 0;
        appendUtf8(out_, 0xfffd);
        ++bad_;
    }
    size_t End() {
        if (high_ != 0) Bad();
        return bad_;
    }

private:
    std::string& out_;
    std::uint32_t high_ = 0;
    size_t bad_ = 0;
};

}  // namespace

size_t DecodeJetText(std::string_view s, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    Utf16 text(out);
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        bool bytes = true;
        for (size_t i = 2; i < n;) {
            if (p[i] == 0) {
                bytes = !bytes;
                ++i;
            } else if (bytes) {
                text.Unit(p[i++]);
            } else if (i + 1 < n) {
                text.Unit(p[i] | static_cast<std::uint32_t>(p[i + 1]) << 8);
                i += 2;
            } else {
                text.Bad();
                ++i;
            }
        }
        return text.End();
    }
    size_t i = 0;
    for (; i + 1 < n; i += 2) text.Unit(p[i] | static_cast<std::uint32_t>(p[i + 1]) << 8);
    if (i < n) text.Bad();
    return text.End();
}

bool ReadLongValue(std::string_view field, const std::function<bool(std::uint32_t, std::string_view&)>& rowAt,
                   std::string& out) {
    out.clear();
    if (field.size() < 12) return false;
    const std::uint32_t head = le32(field, 0);
    const size_t stored = head & 0x3fffffff;
    if (head & 0x80000000u) {
        // In the row itself.
        const std::string_view data = field.substr(12);
        out.assign(data.substr(0, std::min(data.size(), stored)));
        return data.size() == stored;
    }
    std::uint32_t at = le32(field, 4);
    std::string_view row;
    // A row holding a value's last bytes may be longer than they are (other readers
    // take the stored length from it too); one that holds fewer is a loss.
    if (head & 0x40000000u) {
        // One row of a page of its own.
        if (!rowAt(at, row)) return false;
        out.assign(row.substr(0, std::min(row.size(), stored)));
        return row.size() >= stored;
    }
    // A chain of rows, each starting with the pointer to the next.
    while (at != 0) {
        if (!rowAt(at, row) || row.size() < 4) return false;
        const std::string_view data = row.substr(4);
        at = le32(row, 0);
        if (data.empty() || out.size() + data.size() > stored) {
            out.append(data.substr(0, stored - std::min(stored, out.size())));
            return at == 0 && !data.empty();
        }
        out.append(data);
    }
    return out.size() == stored;
}

std::optional<std::string> JetDateText(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay)) return std::nullopt;
    std::int64_t day = static_cast<std::int64_t>(whole);
    // The fraction is the time of day on either side of day 0.
    std::int64_t seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        // Rounded up to the next midnight: the next calendar day, for negative days too.
        seconds = 0;
        day += 1;
        if (day > kLastDay) return std::nullopt;
    }
    int y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(day + kEpoch, y, m, d);
    char buf[32];
    if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return std::string(buf);
}

std::string MoneyText(std::int64_t v) {
    const bool negative = v < 0;
    // Through unsigned, so that the most negative amount has a magnitude too.
    const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
    std::string text = std::to_string(magnitude / 10000);
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%04u", fraction);
        std::string f(buf);
        while (f.back() == '0') f.pop_back();
        text += f;
    }
    return negative ? "-" + text : text;
}

std::string GuidText(std::string_view g) {
    const auto b = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(g[static_cast<size_t>(i)])); };
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b(3), b(2), b(1), b(0),
                  b(5), b(4), b(7), b(6), b(8), b(9), b(10), b(11), b(12), b(13), b(14), b(15));
    return buf;
}

int SignificantDigits(std::string_view s) {
    int digits = 0;
    bool leading = true;
    int pendingZeros = 0;  // zeros after the point that count only if a digit follows
    bool afterPoint = false;
    for (char c : s) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        if (c == '0' && afterPoint) {
            ++pendingZeros;
            continue;
        }
        digits += pendingZeros + 1;
        pendingZeros = 0;
    }
    // Zeros of the integer part count (1200 has four); trailing fraction zeros do not.
    return digits;
}

HeaderInfo ReadHeader(std::string_view head) {
    HeaderInfo info;
    if (head.size() < 0x9a) return info;
    const std::string_view sig = head.substr(4, 15);
    if (sig != "Standard Jet DB" && sig != "Standard ACE DB") return info;
    // One byte: Access 2010 and later set the next one too.
    const std::uint32_t version = static_cast<unsigned char>(head[0x14]);
    info.version = static_cast<int>(version);
    info.signatureOnly = true;
    if (sig == "Standard Jet DB" ? version > 1 : version < 2 || version > 6) return info;
    std::string page(head.substr(0, 0x18 + 128));
    unmaskHeader(page, version == 0 ? 126 : 128);
    info.valid = true;
    info.signatureOnly = false;
    info.codePage = static_cast<int>(static_cast<unsigned char>(page[0x3c]) | static_cast<unsigned char>(page[0x3d]) << 8);
    info.encoded = le32(page, 0x3e) != 0;
    // The password is kept masked; Jet 4 and later mask it once more with the whole
    // days of the file's creation date.
    const size_t length = version == 0 ? 20 : 40;
    unsigned char mask[4] = {0, 0, 0, 0};
    if (version > 0) {
        double created = 0;
        std::memcpy(&created, page.data() + 0x72, sizeof created);
        const std::int32_t days = std::isfinite(created) && std::fabs(created) < 2e9 ? static_cast<std::int32_t>(created) : 0;
        for (int i = 0; i < 4; ++i) mask[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(days) >> (8 * i));
    }
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(page[0x42 + i]) ^ mask[i % 4]) != 0) info.password = true;
    return info;
}

}  // namespace imp
