/*
 * Parses typed and stored text into dates, whole numbers and reals, and writes dates and reals
 * back as text. Typed input first passes through ascii, which trims it and refuses characters
 * outside printable ASCII. The date readers then move one shared position along the text, and a
 * value counts only when nothing is left over. A text that does not fit gives nullopt, not an
 * exception, so the caller decides what to report.
 */
#include "database/FieldText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace db::text {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The typed text without surrounding white space, as ASCII; nullopt when it holds
// anything else (no number or date we take has other letters).
std::optional<std::string> ascii(QStringView typed) {
    const QStringView t = typed.trimmed();
    std::string out;
    out.reserve(static_cast<size_t>(t.size()));
    for (QChar c : t) {
        // A tab inside the text, a typographic minus or a non-Latin digit fails here, so the cast
        // to char below loses nothing.
        if (c.unicode() > 0x7e || c.unicode() < 0x20) return std::nullopt;
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

// Reads minDigits..maxDigits decimal digits at pos; -1 when fewer.
int readNumber(std::string_view s, size_t& pos, int minDigits, int maxDigits) {
    int value = 0;
    int digits = 0;
    // Stopping at maxDigits leaves surplus digits for the next check to trip over: in "123.1.2024"
    // the day reads 12, and the "3" is then not the expected full stop. With the four digits asked
    // for at most, value cannot overflow.
    while (pos < s.size() && digits < maxDigits && isDigit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits ? value : -1;
}

// Moves pos only on a match, so a caller may try one character after another at the same place or
// treat a failure as "not present".
bool expect(std::string_view s, size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<QDate> makeDate(int y, int m, int d) {
    // Four zeros read as a year are refused here; days the calendar lacks, such as 30.2.2024, fail
    // in isValid.
    if (y < 1 || m < 1 || d < 1) return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// yyyy-MM-dd at the start of s; pos is left after it.
std::optional<QDate> readIsoDate(std::string_view s, size_t& pos) {
    const int y = readNumber(s, pos, 4, 4);
    if (y < 0 || !expect(s, pos, '-')) return std::nullopt;
    const int m = readNumber(s, pos, 2, 2);
    if (m < 0 || !expect(s, pos, '-')) return std::nullopt;
    const int d = readNumber(s, pos, 2, 2);
    if (d < 0) return std::nullopt;
    return makeDate(y, m, d);
}

// hh:mm[:ss[.f...]][Z|(+|-)hh[:mm]] to the end of s.
bool isTimeTail(std::string_view s, size_t pos) {
    // Needs exactly two digits and moves the shared pos past them; the -1 for too few digits fails
    // the lower bound.
    auto two = [&](int max) {
        const int v = readNumber(s, pos, 2, 2);
        return v >= 0 && v <= max;
    };
    if (!two(23) || !expect(s, pos, ':') || !two(59)) return false;
    if (expect(s, pos, ':')) {
        // 60 is let through because ISO 8601 writes a leap second that way.
        if (!two(60)) return false;
        if (expect(s, pos, '.')) {
            if (pos >= s.size() || !isDigit(s[pos])) return false;
            while (pos < s.size() && isDigit(s[pos])) ++pos;
        }
    }
    if (pos == s.size()) return true;
    if (expect(s, pos, 'Z')) return pos == s.size();
    if (!expect(s, pos, '+') && !expect(s, pos, '-')) return false;
    if (!two(23)) return false;
    // The minutes of an offset need their colon: "+02" and "+02:00" pass, while "+0200" leaves
    // "00" unread and fails the last test.
    if (expect(s, pos, ':') && !two(59)) return false;
    return pos == s.size();
}

}  // namespace

std::optional<QDate> ParseDate(QStringView typed) {
    const auto s = ascii(typed);
    if (!s || s->empty()) return std::nullopt;
    size_t pos = 0;
    // The length test comes first so that index 4 exists. "05.03.2024" is ten long too, but has a
    // "3" there and goes on to the dotted form.
    if (s->size() == 10 && (*s)[4] == '-') {
        auto date = readIsoDate(*s, pos);
        return pos == s->size() ? date : std::nullopt;
    }
    const int d = readNumber(*s, pos, 1, 2);
    if (d < 0 || !expect(*s, pos, '.')) return std::nullopt;
    const int m = readNumber(*s, pos, 1, 2);
    if (m < 0 || !expect(*s, pos, '.')) return std::nullopt;
    // Exactly four digits, so "5.3.24" is refused and no century is guessed.
    const int y = readNumber(*s, pos, 4, 4);
    if (y < 0) return std::nullopt;
    // The result is ignored on purpose: the closing full stop is optional, and the test after it
    // catches anything else.
    expect(*s, pos, '.');
    if (pos != s->size()) return std::nullopt;
    return makeDate(y, m, d);
}

QString FormatDate(const QDate& date) {
    if (!date.isValid()) return QString();
    // The year is padded to four digits because ParseDate insists on four; day and month stay
    // unpadded.
    return QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year(), 4, 10, QLatin1Char('0'));
}

std::optional<QDate> ParseStoredDate(std::string_view stored) {
    size_t pos = 0;
    auto date = readIsoDate(stored, pos);
    if (!date) return std::nullopt;
    if (pos == stored.size()) return date;
    if (stored[pos] != ' ' && stored[pos] != 'T') return std::nullopt;
    // The time is checked but then dropped, with no shift between zones:
    // "2024-03-05T23:30:00-05:00" gives 5 March 2024.
    return isTimeTail(stored, pos + 1) ? date : std::nullopt;
}

// Zero padding gives years 1 to 9999 ten characters each, so comparing the stored texts also
// compares the dates. An invalid date gives an empty string.
std::string StoreDate(const QDate& date) {
    if (!date.isValid()) return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return buf;
}

std::optional<qint64> ParseInteger(QStringView typed) {
    const auto s = ascii(typed);
    if (!s || s->empty()) return std::nullopt;
    const char* first = s->data();
    const char* last = s->data() + s->size();
    // One sign at most: from_chars takes a "-" but no "+", so a "+" is skipped here, and
    // what follows it must then be a digit ("+-5" is no number).
    const bool plus = *first == '+';
    if (plus) ++first;
    if (first == last || (*first == '-' && (plus || first + 1 == last)) || *first == '+') return std::nullopt;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so "12a" leaves ptr short of the end;
    // 9223372036854775808, one above the maximum, sets ec.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// Walks the grammar by hand before converting, since from_chars alone would also take words such
// as "inf" and "nan" and would not take a comma.
std::optional<double> ParseReal(QStringView typed) {
    auto s = ascii(typed);
    if (!s || s->empty()) return std::nullopt;
    // Grammar: [sign] digits [mark digits] | [sign] mark digits, then [e [sign] digits].
    size_t pos = 0;
    // t is the same string as *s, so the mark rewritten through s below is what from_chars later
    // reads: "1,5e3" becomes "1.5e3" and gives 1500.
    const std::string& t = *s;
    if (t[pos] == '+' || t[pos] == '-') ++pos;
    size_t mantissaDigits = 0;
    while (pos < t.size() && isDigit(t[pos])) ++pos, ++mantissaDigits;
    if (pos < t.size() && (t[pos] == '.' || t[pos] == ',')) {
        (*s)[pos] = '.';
        ++pos;
        while (pos < t.size() && isDigit(t[pos])) ++pos, ++mantissaDigits;
    }
    // The count covers both sides of the mark, so ".5" passes and a lone "," does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
        ++pos;
        if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
        size_t expDigits = 0;
        while (pos < t.size() && isDigit(t[pos])) ++pos, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    // A second mark ends up here: "1.234,5" stops at the comma, so grouped thousands are refused.
    if (pos != t.size()) return std::nullopt;
    const char* first = t.data();
    // from_chars accepts a leading minus but no plus.
    if (*first == '+') ++first;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString FormatReal(double value) {
    // The shortest form of a double needs at most 24 characters, as in "-1.7976931348623157e+308".
    // to_chars writes no closing NUL, hence the explicit length below.
    char buf[32];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return QString();
    return QString::fromLatin1(buf, ptr - buf);
}

}  // namespace db::text
