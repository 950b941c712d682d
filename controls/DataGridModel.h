#pragma once
// The table model behind a DataGrid: the rows of a data source's dataset, answered
// straight from the dataset (TextAt) for the rows the view asks about, so that
// nothing walks the whole table when it opens or scrolls.
//
// The dataset tells its links after a change has happened, so the model keeps its
// own row count and moves it inside the matching begin/end calls. The vertical
// header carries the indicator: the current row is marked by the dataset's state.

#include "database/DataSource.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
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

    // The indicator of a row: "▶" browse, "I" edit, "*" insert, empty elsewhere.
    QString Indicator(int row) const;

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
    // before the change, by shifting the rows after them.
    int DataRow(int row) const;

    std::unique_ptr<Link> link_;
    int shiftFirst_ = 0;
    int shift_ = 0;  // > 0: rows inserted at shiftFirst_; < 0: rows removed there
    std::vector<Column> columns_;
    std::vector<Shown> shown_;
    Listener listener_;
    int rows_ = 0;
    int currentRow_ = -1;  // the row whose indicator is drawn
    bool editable_ = false;
    bool readPosted_ = false;
    bool readFailed_ = false;
    int wantFirst_ = 0;
    int wantLast_ = -1;
};
