#pragma once
// The inner working of TableDataset. Internal to the data layer.
//
// Rows: every row of the table read at Open, kept row-major as cells (physical rows,
// never renumbered; a deleted row is only marked dead). The visible rows are a list of
// physical row numbers, kNewRow standing for the pending new record, which lives in
// the edit buffer only until it is stored.
//
// Linked dataset: `order` holds the physical rows sorted by the hash of their link
// value, so the rows of one master value are found by binary search; rows stored
// after the index was built are kept in `extra` until it is rebuilt.

#include "database/Cells.h"
#include "database/Dataset.h"
#include "database/DataSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sqlite {
class Database;
class Statement;
}  // namespace sqlite

namespace db {

class MasterLink;

// While a table closes or a data source goes away, every linked table whose rows go
// with it drops its pending record instead of storing it, down the whole chain.
class DroppingScope {
public:
    DroppingScope() { ++depth(); }
    ~DroppingScope() { --depth(); }
    DroppingScope(const DroppingScope&) = delete;
    DroppingScope& operator=(const DroppingScope&) = delete;
    static bool Active() { return depth() > 0; }

private:
    static int& depth() {
        static int d = 0;
        return d;
    }
};

class DatasetImpl {
public:
    static constexpr int kNewRow = -1;

    explicit DatasetImpl(TableDataset* owner);
    ~DatasetImpl();

    // Settings.
    TableDataset* self;
    Connection* connection = nullptr;
    QString tableName;
    CursorType cursorType = CursorType::ctUnspecified;
    QString indexFieldNames;
    QString masterFields;
    std::vector<DataSource*> sources;

    // State.
    DataSetState state = DataSetState::Inactive;
    bool modified = false;
    std::vector<int> rows;  // visible rows: physical row numbers or kNewRow
    int current = -1;
    std::vector<std::unique_ptr<Field>> fields;

    void CheckInactive() const;
    void CheckActive() const;
    void SetMasterSource(DataSource* master);
    DataSource* MasterSource() const;
    void Detach();

    void Open();
    void Close();
    void AddRecord(bool atEnd);
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    void UpdateRecord();
    void Refresh();
    void MoveTo(int row);

    int FieldIndex(const QString& name) const;
    // Whether the field belongs to the open dataset's current schema.
    bool IsLive(const Field* field) const;
    // Its index; throws when the dataset is closed or the field is of an earlier schema.
    int LiveIndex(const Field* field) const;
    QVariant FieldValue(int field) const;
    bool FieldIsNull(int field) const;
    QString FieldText(int field) const;
    bool FieldHasInvalidText(int field) const;
    void SetFieldValue(int field, const QVariant& value);
    void SetFieldText(int field, const QString& text);
    QVariant ValueAt(int row, int field) const;
    QString TextAt(int row, int field) const;
    int FindRow(int field, const QVariant& value) const;

    // The value of a field in the current record, edit buffer first.
    ValueRef CurrentRef(int field) const;

    // Called by the link on the master's data source.
    void MasterChanged(bool force);

private:
    struct Column {
        QString name;
        QByteArray quoted;  // UTF-8, double-quoted
        FieldKind kind = FieldKind::Text;
        bool notNull = false;
        bool hasDefault = false;
        int pk = 0;  // position in the primary key, 1-based; 0 when not part of it
    };
    struct BufferEntry {
        int field;
        OwnedValue value;
        bool invalid = false;  // value holds the text the field could not take
    };

    // Schema and rows.
    std::vector<Column> columns_;
    std::vector<int> keyColumns_;  // primary key columns in key order; empty: rowid
    bool hasRowid_ = true;
    bool rowidKey_ = false;  // no primary key of its own: rows carry their rowid
    Arena arena_;
    std::vector<Cell> cells_;
    std::vector<std::int64_t> rowids_;
    std::vector<std::uint8_t> dead_;
    std::vector<BufferEntry> buffer_;
    std::vector<std::unique_ptr<Field>> retiredFields_;  // of an earlier schema, see makeFields

    // Linking.
    std::unique_ptr<MasterLink> masterLink_;
    std::vector<int> linkColumns_;  // this table's index fields, paired with masterFields
    QStringList masterNames_;       // masterFields split, as of Open
    std::vector<int> order_;
    std::vector<int> extra_;
    bool orderDirty_ = false;
    // The master values the rows were selected for; nullopt: no rows (master empty...).
    std::optional<std::vector<OwnedValue>> selectedKey_;

    // FindRow: per field, the visible positions sorted by the hash of their value.
    using FindIndex = std::vector<std::pair<std::uint64_t, int>>;
    mutable std::vector<std::optional<FindIndex>> findCache_;

    int columnCount() const { return static_cast<int>(columns_.size()); }
    int physicalCount() const;
    const Cell& cell(int physical, int column) const;
    Cell* rowCells(int physical);
    int currentPhysical() const;
    ValueRef rowRef(int visible, int field) const;
    const BufferEntry* bufferEntry(int field) const;
    bool isPending() const { return state == DataSetState::Edit || state == DataSetState::Insert; }

    void loadSchema(sqlite::Database& db);
    void loadRows(sqlite::Database& db);
    void readRow(const sqlite::Statement& st, int firstColumn, Cell* out);
    void makeFields();
    void resetRows();
    void showAllRows();

    // The link values of the master's current record; nullopt when it selects no rows
    // (closed, empty, inserting).
    std::optional<std::vector<OwnedValue>> masterKey() const;
    // Shows the rows of the key and remembers it.
    void select(std::optional<std::vector<OwnedValue>> key);
    void buildOrder();
    std::uint64_t rowKeyHash(int physical) const;
    void selectRows(const std::vector<OwnedValue>& key);

    void setBuffer(int field, OwnedValue value, bool invalid, bool markModified);
    void rowsChanged();
    void storePending();
    void dropBuffer(DataSetState next);

    void storeNew(sqlite::Database& db);
    void storeChanged(sqlite::Database& db);
    void deleteStored(sqlite::Database& db);
    // WHERE clause for the stored row's key (primary key or rowid), the values bound.
    QByteArray keyCondition(int physical, std::vector<OwnedValue>& values) const;
    // "a IS ? AND b IS ?" over the primary key columns, in key order.
    QByteArray primaryKeyCondition() const;
    std::vector<OwnedValue> rowKey(int physical) const;
    bool rowExists(sqlite::Database& db, const QByteArray& condition, const std::vector<OwnedValue>& values);
    QByteArray selectList() const;

    template <class F>
    void notify(F&& f);
    friend class MasterLink;
};

}  // namespace db
