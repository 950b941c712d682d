#pragma once
// The inner working of TableDataset: its state machine, and what it does when its
// master changes. The rest is done by its parts, each in its own file: the table's
// schema (TableSchema), the rows read (RowStore), their reading (RowReader), the
// following of a master (DetailLink, which holds the link values' rows, LinkIndex), the
// record's changed values (EditBuffer) and the storing of a record (RecordWriter); the
// links of its data sources are told through DataSource::Notify. Of them, the schema,
// the reader and the writer reach the database, through the engine interface.
// Internal to the data layer.
//
// Visible rows (VisibleRows): the store's row numbers, kNewRow standing for the pending
// new record, which lives in the edit buffer only until it is stored, and kUnread for a
// row of a paged table not read yet, kept as runs (see DatasetPages.cpp).

#include "database/Cells.h"
#include "database/ChangeWatch.h"
#include "database/Dataset.h"
#include "database/DataSource.h"
#include "database/DetailLink.h"
#include "database/EditBuffer.h"
#include "database/PageReader.h"
#include "database/RecordWriter.h"
#include "database/RowReader.h"
#include "database/RowStore.h"
#include "database/TableSchema.h"
#include "database/VisibleRows.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace db {

class DatasetImpl final : private DetailLink::Follower, private ChangeWatch::Follower {
public:
    static constexpr int kNewRow = VisibleRows::kNewRow;
    static constexpr int kUnread = VisibleRows::kUnread;

    explicit DatasetImpl(TableDataset* owner);
    ~DatasetImpl();

    // Settings; changing them while open fails.
    void CheckInactive() const;
    void SetConnection(Connection* connection);
    Connection* GetConnection() const { return connection_; }
    void SetTableName(const QString& name);
    const QString& TableName() const { return tableName_; }
    void SetCursorType(CursorType type);
    CursorType GetCursorType() const { return cursorType_; }
    void SetIndexFieldNames(const QString& names);
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    void SetMasterFields(const QString& names);
    const QString& MasterFields() const { return masterFields_; }
    void SetMasterSource(DataSource* master);
    DataSource* MasterSource() const;
    void SetPageSize(int rows);
    int PageSize() const { return pageSize_; }
    void SetFirstPageSize(int rows) { firstPage_ = std::max(rows, 0); }

    // The data sources bound to the dataset.
    const std::vector<DataSource*>& Sources() const { return sources_; }
    void AddSource(DataSource* source) { sources_.push_back(source); }
    void RemoveSource(DataSource* source);
    // The dataset goes away: pending changes dropped, the master's link gone; then the
    // sources to unbind.
    void Detach();
    std::vector<DataSource*> TakeSources() { return std::exchange(sources_, {}); }

    // See TableDataset.
    bool TellingNewRecord() const { return newRowTold_ >= 0 && current_ >= 0 && currentRow() == newRowTold_; }
    bool Dropping() const { return dropping_ > 0; }

    DataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    int RecordCount() const { return rows_.Size(); }
    int ExactRecordCount();
    int RecNo() const { return current_; }
    bool IsNewRow(int row) const;
    int FieldCount() const { return state_ == DataSetState::Inactive ? 0 : static_cast<int>(fields_.size()); }
    Field* FieldAt(int index) const;
    Field* FindField(const QString& name) const;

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
    int FindRow(int field, const QVariant& value);
    bool RowUnread(int row) const { return paged_ && row >= 0 && row < RecordCount() && rows_.Unread(row); }
    void ReadRows(int first, int last);

    // The value of a field in the current record, edit buffer first.
    ValueRef CurrentRef(int field) const;

    // What another connection did to a visible row while it was edited here (or while
    // a table linked to this one held a pending record): the row keeps what it was read
    // with until the edit ends (DatasetRefresh.cpp).
    OtherChange ChangedElsewhere(int row) const;

private:
    void checkActive() const;
    // Refuses a text longer than the field's declared size.
    void checkLength(int field, const QString& text) const;
    int currentRow() const { return current_ < 0 ? kNewRow : rows_.At(current_); }
    ValueRef rowRef(int visible, int field) const;
    bool isPending() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    void makeFields();
    void resetRows();
    void showAllRows();

    // From the link on the master's data source. refusable: the master's change can be
    // taken back, so a pending record here that cannot be left refuses it and stays as
    // it was; otherwise the record goes and the failure follows the re-select.
    void MasterChanged(bool force, bool refusable) override;
    void MasterLeaving() override;
    // Shows the rows of the value (none for nullopt); on failure the rows shown stay as
    // they were.
    void select(std::optional<LinkValue> value);

