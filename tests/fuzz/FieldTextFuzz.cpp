// Fuzz target over the field text conversions: whatever bytes arrive, the parsers
// must return, and whatever they accept must be well formed and read back the same.
// The grammar checks below are written independently of the parsers, so a parser
// that starts accepting something it should not is caught here.

#include "database/FieldText.h"

#include <QRegularExpression>
#include <QString>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, const QString& input) {
    std::fprintf(stderr, "field text invariant broken: %s; input (UTF-8): '%s'\n", what, input.toUtf8().constData());
    std::abort();
}

void check(bool ok, const char* what, const QString& input) {
    if (!ok) fail(what, input);
}

bool matches(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

void checkDate(const QString& typed) {
    const auto date = db::text::ParseDate(typed);
    const QString t = typed.trimmed();
    static const QRegularExpression dmyForm(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})\\.?$"));
    static const QRegularExpression isoForm(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const auto dmy = dmyForm.match(t);
    const auto iso = isoForm.match(t);
    int y = 0, m = 0, d = 0;
    if (dmy.hasMatch()) {
        d = dmy.captured(1).toInt(), m = dmy.captured(2).toInt(), y = dmy.captured(3).toInt();
    } else if (iso.hasMatch()) {
        y = iso.captured(1).toInt(), m = iso.captured(2).toInt(), d = iso.captured(3).toInt();
    }
    const bool wellFormed = (dmy.hasMatch() || iso.hasMatch()) && y >= 1 && QDate(y, m, d).isValid();
    check(date.has_value() == wellFormed, date ? "date accepted that is not one" : "valid date refused", typed);
    if (!date) return;
    check(date->year() == y && date->month() == m && date->day() == d, "date parsed to other parts", typed);
    check(db::text::ParseDate(db::text::FormatDate(*date)) == date, "shown date does not read back", typed);
    const std::string stored = db::text::StoreDate(*date);
    check(db::text::ParseStoredDate(stored) == date, "stored date does not read back", typed);
    check(db::text::ParseDate(QString::fromStdString(stored)) == date, "ISO date does not read back as typed", typed);
}

void checkStoredDate(std::string_view bytes, const QString& shown) {
    const auto date = db::text::ParseStoredDate(bytes);
    if (!date) return;
    check(date->isValid(), "stored date accepted but invalid", shown);
    const std::string stored = db::text::StoreDate(*date);
    check(bytes.substr(0, 10) == stored, "stored date is not its own ISO prefix", shown);
    const QString rest = QString::fromUtf8(bytes.data() + 10, static_cast<qsizetype>(bytes.size() - 10));
    static const QRegularExpression timeForm(QStringLiteral(
        "^([ T]([01][0-9]|2[0-3]):[0-5][0-9](:([0-5][0-9]|60)(\\.[0-9]+)?)?(Z|[+-]([01][0-9]|2[0-3])(:[0-5][0-9])?)?)?$"));
    check(matches(timeForm, rest), "stored date accepted with a malformed time", shown);
}

void checkInteger(const QString& typed) {
    const auto value = db::text::ParseInteger(typed);
    const QString t = typed.trimmed();
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    const bool shaped = matches(form, t);
    bool fits = false;
    const qlonglong expected = shaped ? t.toLongLong(&fits) : 0;
    check(value.has_value() == (shaped && fits), value ? "integer accepted that is not one" : "valid integer refused",
          typed);
    if (!value) return;
    check(*value == expected, "integer parsed to another value", typed);
    check(db::text::ParseInteger(QString::number(*value)) == value, "integer text does not read back", typed);
}

void checkReal(const QString& typed) {
    const auto value = db::text::ParseReal(typed);
    const QString t = typed.trimmed();
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    const bool shaped = matches(form, t);
    if (!shaped) {
        check(!value, "number accepted that is not one", typed);
        return;
    }
    // A well-formed number is refused only when it is out of range.
    QString dotted = t;
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double expected = dotted.toDouble(&ok);
    if (!value) {
        // Out of range: beyond the largest double, or so small that it is lost (a zero
        // or subnormal result from digits that are not all zero).
        static const QRegularExpression nonZero(QStringLiteral("^[+-]?[0.,]*[1-9]"));
        const bool underflow = std::fabs(expected) < DBL_MIN && (expected != 0 || matches(nonZero, t));
        check(!ok || !std::isfinite(expected) || underflow, "valid number refused", typed);
        return;
    }
    check(std::isfinite(*value), "number accepted but not finite", typed);
    if (ok) check(*value == expected, "number parsed to another value", typed);
    const QString shown = db::text::FormatReal(*value);
    check(db::text::ParseReal(shown) == value, "number text does not read back", typed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The same bytes as the user's text three ways: UTF-8 (invalid sequences become
    // replacement characters), Latin-1 (NULs and control bytes kept as characters) and
    // raw UTF-16 (lone surrogates and any code unit).
    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(size));
    const QString latin1 = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(size));
    QString utf16(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), bytes.data(), size / 2 * sizeof(char16_t));
    for (const QString* typed : {&utf8, &latin1, static_cast<const QString*>(&utf16)}) {
        checkDate(*typed);
        checkInteger(*typed);
        checkReal(*typed);
    }
    checkStoredDate(bytes, utf8);
    return 0;
}
