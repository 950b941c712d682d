#pragma once
// A dataset over one database table.
//
// States
//   Inactive  closed: no rows, no current record. Every record operation but Close and
//             Cancel fails with kClosedDatasetMessage.
//   Browse    open, the current record (if any) is as stored.
//   Edit      the current record is being changed; changed values live in the edit
//             buffer, which holds only the fields given a value.
//   Insert    the current record is new and not yet stored.
// A record is pending while the dataset is in Edit or Insert.
//
// Transitions (an operation not listed for a state leaves the state as it is)
//   Inactive -> Browse          Open (connects the connection if needed; reads the rows)
//   Browse   -> Edit            Edit, or a bound control's change through automatic
//                               editing (an empty dataset goes to Insert instead)
//   any open -> Insert          Append / Insert, after leaving the pending record; refused
//                               on a linked dataset while its master's record is new
//                               (it would get no link value), state unchanged
//   Edit/Insert -> Browse       Post succeeds, Cancel, or leaving the record
//   Edit/Insert -> (unchanged)  Post fails: same state, values and Modified
//   Browse/Edit -> Browse       Delete succeeds: the record is gone, the next one (or
//                               the last) is current; in Edit its changes go with it
//   Insert   -> Browse          Delete drops the new record, as Cancel
//   Browse/Edit -> (unchanged)  Delete fails (empty dataset, conflict, engine)
//   any      -> Inactive        Close (pending changes dropped, not stored)
// Every change of state clears Modified; giving a field a value sets it.
//
// Leaving a pending record (before any move, Append, Insert, Refresh, a master's move):
// linked details leave theirs first, bound controls put their text into the fields
// (UpdateData), then the record is stored if Modified, else dropped. A failure stops
// the move and leaves everything pending as it was.
//
// Cursor: every cursor type keeps the rows it has read; what other programs change in a
// row once read shows while the program is idle (see "Other desks" below), what this
// program stores shows at once. No statement is left open between calls, so an idle open table
// holds no lock on the file.
//
// Linked dataset (MasterSource set): shows exactly the rows whose IndexFieldNames fields
// equal the MasterFields values of the master's current record (NULL selects NULL); no
// rows while the master is closed, empty, or inserting. It re-selects when it opens,
// when the master's current record or state changes, and when a master field of the
// master's current record changes value. Where an index of the table serves a look-up
// on the IndexFieldNames fields, the rows of a link value are read the first time the
// master shows it (so rows another program stored show the first time their value is
// shown) and kept until Close; without such an index the whole table is read at open.
// Either way the rows of a value show in the order a whole read gives them, and a value
// shown again costs in proportion to its rows. New records get the master's values in
// their index fields.
//
// Storing: a new record is inserted with the values it was given, then read back so
// engine-assigned values (an INTEGER PRIMARY KEY) are in it at once. A changed record
// is updated by its primary key (the table's own, or the engine's row id), guarded by
// the original values of the changed fields, inside one write transaction; when another
// program changed or deleted the row, nothing is written, ConflictError says which, and
// the record stays pending. Delete is guarded the same way. Values are always bound
// parameters.
//
// Paged table (SetPageSize): an unlinked table without IndexFieldNames whose rows one
// integer key orders (the file's row id, or a server table's integer primary key) is
// not read whole at open: its rows are counted from the keys' range at the first page's
// density (an estimate; ExactRecordCount asks the engine), and each visible row is read
// with its page, pageSize rows in key order, the first time it is the current record or
// ReadRows asks for it (a grid, for the rows it shows); a jump (Last, a row far on,
// the scroll bar dragged) reads the page there and nothing it passes. A row once read
// stays as read until Close. Until then RowUnread is true for it and it shows as empty.
// Where a page finds fewer or more rows than were counted there (keys unevenly spread,
// rows another program stored or deleted), places go or come as it is read: the links
// hear of them as RowsInserted/RowsRemoved, and RecordCount changes, exact once every
// row is read. FindRow asks the engine for the first row with the value among those not
// read. Any other table is read whole as above.
//
// Other desks: while the program is idle, what other connections commit to an open
// table's rows shows (ChangeWatch.h): rows read are read again by key and updated where
// they differ, rows gone are removed (the current record moving as after a Delete),
// rows stored elsewhere come into a page read where their key puts them (or wait for
// their unread run), and a linked table's rows of its master's record follow; the links
// hear RowsChanged, RecordChanged, RowsInserted and RowsRemoved. The current record stays
// current. A record being edited (or whose linked tables hold a pending record) is
// never overwritten: it keeps its values, ChangedElsewhere says what happened, the
// store's guard decides at Post, and Cancel then shows what the other desk stored.
//
// Events reach data-aware controls and linked datasets through DataSource/DataLink, as
// plain C++ calls (never Qt signals), so exceptions from a link (a text that cannot be
// converted) travel back to the operation that asked; DataSource.h says what they leave.

