/*
 * Converts between typed text, QVariants and the engine's typed values, and orders stored values.
 * Input goes through FromText or FromVariant, which hand back either a value to store or, with the
 * invalid flag set, the text the field could not take; ConversionMessage words the refusal of such
 * a text. Output goes through ToVariant or ToText, which follow the type actually stored and
 * consult the field's kind for dates alone. The kind comes from KindOf, which reads the declared
 * column type. No state is kept between calls.
 */
#include "database/FieldValue.h"

#include "database/FieldText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace db {

namespace {

OwnedValue textValue(const QString& s) {
    OwnedValue v;
    v.type = ValueType::Text;
    v.bytes = s.toStdString();
    return v;
}

// Dates are kept as yyyy-MM-dd text.
OwnedValue dateValue(const QDate& date) {
    OwnedValue v;
    v.type = ValueType::Text;
    v.bytes = text::StoreDate(date);
    return v;
}

OwnedValue realValue(double d) {
    OwnedValue v;
    v.type = ValueType::Real;
    v.d = d;
    return v;
}

}  // namespace

OwnedValue IntValue(std::int64_t i) {
    OwnedValue v;
    v.type = ValueType::Int;
    v.i = i;
    return v;
}

// Looks for fragments anywhere in the upper-cased declaration, and the first match wins, so the
// order of the tests matters: "TIMESTAMP" is a Date, "bigint" an Integer, "DOUBLE PRECISION" a
// Real. A declaration that matches nothing, an empty one included, is Text.
FieldKind KindOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) return FieldKind::Date;
    if (t.contains(QLatin1String("INT"))) return FieldKind::Integer;
    for (const char* real : {"REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL"})
        if (t.contains(QLatin1String(real))) return FieldKind::Real;
    return FieldKind::Text;
}

int SizeOf(const QString& declared) {
    if (KindOf(declared) != FieldKind::Text) return 0;
    // The size must end the declaration: "VARCHAR(50)" gives 50, "VARCHAR(50) X" gives 0. At most
    // nine digits are matched, so toInt cannot overflow.
    static const QRegularExpression sized(QStringLiteral("\\(\\s*(\\d{1,9})\\s*\\)\\s*$"));
    const QRegularExpressionMatch m = sized.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString TooLongMessage(const QString& field, int size, qsizetype length) {
    return QCoreApplication::translate("db::Field", "Polje \"%1\" prima najviše %2 znakova, a tekst ih ima %3: tekst nije upisan.")
        .arg(field)
        .arg(size)
        .arg(length);
}

// Counts UTF-16 units and takes one off for each low surrogate: a letter followed by an emoji
// outside the basic plane is three units, but two characters.
qsizetype CharacterCount(const QString& text) {
    qsizetype n = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate()) --n;
    return n;
}

// A parser that fails breaks out of the switch to the last return, which keeps the text as typed
// and marks it invalid. A Text field takes anything.
Converted FromText(FieldKind kind, const QString& text) {
    if (text.isEmpty()) return {};
    switch (kind) {
    case FieldKind::Integer:
        if (auto i = text::ParseInteger(text)) return {IntValue(*i)};
        break;
    case FieldKind::Real:
        if (auto d = text::ParseReal(text)) return {realValue(*d)};
        break;
    case FieldKind::Date:
        if (auto date = text::ParseDate(text)) return {dateValue(*date)};
        break;
    case FieldKind::Text:
        return {textValue(text)};
    }
    return {textValue(text), true};
}

