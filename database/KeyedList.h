#pragma once
// The rows of one table read a page at a time in the order of its key, for lists too
// long to read whole (the editor's member drop-down, a search over the members): only
// what is shown is read, each page by one query on the key's index, and a row is found
// by its key or by the start of its first list field's text the same way.
//
// States: closed -> open (Open) -> closed (Close). Nothing is kept between reads: each
// read asks the database anew, so rows another desk stored show once their place is
// read. Every read on a closed list throws, as a closed dataset's operations do.

#include "database/Dataset.h"
#include "database/TableSchema.h"

#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace db {

class Connection;

class KeyedList {
public:
    virtual ~KeyedList() = default;

    struct Row {
        QVariant key;       // the key's value, as a field of its kind holds it
        QStringList texts;  // the list fields' texts as the user sees them
    };

    // Reads the table's schema (connecting if need be). The key is one column the
    // rows are ordered by; throws the engine's error for a table it does not have and
    // "Field '<name>' not found", as a dataset does, for a field it lacks.
    virtual void Open(Connection* connection, const QString& table, const QString& keyField, const QStringList& listFields);
    void Close();
    bool Active() const { return connection_ != nullptr; }

    // At most n rows after the key (the first n for a null key), in key order.
    std::vector<Row> After(const QVariant& key, int n);
    // At most n rows before the key (the last n for a null key), in key order.
    std::vector<Row> Before(const QVariant& key, int n);
    // The row of the key; none when no row has it.
    std::optional<Row> Find(const QVariant& key);
    // The key of the first row whose first list field's text starts with text, letters
    // of either case alike: in key order from the key from on (after it, when after),
    // then from the start (from the first row for a null from); null when none does. On
    // an integer key that is itself the first list field, each run of keys with those
    // leading digits is one look-up on the key's index; otherwise the rows are scanned
    // in key order by the engine.
    QVariant FindText(const QString& text, const QVariant& from, bool after);

protected:
    // The open list's connection; throws as a closed dataset does when closed.
    Connection* checked() const;
    const TableSchema& Schema() const { return schema_; }

private:
    std::vector<Row> page(const QVariant& key, int n, bool before);
    std::vector<Row> read(const std::string& sql, const QVariant& key, int n);
    std::optional<QVariant> firstIn(std::int64_t low, std::int64_t high);
    QVariant firstLike(const QString& text, const QVariant& from, const char* op);

    Connection* connection_ = nullptr;
    TableSchema schema_;
    int key_ = -1;
    std::vector<int> fields_;
    QByteArray select_;  // "SELECT key, fields FROM table"
};

}  // namespace db