#include "database/engine/Error.h"
#include "database/engine/Value.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {

class Connection;
class DataSource;
class DatasetImpl;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class CursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };

// Taken from the declared column type: contains "DATE" or "TIME" -> Date; "INT" ->
// Integer; "REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL" -> Real; anything else -> Text.
enum class FieldKind { Integer, Real, Date, Text };

// What another desk did to a row this one holds being edited: it keeps the values it
// was read with (and the user's) until the edit ends; the store decides then.
enum class OtherChange { None, Changed, Deleted };

class TableDataset;

// One column of an open dataset. Value and text are those of the current record,
// edit buffer first. Setting needs Edit or Insert state ("Dataset not in edit or
// insert mode" otherwise).
class Field {
public:
    const QString& Name() const { return name_; }
    FieldKind Kind() const { return kind_; }
    int Index() const { return index_; }
    bool IsPrimaryKey() const { return primaryKey_; }
    bool Required() const { return required_; }
    // The characters a text field is declared to take ("VARCHAR(50)"); 0: any number.
    // A longer text is refused as it is set, with a message naming the field and the
    // size: it is never cut.
    int Size() const { return size_; }
    TableDataset* DataSet() const { return ds_; }

    // Null QVariant for NULL; qlonglong, double, QDate or QString by kind. A date stored
    // in a form that cannot be read comes back as its QString.
    QVariant Value() const;
    bool IsNull() const;
    // The display text: dates as d.M.yyyy, numbers plainly, NULL as empty.
    QString Text() const;
    // Text of a field kept unconverted since SetText could not convert it.
    bool HasInvalidText() const;
    // The value as held, unconverted (edit buffer first): what a linked dataset matches
    // its rows by. A view, valid until the record changes; NULL on a closed dataset.
    ValueRef Raw() const;

    void SetValue(const QVariant& value);
    // Converts the text to the field's kind. An empty text means NULL. A text that
    // cannot be converted is kept as it is (Text() shows it) and fails the next Post
    // with a ConversionError that names the text and the kind of value expected.
    void SetText(const QString& text);
    void Clear() { SetValue(QVariant()); }

private:
    friend class DatasetImpl;
    friend class TableDataset;
    Field(TableDataset* ds, QString name, FieldKind kind, int index)
        : ds_(ds), name_(std::move(name)), kind_(kind), index_(index) {}
    TableDataset* ds_;
    QString name_;
    FieldKind kind_;
    int index_;
    bool primaryKey_ = false;
    bool required_ = false;
    int size_ = 0;
};

class TableDataset : public QObject {
public:
    explicit TableDataset(QObject* owner = nullptr);
    ~TableDataset() override;