Converted FromVariant(FieldKind kind, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        // An empty string stays an empty text here, while for the other kinds FromText turns it
        // into NULL.
        if (kind == FieldKind::Text) return {textValue(v.toString())};
        return FromText(kind, v.toString());
    case QMetaType::QDate:
        return {dateValue(v.toDate())};
    case QMetaType::QDateTime:
        // A Date field drops the time of day; a field of another kind keeps it, as ISO text.
        if (kind == FieldKind::Date) return {dateValue(v.toDateTime().date())};
        return {textValue(v.toDateTime().toString(Qt::ISODate))};
    case QMetaType::Bool:
        return {IntValue(v.toBool() ? 1 : 0)};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        if (kind == FieldKind::Real) return {realValue(v.toDouble())};
        return {IntValue(v.toLongLong())};
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Above the signed 64-bit maximum the cast would turn negative, so such a number is kept
        // as a double, with its precision.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return {realValue(static_cast<double>(u))};
        return {IntValue(static_cast<qint64>(u))};
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Only a whole number becomes an integer: 3.0 is stored as 3, while 3.5 stays real. The
        // bound lies just under 2^63 (about 9.22e18), which keeps the cast defined and leaves
        // infinities real.
        if (kind == FieldKind::Integer && std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return {IntValue(static_cast<std::int64_t>(d))};
        return {realValue(d)};
    }
    case QMetaType::QByteArray: {
        OwnedValue o;
        o.type = ValueType::Blob;
        o.bytes = v.toByteArray().toStdString();
        return {o};
    }
    default:
        return FromText(kind, v.toString());
    }
}

QString BytesText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The stored type decides the result, so an integer in a Date field comes back as a number, and a
// date text that cannot be parsed comes back as plain text.
QVariant ToVariant(FieldKind kind, const ValueRef& v) {
    switch (v.type) {
    case ValueType::Null: return QVariant();
    case ValueType::Int: return QVariant(static_cast<qlonglong>(v.i));
    case ValueType::Real: return QVariant(v.d);
    case ValueType::Text:
        if (kind == FieldKind::Date)
            if (auto date = text::ParseStoredDate(v.s)) return QVariant(*date);
        return QVariant(BytesText(v.s));
    case ValueType::Blob: return QVariant(QByteArray(v.s.data(), static_cast<qsizetype>(v.s.size())));
    }
    return QVariant();
}

QString ToText(FieldKind kind, const ValueRef& v) {
    switch (v.type) {
    case ValueType::Null: return QString();
    case ValueType::Int: return QString::number(v.i);
    case ValueType::Real: return text::FormatReal(v.d);
    case ValueType::Text:
        if (kind == FieldKind::Date)
            if (auto date = text::ParseStoredDate(v.s)) return text::FormatDate(*date);
        return BytesText(v.s);
    case ValueType::Blob: return BytesText(v.s);
    }
    return QString();
}

QString ConversionMessage(FieldKind kind, const QString& text, const QString& field) {
    switch (kind) {
    case FieldKind::Date:
        // Both arguments go in one arg call, so a "%2" inside the typed text is not taken for a
        // placeholder.
        return QStringLiteral("'%1' is not a valid date for field \"%2\" (expected day.month.year, e.g. 5.3.2024)")
            .arg(text, field);
    case FieldKind::Integer:
        return QStringLiteral("'%1' is not a valid integer for field \"%2\" (expected a whole number, e.g. 42)")
            .arg(text, field);
    case FieldKind::Real:
        return QStringLiteral("'%1' is not a valid number for field \"%2\" (expected a number, e.g. 3.5)").arg(text, field);
    case FieldKind::Text:
        break;
    }
    return QStringLiteral("'%1' is not a valid value for field \"%2\"").arg(text, field);
}

// Integers and reals share a rank and compare by value, so 2 sorts before 2.5; values of different
// ranks never have their contents compared.
int CompareValues(const ValueRef& a, const ValueRef& b) {
    auto rank = [](ValueType t) {
        switch (t) {
        case ValueType::Null: return 0;
        case ValueType::Int:
        case ValueType::Real: return 1;
        case ValueType::Text: return 2;
        case ValueType::Blob: return 3;
        }
        return 0;
    };
    const int ra = rank(a.type), rb = rank(b.type);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
        // Two integers are compared as integers, because a double cannot tell 2^53 from 2^53 + 1.
        if (a.type == ValueType::Int && b.type == ValueType::Int) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        const double x = a.type == ValueType::Int ? static_cast<double>(a.i) : a.d;
        const double y = b.type == ValueType::Int ? static_cast<double>(b.i) : b.d;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Text and blobs compare byte by byte, with no locale or case folding: "Z" sorts before "a".
    const int c = a.s.compare(b.s);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace db
