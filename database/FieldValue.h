#pragma once
// The values of fields: what a typed text or a QVariant stores in a field of a kind,
// and how a stored value is shown. Internal to the data layer.

#include "database/Cells.h"
#include "database/Dataset.h"

#include <QString>
#include <QVariant>

namespace db {

// Taken from the declared column type, as Dataset.h says.
FieldKind KindOf(const QString& declared);
// The number of characters a text column declared with one takes ("VARCHAR(50)",
// "character varying(50)"); 0 for any length.
int SizeOf(const QString& declared);
// The refusal of a text longer than its field's declared size.
QString TooLongMessage(const QString& field, int size, qsizetype length);
// Characters as the user counts them: a pair of surrogates is one.
qsizetype CharacterCount(const QString& text);

struct Converted {
    OwnedValue value;
    bool invalid = false;  // value holds the text, which the field could not take
};

// What a typed text stores in a field of the kind; an empty text is NULL.
Converted FromText(FieldKind kind, const QString& text);
Converted FromVariant(FieldKind kind, const QVariant& value);
QVariant ToVariant(FieldKind kind, const ValueRef& value);
QString ToText(FieldKind kind, const ValueRef& value);
QString BytesText(std::string_view bytes);
// The failure of a store for a text its field could not take.
QString ConversionMessage(FieldKind kind, const QString& text, const QString& field);
// The order of IndexFieldNames on an unlinked dataset, as the engine sorts: NULL,
// then numbers, then text, then blobs.
int CompareValues(const ValueRef& a, const ValueRef& b);

OwnedValue IntValue(std::int64_t i);

}  // namespace db