    // Design-time settings; changing them while open fails.
    void SetConnection(Connection* connection);
    Connection* GetConnection() const;
    void SetTableName(const QString& name);
    QString TableName() const;
    void SetCursorType(CursorType type);
    CursorType GetCursorType() const;
    // Fields separated by ";". On a linked dataset: the fields matched to MasterFields.
    // On an unlinked one: the order of the rows.
    void SetIndexFieldNames(const QString& names);
    QString IndexFieldNames() const;
    void SetMasterSource(DataSource* master);
    DataSource* MasterSource() const;
    void SetMasterFields(const QString& names);
    QString MasterFields() const;
    // Rows a page for a table that can be paged (see above); 0, as by default: read whole.
    void SetPageSize(int rows);
    int PageSize() const;
    // The rows a paged table reads at open (0, the default: a page), e.g. what its grid
    // shows; the rest a page at a time. Taken at the next Open.
    void SetFirstPageSize(int rows);

    DataSetState State() const;
    bool Active() const { return State() != DataSetState::Inactive; }
    // In Edit or Insert: the current record holds changes not yet stored or dropped.
    bool Pending() const { return State() == DataSetState::Edit || State() == DataSetState::Insert; }
    bool Modified() const;

    void Open();
    void Close();
    void Append();   // new empty record after the last
    void Insert();   // new empty record before the current one
    void Edit();     // browse -> edit; on an empty dataset: Append
    void Post();     // takes bound controls' text (UpdateRecord), then stores
    void Cancel();   // drops pending changes; a new record disappears. Nothing in browse or inactive.
    void Delete();   // deletes the current record (a pending new one is just dropped)
    // Leaves a pending record as when moving: stores if Modified, else drops.
    void CheckBrowseMode();
    // Asks every bound control to put its text into the fields now.
    void UpdateRecord();
    // Leaves a pending record, closes, opens, and makes the same record current again
    // when it is still there.
    void Refresh();

    // Moving leaves a pending record first.
    void First();
    void Prior();
    void Next();
    void Last();
    void MoveTo(int row);  // row of the visible rows, 0-based
    void MoveBy(int distance);

    int RecordCount() const;  // visible rows, a pending new record included
    // RecordCount, where a paged table has rows not read yet with those counted by the
    // engine (a query per run of them) rather than estimated; nothing is read.
    int ExactRecordCount();
    int RecNo() const;        // current visible row, -1 when none
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Bof() const;         // at the first row, or empty
    bool Eof() const;         // at the last row, or empty
    // Whether a visible row is the pending new record.
    bool IsNewRow(int row) const;

    int FieldCount() const;
    Field* FieldAt(int index) const;
    Field* FindField(const QString& name) const;   // nullptr when none
    Field* FieldByName(const QString& name) const;  // throws "Field 'X' not found"

    // Any visible row without moving (grids draw from these); the current row shows its
    // edit buffer.
    QVariant ValueAt(int row, int field) const;
    QString TextAt(int row, int field) const;
    // The first visible row whose field equals value, -1 when none. Hashed: repeated
    // look-ups do not scan the rows. On a paged table the page of an unread row found
    // is read (rows may come and go then, as above).
    int FindRow(int field, const QVariant& value) const;
    // A paged table's row not read yet; false for every row of any other table.
    bool RowUnread(int row) const;
    // Whether another connection changed or deleted the visible row while it was held
    // being edited here (see "Other desks" above).
    OtherChange ChangedElsewhere(int row) const;
    // Reads the unread rows among first..last (a paged table; nothing otherwise).
    void ReadRows(int first, int last);

    // The data sources bound to this dataset (DataSource registers itself).
    const std::vector<DataSource*>& DataSources() const;

    // For linked datasets. While it tells its links of the record it has just stored as
    // new, whether that record is the current one (no row of a table whose link the
    // engine checks can name it yet); false otherwise.
    bool TellingNewRecord() const;
    // Whether its links hear of its rows going with their pending records (it closes, or
    // follows a master that does): see DataSource::Dropping.
    bool Dropping() const;

private:
    friend class DataSource;
    friend class Field;
    std::unique_ptr<DatasetImpl> d_;
};

}  // namespace db
