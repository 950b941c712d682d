#pragma once
// The table model behind a DataGrid: a window of the rows of a data source's dataset,
// answered straight from the dataset (TextAt) for the rows the view asks about, so
// that nothing walks the whole table when it opens or scrolls.
//
// The window holds the records from Top() on, at most Capacity() of them: Qt's view
// keeps an item per model row in its header, which at a library's size would cost
// more than the rows themselves. A table no longer than the capacity is the whole
// model, Top() 0. The grid moves the window as it scrolls (SetWindow); model rows
// are the window's, records are the dataset's rows (RecordOf / RowOf).
//
// The dataset tells its links after a change has happened, so the model keeps its
// own counts and moves them inside the matching begin/end calls. Records inserted or
// removed above the window move Top() with them, so that the window keeps showing
// the same records; inside it, they come and go as rows, and rows pushed past the
// capacity leave at the bottom. The vertical header carries the indicator: the
// current row is marked by the dataset's state.

#include "database/DataSource.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        int width = -1;  // pixels; -1: the grid's own width for the field
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    // What the dataset tells the model and the grid must act on (the grid's own
    // handling of moves, pending text and state).
    struct Listener {
        std::function<void()> recordMoved;       // current record or row set changed
        std::function<void()> stateChanged;
        std::function<void()> updateData;        // may throw: stops the store or move
        std::function<void()> layoutChanged;     // columns appeared or went away
        // true before rows are inserted, removed or reset, false after: the view's
        // current cell moves then on its own, which must not move the dataset.
        std::function<void(bool)> changing;
        // The record count or Top() changed by the dataset (not by SetWindow).
        std::function<void()> windowChanged;
        // Records [first, last] are about to leave the window at its bottom, pushed out
        // by records the dataset inserted above them.
        std::function<void(int, int)> leaving;
    };

    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void SetDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    db::TableDataset* DataSet() const;  // nullptr when no source or no dataset
    bool Active() const;

    // The columns to show; empty: every field of the dataset in table order. Throws,
    // changing nothing, when the open dataset lacks one.
    void SetColumns(std::vector<Column> columns);
    const std::vector<Column>& Columns() const { return columns_; }
    // The field shown in a model column, nullptr when the dataset is closed or lacks it.
    db::Field* FieldOf(int column) const;
    // The width a column asks for, -1 when it leaves it to the grid.
    int ColumnWidth(int column) const;
    void SetEditable(bool on);
    // Automatic editing for the text typed into the grid's cell editor (see
    // db::DataLink::EditTyped): false when the dataset cannot edit.
    bool EditTyped();
    bool Typed() const;  // typed text not yet in the field
    void SetTyped(bool on);
    bool Entering() const;  // the dataset is entering Edit for the typed text
    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // The indicator of a record: "▶" browse, "I" edit, "*" insert, empty elsewhere;
    // "!" when another desk changed or deleted the record being edited, which its
    // tooltip says. The one place that says how a record's row is marked.
    QString Indicator(int record) const;
    QString ChangedElsewhereText(int record) const;

    // The dataset's record count as the model has announced it; 0 when closed.
    int Records() const { return records_; }
    int Top() const { return top_; }
    int Capacity() const { return capacity_; }
    // Shows the records from top on (kept within the table, and as full as the table
    // allows), at most capacity of them.
    void SetWindow(int top, int capacity);
    // The record a model row shows, -1 for none; the model row of a record, -1 when
    // it is outside the window.
    int RecordOf(int row) const { return DataRow(row); }
    int RowOf(int record) const;
    // Whether the current record is another one than when this was last asked
    // (records inserted or removed before it do not count as a move).
    bool TakeMoved() { return std::exchange(moved_, false); }
    // Between a change's begin and end calls to the view: the window cannot move then
    // (the view's own handling of the change may ask); it is told once the change is.
    bool Announcing() const { return announcing_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Puts a text into the field of the current record (only the current row edits);
    // false for another row or a cell without a field. Throws when the field refuses.
    bool SetText(const QModelIndex& index, const QString& text);
    // SetText for Qt's callers: false also when the field refuses.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    class Link;
    struct Shown {
        QString title;
        int field = -1;  // index in the dataset, -1 when it has no such field
        int width = -1;
        Qt::Alignment alignment;
    };

    void Rebuild();  // whole reset: columns and rows
    void RowsInserted(int first, int count);
    void RowsRemoved(int first, int count);
    void RowsChanged(int first, int count);
    void CurrentRowChanged();
    // A paged dataset's row the view asked for and that is not read yet: read on the
    // event loop, with the others asked for meanwhile.
    void WantRow(int row);
    void ReadWanted();
    void RecordChanged(db::Field* field);
    void RefreshIndicator(int row);
    static void Notify(const std::function<void()>& f) {
        if (f) f();
    }
    void Changing(bool on) const {
        if (listener_.changing) listener_.changing(on);
    }

    // The dataset row a model row stands for, -1 for none. Rows inserted or removed
    // are reported after the fact; until the model has announced them, it answers as
    // before the change, by shifting the records after them.
    int DataRow(int row) const;
    // Window rows [first, first + count) removed / inserted, announced to the view;
    // newTop is Top() once they are; settle: the dataset's change is then all told.
    void RemoveRows(int first, int count, int newTop, bool settle);
    void InsertRows(int first, int count, int newTop, bool settle);
    // The window's row count made what Top() and the capacity give.
    void FitRows();
    int Wanted() const;  // that row count

    std::unique_ptr<Link> link_;
    int shiftFirst_ = 0;
    int shift_ = 0;  // > 0: rows inserted at shiftFirst_; < 0: rows removed there
    std::vector<Column> columns_;
    std::vector<Shown> shown_;
    Listener listener_;
    int rows_ = 0;      // model rows: the window
    int records_ = 0;   // the dataset's rows as announced
    int top_ = 0;       // the record of model row 0
    int capacity_ = std::numeric_limits<int>::max();
    int currentRow_ = -1;  // the record whose indicator is drawn, followed across inserts
    bool moved_ = false;
    bool announcing_ = false;
    bool editable_ = false;
    bool readPosted_ = false;
    bool readFailed_ = false;
    int wantFirst_ = 0;
    int wantLast_ = -1;
};
