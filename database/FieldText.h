#pragma once
// Conversions between the text a user types or sees and the values stored in the
// database. Pure functions with no state, so that they can be fuzzed on their own.
//
// Dates are shown as d.M.yyyy and stored as ISO text yyyy-MM-dd. Typed dates are
// taken as d.M.yyyy, d.M.yyyy. (with the trailing full stop) and yyyy-MM-dd; stored
// values written by other programs as ISO date-times are read too.

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace db::text {

std::optional<QDate> ParseDate(QStringView typed);
QString FormatDate(const QDate& date);                  // d.M.yyyy
std::optional<QDate> ParseStoredDate(std::string_view stored);  // yyyy-MM-dd[ T]hh:mm[:ss[.fff]]...
std::string StoreDate(const QDate& date);                // yyyy-MM-dd

// Optional sign and decimal digits, surrounding spaces ignored, within 64 bits.
std::optional<qint64> ParseInteger(QStringView typed);
// A decimal number with "." or "," as the decimal mark, optional exponent; finite.
std::optional<double> ParseReal(QStringView typed);
QString FormatReal(double value);  // shortest text that reads back the same

}  // namespace db::text
