#pragma once
// What the importer hands a destination: the old file's schema, then each table's
// rows with every value already in the destination-neutral form below. A sink writes
// them somewhere (a new SQLite file here; a server database can take the same stream).

#include "import/Report.h"
#include "import/Stream.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace imp {

// How a column's values arrive, whatever the old type was.
enum class ColumnKind {
    Integer,      // Long, Integer, Byte
    Boolean,      // Yes/No: 0 or 1, never NULL
    Real,         // Single, Double
    Decimal,      // Currency, Numeric: exact decimal text
    Text,         // Text, Memo, replication ID
    Date,         // "yyyy-MM-dd" or "yyyy-MM-dd HH:MM:SS"
    Blob,         // OLE object, Binary
    Unsupported,  // no value comes over; the report says so
};

struct Column {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int oldType = 0;         // the file format's type number, for the report
    bool autonumber = false;
    int precision = 0, scale = 0;  // of a Numeric
    int size = 0;  // the characters a Text column takes (1 to 255); 0 for any other, a memo too
};

struct Index {
    QString name;
    stream::IndexKind kind = stream::kPlainIndex;
    std::vector<std::pair<int, bool>> keys;  // column index, descending
};

struct Table {
    QString name;
    std::int64_t rows = 0;  // as the file's table definition counts them
    std::int64_t lastAutonumber = 0;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    // The single autonumber column that is the whole primary key, or -1.
    int AutonumberKey() const;
};

struct Relation {
    QString name, child, parent;
    std::vector<std::pair<QString, QString>> columns;  // child column, parent column
    bool enforced = true;
    bool cascadeUpdate = false, cascadeDelete = false, cascadeNull = false;
};

// A saved select query of the old file, brought over as a view where its SQL is taken.
struct View {
    QString name, sql;
};

struct Schema {
    int version = 0;  // 0 Jet 3, 1 Jet 4, 2 and up ACE
    int codePage = 0;
    QString charset;
    std::vector<Table> tables;
    std::vector<Relation> relations;  // only between tables that come over
    std::vector<View> views;
};

struct Value {
    enum Type { Null, Int, Real, Text, Blob } type = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view bytes;  // Text (UTF-8) and Blob; valid during the Row call
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void Begin(const Schema& schema) = 0;
    virtual void BeginTable(size_t table) = 0;
    virtual void Row(const std::vector<Value>& values) = 0;
    virtual void EndTable(size_t table) = 0;
    // Keys, indexes, relationships and checks; may add notes to the report. Throws
    // when the result is not sound; then nothing of it is kept.
    virtual void Finish(Report& report) = 0;
    // Drops everything written; never throws.
    virtual void Abort() noexcept = 0;
};

}  // namespace imp