    // Paging (DatasetPages.cpp).
    using Run = VisibleRows::Run;
    using Part = VisibleRows::Part;
    void openPages(engine::Session& session);
    // How many rows a run between the keys may hold (both excluded, either open).
    int span(std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) const;
    // The places a run keeps after a read that did not reach its end: as counted, but
    // no more than its keys can hold.
    int rest(int counted, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi);
    // Reads the page of visible row pos (back: a move backwards, read from the run's
    // end); returns where that row is now (places come and go where the run held more or
    // fewer rows than counted, and the links hear so when tell).
    int readGap(int pos, bool tell, bool back);
    int readForward(const Run& run, int pos, int limit, bool tell);
    int readBackward(const Run& run, int pos, bool tell);
    // The page from the key on, placed at pos; the run before it shrinks to what its
    // keys can hold.
    int readFrom(const Run& run, int pos, std::int64_t key, bool tell);
    int readAt(int pos, bool tell, bool back = false);
    // Puts parts in place of the run; the places that go do so at its start (atStart) or
    // its end, those that come at its start or inside it after pos, and pos and the
    // current record follow.
    void replaceRun(const Run& run, std::vector<Part> parts, bool atStart, int& pos, bool tell);
    // The links hear of places come (count > 0) or gone at `at`.
    void tellPlaces(int at, int count);
    // The current record is read (after a failed read it may not be): throws otherwise.
    void checkCurrentRead();
    void readCurrent(bool tell);
    // The visible row of the key, its page read; -1 when no row has it.
    int locateKey(std::int64_t key, bool tell);
    int findUnread(int field, const ValueRef& value);
    int findRead(int field, const ValueRef& value) const;

    // Other connections' changes (DatasetRefresh.cpp), told by the connection's watch.
    const QString& WatchedTable() const override { return tableName_; }
    void OthersChanged(const std::vector<std::string>* keys) override;
    bool Holding() const override { return mark_ != OtherChange::None; }
    void Settle() override;
    bool HoldsPending() const override;
    void follow();
    void unfollow();
    std::string keyText(int storeRow) const;
    std::vector<int> readByKeys(const std::vector<std::vector<OwnedValue>>& keys);
    bool sameRow(int a, int b) const;
    int placeOf(int storeRow) const;
    bool beforeInOrder(int a, int b, const std::vector<int>& indexColumns) const;
    // The columns of IndexFieldNames; throws for a name the table lacks.
    std::vector<int> indexColumns() const;
    void mergeFresh(const std::vector<int>& read, const std::unordered_set<std::string>& covered);
    // tailFrom: set to the last key read when more rows follow the table's end than were
    // read, which then wait in a run of their own.
    void pagedRuns(std::vector<std::vector<OwnedValue>>& wanted, std::unordered_set<std::string>& covered,
                   std::vector<int>& fresh, std::optional<std::int64_t>& tailFrom);
    // The edit held a row changed elsewhere: it now shows what the other desk stored.
    void settleMark();
    void clearMark() {
        mark_ = OtherChange::None;
        markedRow_ = freshRow_ = -1;
    }
    // The edit ended with the row stored or deleted here: the other desk's copy goes.
    void dropMark() {
        if (freshRow_ >= 0) store_.Kill(freshRow_);
        clearMark();
    }

    void setBuffer(int field, OwnedValue value, bool invalid);
    // Throws the field's conversion error when its pending value is a text it refused.
    void checkText(int field) const;
    void rowsChanged() { findCache_.clear(); }
    void storePending();
    void dropBuffer(DataSetState next);

    // Tells every link, each once (DataSource::Notify).
    template <class F>
    void notify(F&& tell) {
        DataSource::Notify(sources_, tell);
    }
    // For notices of what cannot be taken back: every link is told, and the first
    // failure is rethrown after the last.
    template <class F>
    void notifyAll(F&& tell);
    // The same from the other files of the class.
    void tellAll(const std::function<void(DataLink*)>& tell);
    // For a change that can be taken back: when a link fails, undo() puts the dataset
    // back, the links told before it hear again (retell), and the failure goes on.
    template <class F, class U, class R>
    void notifyOrRestore(F&& tell, U&& undo, R&& retell);

    TableDataset* self_;

    // Settings.
    Connection* connection_ = nullptr;
    QString tableName_;
    CursorType cursorType_ = CursorType::ctUnspecified;
    QString indexFieldNames_;
    QString masterFields_;
    std::vector<DataSource*> sources_;

    // State.
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    VisibleRows rows_;
    int current_ = -1;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::unique_ptr<Field>> retiredFields_;  // of an earlier schema, see makeFields

    // Parts.
    TableSchema schema_;
    RowStore store_;
    EditBuffer buffer_;
    RowReader reader_{schema_, store_};
    RecordWriter writer_{schema_, store_};
    PageReader pages_{schema_, store_};

    // Paging: the rows a page (0: the whole table at open); whether this opening pages;
    // the keys of rows stored here as new, which stand where they were added, out of the
    // key order, and are never read again from a page.
    int pageSize_ = 0;
    int firstPage_ = 0;  // the rows read at open (0: a page)
    bool paged_ = false;
    // The keys' range at open: where a run at an open end is taken to stop.
    std::int64_t keyMin_ = 0, keyMax_ = 0;
    std::unordered_set<std::int64_t> storedHere_;

    // Linking.
    std::unique_ptr<DetailLink> masterLink_;
    // The row just stored as new while the links are told of it; -1 otherwise.
    int newRowTold_ = -1;
    // Depth of the notices that drop this table's rows with their pending records.
    int dropping_ = 0;

    // Following other connections: the connection whose watch tells this dataset; the
    // current record's change elsewhere held back while it is edited, and the row of
    // what the other desk stored (-1: deleted, or none).
    QPointer<Connection> watched_;
    OtherChange mark_ = OtherChange::None;
    int markedRow_ = -1;
    int freshRow_ = -1;

    // FindRow: per field, the visible positions sorted by the hash of their value.
    using FindIndex = std::vector<std::pair<std::uint64_t, int>>;
    mutable std::vector<std::optional<FindIndex>> findCache_;
};

}  // namespace db
