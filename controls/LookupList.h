#pragma once
// What a lookup drop-down lists: one row per record of its list, one column per list
// field, and each row's key. A list may hold only part of its records at a time (see
// KeyedListModel): the drop-down finds a row by its key and by its text through the
// list, never by walking the rows.

#include <QAbstractTableModel>
#include <QVariant>

class LookupList : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual bool Active() const = 0;
    virtual QVariant KeyAt(int row) const = 0;
    // The row of the key, brought in first where the list holds only part of its
    // records; -1 when no record has it.
    virtual int RowOfKey(const QVariant& key) = 0;
    // The key of the first record whose first list field's text starts with text (either
    // case): from the record of the key from on (after it, when after), then from the
    // first; from the first for a null from; null when none.
    virtual QVariant FindText(const QString& text, const QVariant& from, bool after) = 0;
    // Brings in the records next to the row where they are not held yet, so that Up and
    // Down reach them.
    virtual void HoldAround(int /*row*/) {}
    // Brings in records before the first row held; how many came.
    virtual int FetchBefore() { return 0; }
};
