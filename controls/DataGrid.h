#pragma once
// A grid over the rows of a data source's dataset.
//
// The grid's current row is the dataset's current record: clicking, the arrows,
// Page Up/Down and Ctrl+Home/End move the dataset (which leaves a pending record
// first); when that fails the error is shown and the grid stays on the pending row.
// With dgEditing, typing or F2 edits the current cell (automatic editing puts the
// dataset into Edit), Insert inserts before the current record and Down on the last
// row appends. A refused move puts the current cell and the selection back on the
// record that stayed current before the error shows, so that what the grid
// highlights is what the next action acts on. Ctrl+Delete deletes, after asking when dgConfirmDelete is set. Esc
// first restores a cell whose text was changed, then drops the record's changes.
// Ctrl+Tab and Ctrl+Shift+Tab leave the grid, from a cell being edited too.
// Return in a cell being edited takes its text into the field and ends the cell's
// edit at once, so that the next keys start a new edit of the cell.
// Leaving the grid drops a new record nobody touched (dgCancelOnExit); otherwise the
// cell's text goes into its field. Typed text reaches the field when the cell is
// left or the dataset asks for pending text (before storing or moving).
//
// Nothing walks every row: fixed row height, column widths from the column list or
// the field's kind, cells drawn from the dataset for the visible rows only.
//
// The view's model is a window of the records around those shown (DataGridModel):
// the vertical scroll bar is the grid's own, one step a record over the dataset's
// record count, its value the record at the top. The view scrolls inside the window
// as Qt does; past its edges the window moves. Moves by key (Up/Down, Page Up/Down,
// Ctrl+Home/End) go by records, so they reach past the window. A cell editor whose
// record scrolls out of the window is taken down with its text and state kept, and
// is put back when the record shows again; its text goes into the field when the
// dataset asks, as an open editor's would.

#include "controls/DataGridModel.h"

#include <QBasicTimer>
#include <QFlags>
#include <QPointer>
#include <QTableView>

#include <optional>
#include <vector>

class QLineEdit;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    enum Option {
        dgEditing = 0x001,
        dgTitles = 0x002,
        dgIndicator = 0x004,
        dgColumnResize = 0x008,
        dgColLines = 0x010,
        dgRowLines = 0x020,
        dgTabs = 0x040,
        dgConfirmDelete = 0x080,
        dgCancelOnExit = 0x100,
    };
    Q_DECLARE_FLAGS(Options, Option)
    static constexpr Options DefaultOptions{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                            dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
    using Column = DataGridModel::Column;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void SetDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    // The columns to show, in order; empty: every field of the dataset.
    void SetColumns(std::vector<Column> columns);
    void SetOptions(Options options);
    Options GetOptions() const { return options_; }
    DataGridModel* Model() const { return model_; }

    // Whether the open cell editor holds text typed since it was last taken into
    // its field.
    bool EditorModified() const;

signals:
    // A double-click anywhere on the grid: cells, titles, indicator, empty area.
    void DblClick();

protected:
    bool event(QEvent* event) override;
    // The plain focus chain. The view's own sends itself a Tab key, also when a cell
    // editor is hidden as the table closes or is read again, and that Tab would add a
    // row to a table on its way out: Tab keys come to keyPressEvent straight instead.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // A click on the current cell starts its edit once a double-click can no longer
    // follow, as the view does; but a key typed before that opens the edit at once,
    // with that key, where the view would drop it.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // The vertical bar is the grid's: see the class comment.
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Typing does not search: that would read every row.
    void keyboardSearch(const QString&) override {}

private:
    class Delegate;
    friend class Delegate;

    db::TableDataset* OpenDataSet() const;  // nullptr unless bound and open
    void ApplyOptions();
    void ApplyColumnWidths();
    int DefaultWidth(int column) const;
    void ApplyRowHeight();
    // Puts the grid's current cell on the dataset's current record.
    void SyncCurrent();
    void StateChanged();
    // The dataset asks for pending text: the open editor's, when it was typed in.
    void UpdateData();
    void FocusChanged(QWidget* old, QWidget* now);
    void Exit();

    // Cell editor events, through the delegate.
    void EditorCreated(QLineEdit* editor);
    void EditorTextEdited();
    void EditorReleased(QWidget* editor);
    void EditorEscape();
    // Return in the cell: its text into the field and the cell's edit ended; the record
    // stays pending, as when the cell is left.
    void EditorReturn();
    void EditorTab(bool forward);
    // Ctrl+Tab, Ctrl+Shift+Tab in the cell: its text into the field, then out of the grid.
    void EditorLeave(bool forward);
    void CommitEditor(QLineEdit* editor, const QModelIndex& index);
    void DoubleClicked(const QEvent* event);

    // A new record that nothing was typed into, in the fields or the cell editor.
    bool UntouchedInsert(const db::TableDataset* ds) const;
    bool DeleteCurrent();  // true when the key is taken
    void ConfirmAndDelete();
    void DeleteNow(db::TableDataset* ds);
    bool NextRow();   // Down: true when handled here
    bool PriorRow();  // Up: true when handled here
    bool TabMove(bool forward);  // false at the grid's end: the focus moves on
    void SetCurrentCell(int row, int column);
    // After a refused move: the current cell and the selection on the dataset's record.
    void RestoreCurrent();
    // Scrolls so that a record is shown as the hint says (EnsureVisible: only if not).
    void Reveal(int record, ScrollHint hint = EnsureVisible);
    void SetCurrentRecord(int record, int column);

    // The scroll bar and the window.
    int RowHeight() const;
    int FullRows() const;     // rows the viewport shows whole, at least 1
    int VisibleRows() const;  // with the one cut at the bottom
    void SetBar();            // range and value from the record count and value_
    void UpdateBar();         // the dataset changed the count or the window's top
    void ApplyScroll();       // the window around value_, the view's offset in it
    void ApplyOffset();

    // The cell editor of a record scrolled out of the window.
    struct Held {
        QString text;
        int cursor = 0;
        bool typed = false;
        int column = 0;
    };
    void Hold();
    void Unhold();
    void DropHeld();
    // Runs a mouse handler of the view; a move it made that was refused is undone once
    // the view is done with the event (it selects the cell pressed after moving).
    template <class F>
    void AfterMouse(F&& handler);

    DataGridModel* model_;
    Delegate* delegate_;
    Options options_ = DefaultOptions;
    QPointer<QLineEdit> editor_;
    int syncing_ = 0;        // moving the grid to the dataset, not the other way round
    int column_ = 0;         // the current column, kept while the grid has no rows
    QBasicTimer delayedEdit_;
    bool afterDoubleClick_ = false;  // the release that ends a double-click starts no edit
    bool refused_ = false;   // a move was refused in the mouse or key event being handled
    quint64 lastDblClick_ = 0;  // a double-click seen by a child and then by the grid counts once
    int value_ = 0;          // the record at the top of the viewport
    int lastTop_ = 0;        // the window's top as the grid last placed it
    bool settingBar_ = false;  // the bar moved by the grid or by Qt's own layout, not scrolled
    bool laying_ = false;
    bool holding_ = false;   // the editor is being taken down with its text kept
    std::optional<Held> held_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataGrid::Options)
