// Fuzz target over the conversions of an old file's stored values: a day number into
// the date text, an amount into its decimal text, and a header page into what it
// says. The dates are checked against Qt's own calendar, the amounts by reading the
// text back, so a conversion that goes wrong for some value is caught, not only one
// that crashes.

#include "import/JetValues.h"

#include <QDate>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char* what, const std::string& detail) {
    if (ok) return;
    std::fprintf(stderr, "jet value invariant broken: %s (%s)\n", what, detail.c_str());
    std::abort();
}

void checkDate(double value) {
    const auto text = imp::JetDateText(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    const std::string shown = buf;
    const bool inRange = std::isfinite(value) && value > -657435.0 && value < 2958466.0;
    if (!text) {
        // Only values outside the old engine's range, or rounding past its last second.
        check(!inRange || value > 2958465.99999, "an in-range date gave no text", shown);
        return;
    }
    check(inRange, "an out-of-range value gave a date", shown + " -> " + *text);
    check(text->size() == 10 || text->size() == 19, "a date text of the wrong length", *text);
    const QDate date = QDate::fromString(QString::fromStdString(text->substr(0, 10)), QStringLiteral("yyyy-MM-dd"));
    check(date.isValid(), "not a valid date", *text);
    int seconds = 0;
    if (text->size() == 19) {
        int h = 0, m = 0, s = 0;
        check(std::sscanf(text->c_str() + 11, "%2d:%2d:%2d", &h, &m, &s) == 3 && h < 24 && m < 60 && s < 60,
              "not a valid time", *text);
        seconds = h * 3600 + m * 60 + s;
        check(seconds != 0, "midnight written out", *text);
    }
    // Back to a point in time: the day's number plus the time of day, and the stored
    // value read the same way (its fraction is a time of day on either side of day 0).
    const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
    const double whole = std::trunc(value);
    const double stored = whole * 86400.0 + std::fabs(value - whole) * 86400.0;
    const double got = day * 86400.0 + seconds;
    check(std::fabs(got - stored) <= 0.5 + std::fabs(stored) * 1e-12, "the date is not the stored instant", shown + " -> " + *text);
}

void checkMoney(std::int64_t value) {
    const std::string text = imp::MoneyText(value);
    // Read back with integers only.
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    unsigned __int128 whole = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        check(text[i] >= '0' && text[i] <= '9', "not a digit", text);
        whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
    }
    unsigned fraction = 0, places = 0;
    if (i < text.size()) {
        for (++i; i < text.size(); ++i, ++places) fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
        check(places >= 1 && places <= 4 && text.back() != '0', "fraction not in its shortest form", text);
    }
    while (places < 4) fraction *= 10, ++places;
    const unsigned __int128 magnitude = whole * 10000 + fraction;
    const __int128 back = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    check(back == value, "the amount does not read back", text);
    check(!(negative && value == 0), "negative zero", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size >= 8) {
        double d;
        std::memcpy(&d, data, 8);
        checkDate(d);
        std::int64_t i;
        std::memcpy(&i, data, 8);
        checkMoney(i);
        // Day numbers near the range, where a double from raw bytes rarely lands.
        checkDate(static_cast<double>(i % 3700000) + static_cast<double>(i % 1000003) / 1000003.0);
    }
    const std::string page(reinterpret_cast<const char*>(data), size);
    const imp::HeaderInfo h = imp::ReadHeader(page);
    check(!h.valid || (h.version >= 0 && h.version <= 6), "a header of an unknown version taken", std::to_string(h.version));
    return 0;
}
