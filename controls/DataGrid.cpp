#include "controls/DataGrid.h"

#include "controls/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimerEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// Rows the window holds above and below those shown: scrolling by a few rows stays
// inside it, and a key's move to a neighbour finds its row there.
constexpr int kMargin = 8;

// Characters a column's default width leaves for a field of each kind.
int DefaultChars(const db::Field* field) {
    if (!field) return 10;
    switch (field->Kind()) {
    case db::FieldKind::Text: return 20;
    default: return 10;
    }
}
}  // namespace

// Plain line editors whose key handling the grid takes over where the dataset is
// concerned (Esc, Tab) and whose text reaches the field only when it was typed in.
class DataGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // Any length the field takes: a line edit's own limit would cut the text unsaid.
        editor->setMaxLength(std::numeric_limits<int>::max());
        grid_->EditorCreated(editor);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Entering Edit redraws the row; the text being typed must survive that.
        if (grid_->model_->Typed() || grid_->model_->Entering()) return;
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        grid_->CommitEditor(static_cast<QLineEdit*>(editor), index);
    }
    // The view lets an editor go by itself too (its row removed, the model reset): the
    // grid must not commit or close it afterwards, which the view would refuse.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        grid_->EditorReleased(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && object == grid_->editor_.data()) {
            // The base puts the text in and closes the editor whenever the focus leaves
            // the grid; a text the field refuses stays open in its cell instead, as a
            // record that cannot be stored keeps its row. (The line editor still hears
            // of the focus going.)
            const QWidget* now = QApplication::focusWidget();
            if (!now || (now != grid_ && !grid_->isAncestorOf(now))) {
                grid_->CommitEditor(grid_->editor_, grid_->currentIndex());
                if (grid_->model_->Typed()) return false;
            }
        }
        if (event->type() == QEvent::KeyPress && object == grid_->editor_.data()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (key->key() == Qt::Key_Escape) {
                ui::Guarded([&] { grid_->EditorEscape(); }, ui::Report::Later);
                return true;
            }
            // The line editor would delete a word; in a grid the keys delete the record.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
                ui::Guarded([&] { grid_->DeleteCurrent(); }, ui::Report::Later);
                return true;
            }
            // At once, not from the event loop as the base does: a scanner's next code
            // follows its Return before the loop runs, and would join this one.
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                ui::Guarded([&] { grid_->EditorReturn(); }, ui::Report::Later);
                return true;
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                const bool ctrl = key->modifiers() & Qt::ControlModifier;
                if (plain) {
                    ui::Guarded([&] { grid_->EditorTab(forward); }, ui::Report::Later);
                    return true;
                }
                if (ctrl && !(key->modifiers() & Qt::AltModifier)) {
                    ui::Guarded([&] { grid_->EditorLeave(forward); }, ui::Report::Later);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DataGrid* grid_;
};

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), model_(new DataGridModel(this)), delegate_(new Delegate(this)) {
    model_->SetListener({
        [this] { SyncCurrent(); },
        [this] { StateChanged(); },
        [this] { UpdateData(); },
        [this] { ApplyColumnWidths(); },
        [this](bool on) {
            syncing_ += on ? 1 : -1;
            if (!on && syncing_ == 0) SyncCurrent();
        },
        [this] { UpdateBar(); },
        [this](int first, int last) {
            // The cell being edited keeps its text, as when the grid scrolls it away.
            if (const db::TableDataset* ds = OpenDataSet(); ds && editor_ && ds->RecNo() >= first && ds->RecNo() <= last)
                Hold();
        },
    });
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Fixed sizes: nothing measures the rows' contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setHighlightSections(false);
    ApplyRowHeight();
    ApplyOptions();
    model_->SetWindow(0, VisibleRows() + 2 * kMargin);

    // A click on a row's indicator is a click on the row (the view itself only selects
    // whole rows from there, which a grid of single cells does not do).
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) {
        if (row >= 0 && row < model_->rowCount() && model_->columnCount() > 0)
            SetCurrentCell(row, std::min(column_, model_->columnCount() - 1));
    });
    for (QWidget* w : {viewport(), horizontalHeader()->viewport(), verticalHeader()->viewport()})
        w->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
}

DataGrid::~DataGrid() {
    // QWidget's destructor clears the focus, which emits focusChanged while this is
    // already no DataGrid: the handler must not run then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The model outlives the view's children only briefly; stop its calls back here.
    model_->SetListener({});
}

void DataGrid::SetDataSource(db::DataSource* source) { model_->SetDataSource(source); }

db::DataSource* DataGrid::DataSource() const { return model_->DataSource(); }

void DataGrid::SetColumns(std::vector<Column> columns) {
    model_->SetColumns(std::move(columns));
    ApplyColumnWidths();
}

void DataGrid::SetOptions(Options options) {
    options_ = options;
    ApplyOptions();
}

db::TableDataset* DataGrid::OpenDataSet() const { return model_->Active() ? model_->DataSet() : nullptr; }

void DataGrid::ApplyOptions() {
    horizontalHeader()->setVisible(options_.testFlag(dgTitles));
    verticalHeader()->setVisible(options_.testFlag(dgIndicator));
    horizontalHeader()->setSectionResizeMode(options_.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                               : QHeaderView::Fixed);
    // One switch draws both kinds of lines in a table view.
    setShowGrid(options_.testFlag(dgColLines) || options_.testFlag(dgRowLines));
    setTabKeyNavigation(options_.testFlag(dgTabs));
    const bool editing = options_.testFlag(dgEditing);
    setEditTriggers(editing ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::SelectedClicked
                            : QAbstractItemView::NoEditTriggers);
    model_->SetEditable(editing);
}

int DataGrid::DefaultWidth(int column) const {
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    const QString title = model_->headerData(column, Qt::Horizontal).toString();
    return std::max(cells.averageCharWidth() * DefaultChars(model_->FieldOf(column)),
                    titles.horizontalAdvance(title)) +
           8;
}

void DataGrid::ApplyColumnWidths() {
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int width = model_->ColumnWidth(c);
        setColumnWidth(c, width > 0 ? width : DefaultWidth(c));
    }
}

void DataGrid::ApplyRowHeight() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void DataGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ui::Guarded(
            [&] {
                ApplyRowHeight();
                ApplyColumnWidths();
            },
            ui::Report::Later);
}

void DataGrid::SetCurrentCell(int row, int column) {
    selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::ClearAndSelect);
}

void DataGrid::SyncCurrent() {
    if (syncing_ > 0) return;
    const QModelIndex current = currentIndex();
    if (current.isValid()) column_ = current.column();
    const db::TableDataset* ds = OpenDataSet();
    const int record = ds ? ds->RecNo() : -1;
    QScopedValueRollback guard(syncing_, syncing_ + 1);
    // Another record is current (a key, the navigator, a new record): the grid shows
    // it. Only the window moved: the record stays where it is, shown or not.
    if (model_->TakeMoved() && record >= 0) Reveal(record);
    const int row = model_->RowOf(record);
    if (row < 0 || model_->columnCount() == 0) {
        if (current.isValid()) selectionModel()->clearCurrentIndex();
        return;
    }
    if (!current.isValid() || current.row() != row) SetCurrentCell(row, std::min(column_, model_->columnCount() - 1));
    Unhold();
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Before the base, which may move the window to show the cell.
    const int record = current.isValid() ? model_->RecordOf(current.row()) : -1;
    // The base commits and closes the editor of the cell being left first.
    QTableView::currentChanged(current, previous);
    delayedEdit_.stop();
    if (current.isValid()) column_ = current.column();
    if (syncing_ > 0 || !current.isValid()) return;
    db::TableDataset* ds = OpenDataSet();
    if (!ds || record < 0 || record == ds->RecNo()) return;
    // A record that cannot be left keeps the grid on it, typed values and all, in the
    // cell it was in.
    if (!ui::Guarded([&] { ds->MoveTo(record); }, ui::Report::Later)) {
        if (previous.isValid()) column_ = previous.column();
        RestoreCurrent();
        refused_ = true;
    }
}

void DataGrid::RestoreCurrent() {
    const db::TableDataset* ds = OpenDataSet();
    const int record = ds ? ds->RecNo() : -1;
    QScopedValueRollback guard(syncing_, syncing_ + 1);
    if (record >= 0) Reveal(record);
    const int row = model_->RowOf(record);
    if (row < 0 || model_->columnCount() == 0) {
        selectionModel()->clear();
        return;
    }
    // ClearAndSelect also when the cell is current already: the view may have selected
    // the cell pressed.
    SetCurrentCell(row, std::min(column_, model_->columnCount() - 1));
    Unhold();
}

void DataGrid::SetCurrentRecord(int record, int column) {
    Reveal(record);
    const int row = model_->RowOf(record);
    if (row >= 0) SetCurrentCell(row, column);
}

void DataGrid::Reveal(int record, ScrollHint hint) {
    if (record < 0) return;
    const int full = FullRows();
    int value = value_;
    switch (hint) {
    case PositionAtTop: value = record; break;
    case PositionAtBottom: value = record - full + 1; break;
    case PositionAtCenter: value = record - (full - 1) / 2; break;
    default:
        if (record < value)
            value = record;
        else if (record >= value + full)
            value = record - full + 1;
    }
    // The bar's signal scrolls (scrollContentsBy).
    verticalScrollBar()->setValue(value);
}

int DataGrid::RowHeight() const { return std::max(1, verticalHeader()->defaultSectionSize()); }

int DataGrid::FullRows() const { return std::max(1, viewport()->height() / RowHeight()); }

int DataGrid::VisibleRows() const { return std::max(1, (viewport()->height() + RowHeight() - 1) / RowHeight()); }

void DataGrid::SetBar() {
    QScrollBar* bar = verticalScrollBar();
    const int full = FullRows();
    QScopedValueRollback guard(settingBar_, true);
    // As Qt's own bar steps by rows: the last position shows the last record at the bottom.
    bar->setRange(0, std::max(0, model_->Records() - full));
    bar->setPageStep(full);
    bar->setSingleStep(1);
    bar->setValue(value_);
    value_ = bar->value();
}

void DataGrid::UpdateBar() {
    // The dataset's records above the window moved its top: the grid goes on showing
    // the records it showed.
    value_ += model_->Top() - lastTop_;
    SetBar();
    ApplyScroll();
}

void DataGrid::ApplyScroll() {
    // Asked by the view's handling of a change the model is announcing: the model
    // tells the grid again once it is done.
    if (model_->Announcing()) return;
    const int records = model_->Records();
    const int visible = VisibleRows();
    const int capacity = visible + 2 * kMargin;
    const int top = model_->Top();
    const int end = top + model_->rowCount();
    const bool covered = value_ >= top && (value_ + visible <= end || end >= records);
    if (!covered || capacity != model_->Capacity()) {
        const int newTop = std::clamp(value_ - kMargin, 0, std::max(0, records - capacity));
        const int newEnd = newTop + std::min(records - newTop, capacity);
        if (const db::TableDataset* ds = OpenDataSet(); ds && editor_ && (ds->RecNo() < newTop || ds->RecNo() >= newEnd))
            Hold();
        model_->SetWindow(newTop, capacity);
    }
    lastTop_ = model_->Top();
    ApplyOffset();
}

void DataGrid::ApplyOffset() {
    QHeaderView* header = verticalHeader();
    const int local = std::max(0, value_ - model_->Top());
    const int offset = local < header->count() ? header->sectionPosition(local) : local * RowHeight();
    if (header->offset() != offset) {
        header->setOffset(offset);
        viewport()->update();
    }
    updateEditorGeometries();
}

void DataGrid::updateGeometries() {
    {
        // Qt's layout sets the bar from the window's rows; the grid sets it back.
        QScopedValueRollback guard(settingBar_, true);
        QTableView::updateGeometries();
    }
    SetBar();
    if (!laying_) {
        QScopedValueRollback guard(laying_, true);
        ApplyScroll();
    }
    ApplyOffset();
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    if (dx) QTableView::scrollContentsBy(dx, 0);
    if (!dy || settingBar_) return;
    ui::Guarded(
        [&] {
            // The user's scrolling comes last: no earlier move of the record pulls the
            // view back to it.
            model_->TakeMoved();
            value_ = verticalScrollBar()->value();
            ApplyScroll();
            if (syncing_ == 0) SyncCurrent();
        },
        ui::Report::Later);
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const int record = model_->RecordOf(index.row());
    {
        // The columns by the view; the rows are the grid's.
        QScopedValueRollback guard(settingBar_, true);
        QTableView::scrollTo(index, hint);
    }
    SetBar();
    ApplyOffset();
    // Not for the grid's own placing of its cell, nor for the view's moving it while
    // rows come or go: the record it would show is not the one to show.
    if (syncing_ == 0 && !model_->Announcing()) Reveal(record, hint);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const db::TableDataset* ds = OpenDataSet();
    const int records = model_->Records();
    const int columns = model_->columnCount();
    const int record = ds ? ds->RecNo() : -1;
    if (record < 0 || columns == 0) return QTableView::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : std::min(column_, columns - 1);
    const bool ctrl = modifiers & Qt::ControlModifier;
    const qint64 height = RowHeight(), page = viewport()->height();
    int target = record;
    // By records, as the view would go by its rows (a page is the viewport's height).
    switch (action) {
    case MoveUp: target = std::max(0, record - 1); break;
    case MoveDown: target = std::min(records - 1, record + 1); break;
    case MovePageUp: {
        const qint64 y = (record + 1) * height - 1 - page;
        target = y < 0 ? 0 : int(y / height);
        break;
    }
    case MovePageDown: target = int(std::min<qint64>(records - 1, record + page / height)); break;
    case MoveHome:
    case MoveEnd:
        if (ctrl) {
            target = action == MoveHome ? 0 : records - 1;
            column = action == MoveHome ? 0 : columns - 1;
            break;
        }
        [[fallthrough]];
    default:
        // Along the row: from the current record's cell, shown first.
        if (!current.isValid()) {
            Reveal(record);
            SyncCurrent();
        }
        return QTableView::moveCursor(action, modifiers);
    }
    Reveal(target);
    const int row = model_->RowOf(target);
    return row < 0 ? QModelIndex() : model_->index(row, column);
}

void DataGrid::Hold() {
    if (!editor_ || held_) return;
    const QModelIndex current = currentIndex();
    held_ = Held{editor_->text(), editor_->cursorPosition(), model_->Typed(), current.isValid() ? current.column() : column_};
    QScopedValueRollback guard(holding_, true);
    closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void DataGrid::Unhold() {
    if (!held_ || editor_) return;
    const db::TableDataset* ds = OpenDataSet();
    if (!ds || !ds->Pending()) return DropHeld();
    const int row = model_->RowOf(ds->RecNo());
    if (row < 0) return;
    const Held held = *std::exchange(held_, std::nullopt);
    QAbstractItemView::edit(model_->index(row, held.column));
    if (!editor_) {
        held_ = held;  // still the dataset's to take when it asks
        return;
    }
    editor_->setText(held.text);
    editor_->setCursorPosition(held.cursor);
    model_->SetTyped(held.typed);
}

void DataGrid::DropHeld() {
    if (!held_) return;
    held_.reset();
    model_->SetTyped(false);
}

template <class F>
void DataGrid::AfterMouse(F&& handler) {
    ui::Guarded([&] {
        refused_ = false;
        handler();
        if (std::exchange(refused_, false)) RestoreCurrent();
    }, ui::Report::Later);
}

void DataGrid::mousePressEvent(QMouseEvent* event) {
    delayedEdit_.stop();
    afterDoubleClick_ = false;
    AfterMouse([&] { QTableView::mousePressEvent(event); });
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    delayedEdit_.stop();
    afterDoubleClick_ = true;
    AfterMouse([&] { QTableView::mouseDoubleClickEvent(event); });
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger != SelectedClicked) return QTableView::edit(index, trigger, event);
    if (std::exchange(afterDoubleClick_, false) || !(editTriggers() & SelectedClicked) || !index.isValid() ||
        !(model_->flags(index) & Qt::ItemIsEditable) || state() == EditingState || index != currentIndex())
        return false;
    delayedEdit_.start(QApplication::doubleClickInterval(), this);
    return true;
}

void DataGrid::timerEvent(QTimerEvent* event) {
    if (event->timerId() != delayedEdit_.timerId()) return QTableView::timerEvent(event);
    delayedEdit_.stop();
    ui::Guarded([&] { QTableView::edit(currentIndex()); }, ui::Report::Later);
}

void DataGrid::mouseMoveEvent(QMouseEvent* event) {
    AfterMouse([&] { QTableView::mouseMoveEvent(event); });
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event) {
    AfterMouse([&] { QTableView::mouseReleaseEvent(event); });
}

void DataGrid::StateChanged() {
    const db::TableDataset* ds = OpenDataSet();
    const bool pending = ds && ds->Pending();
    if (!pending) DropHeld();
    if (!pending && editor_) {
        // Stored or dropped: the editor's text has no record to go to any more.
        model_->SetTyped(false);
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    }
}

void DataGrid::UpdateData() {
    if (!editor_ && held_) {
        // The editor of a record scrolled away: its text as the editor's would go.
        if (held_->typed)
            if (db::Field* field = model_->FieldOf(held_->column)) field->SetText(held_->text);
        DropHeld();
        return;
    }
    if (!editor_ || !model_->Typed()) return;
    if (db::Field* field = model_->FieldOf(currentIndex().column())) field->SetText(editor_->text());
    model_->SetTyped(false);
}

bool DataGrid::EditorModified() const { return model_->Typed(); }

void DataGrid::EditorCreated(QLineEdit* editor) {
    editor_ = editor;
    model_->SetTyped(false);
    connect(editor, &QLineEdit::textEdited, this, [this] { EditorTextEdited(); });
}

void DataGrid::EditorReleased(QWidget* editor) {
    if (editor != editor_) return;
    // Its text went with its row or its table.
    editor_ = nullptr;
    if (!holding_) model_->SetTyped(false);
}

void DataGrid::EditorTextEdited() {
    if (!editor_) return;
    bool editing = false;
    ui::Guarded([&] { editing = model_->EditTyped(); }, ui::Report::Later);
    // The dataset refuses: the typed key is not taken.
    if (!editing && editor_) closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_) {
        editor_ = nullptr;
        if (!holding_) model_->SetTyped(false);
    }
    QTableView::closeEditor(editor, hint);
}

void DataGrid::CommitEditor(QLineEdit* editor, const QModelIndex& index) {
    if (holding_ || !model_->Typed() || editor != editor_) return;
    // Dropped already: the view commits while the record's row goes, before the grid
    // hears of the drop; the text goes with the record.
    if (const db::TableDataset* ds = OpenDataSet(); !ds || !ds->Pending()) {
        model_->SetTyped(false);
        return;
    }
    ui::Guarded(
        [&] {
            model_->SetText(index, editor->text());
            model_->SetTyped(false);
        },
        ui::Report::Later);
}

void DataGrid::EditorEscape() {
    const bool restoreOnly = model_->Typed();
    model_->SetTyped(false);
    if (editor_) closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    if (!restoreOnly)
        if (db::TableDataset* ds = OpenDataSet()) ds->Cancel();
}

void DataGrid::EditorReturn() {
    QLineEdit* editor = editor_;
    if (!editor) return;
    CommitEditor(editor, currentIndex());
    // A text the field refuses stays in its open cell.
    if (model_->Typed() || editor != editor_) return;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::EditorLeave(bool forward) {
    if (QLineEdit* editor = editor_) {
        CommitEditor(editor, currentIndex());
        // A text the field refuses stays in its open cell.
        if (model_->Typed()) return;
        if (editor == editor_) closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    focusNextPrevChild(forward);
}

bool DataGrid::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

void DataGrid::EditorTab(bool forward) {
    if (editor_) {
        CommitEditor(editor_, currentIndex());
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
    }
    if (!options_.testFlag(dgTabs) || !TabMove(forward)) focusNextPrevChild(forward);
}

bool DataGrid::TabMove(bool forward) {
    const QModelIndex current = currentIndex();
    const int columns = model_->columnCount();
    if (!current.isValid() || columns == 0) return false;
    const int record = model_->RecordOf(current.row());
    const int column = current.column() + (forward ? 1 : -1);
    if (column >= 0 && column < columns) {
        SetCurrentCell(current.row(), column);
        return true;
    }
    if (!forward) {
        if (record <= 0) return false;
        SetCurrentRecord(record - 1, columns - 1);
        return true;
    }
    column_ = 0;
    if (NextRow()) {
        SyncCurrent();
        if (currentIndex().isValid()) SetCurrentCell(currentIndex().row(), 0);
        return true;
    }
    if (record + 1 >= model_->Records()) return false;
    SetCurrentRecord(record + 1, 0);
    return true;
}

bool DataGrid::UntouchedInsert(const db::TableDataset* ds) const {
    return ds->State() == db::DataSetState::Insert && !ds->Modified() && !model_->Typed();
}

bool DataGrid::NextRow() {
    db::TableDataset* ds = OpenDataSet();
    if (!ds) return false;
    if (UntouchedInsert(ds)) {
        // An untouched new record: at the end nothing more is added; elsewhere it goes.
        if (!ds->Eof()) ds->Cancel();
        return true;
    }
    if (options_.testFlag(dgEditing) && (ds->IsEmpty() || ds->RecNo() == ds->RecordCount() - 1)) {
        ds->Append();
        return true;
    }
    return false;
}

bool DataGrid::PriorRow() {
    db::TableDataset* ds = OpenDataSet();
    if (!ds) return false;
    if (UntouchedInsert(ds) && ds->Eof()) {
        ds->Cancel();
        return true;
    }
    return false;
}

bool DataGrid::DeleteCurrent() {
    db::TableDataset* ds = OpenDataSet();
    if (!ds || ds->IsEmpty()) return false;
    if (options_.testFlag(dgConfirmDelete)) {
        // Asked once the key is handled: the question takes the focus, which closes the
        // cell editor the key may have come from.
        QMetaObject::invokeMethod(this, [this] { ui::Guarded([&] { ConfirmAndDelete(); }); }, Qt::QueuedConnection);
        return true;
    }
    DeleteNow(ds);
    return true;
}

void DataGrid::ConfirmAndDelete() {
    db::TableDataset* ds = OpenDataSet();
    if (!ds || ds->IsEmpty() || !ui::ConfirmDelete()) return;
    DeleteNow(ds);
}

void DataGrid::DeleteNow(db::TableDataset* ds) {
    DropHeld();
    if (editor_) {
        // What the cell holds goes with the record.
        model_->SetTyped(false);
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    }
    ds->Delete();
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // The key acts now: typed, it opens the edit with itself.
    delayedEdit_.stop();
    refused_ = false;
    ui::Guarded([&] {
        const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const int key = event->key();
        const bool editing = options_.testFlag(dgEditing);
        if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
            DeleteCurrent();
            return event->accept();
        }
        if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
            // As in the editor: a cell's changed text first, then the record.
            if (held_ && held_->typed)
                DropHeld();
            else if (db::TableDataset* ds = OpenDataSet())
                ds->Cancel();
            return event->accept();
        }
        // A second Return (a scanner's, a user's) ends nothing more and presses no
        // button of the window.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
            return event->accept();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && options_.testFlag(dgTabs) &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool forward = key == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
            if (TabMove(forward)) return event->accept();
            return event->ignore();
        }
        if (mods == Qt::NoModifier) {
            if (key == Qt::Key_Insert && editing) {
                if (db::TableDataset* ds = OpenDataSet()) ds->Insert();
                return event->accept();
            }
            if (key == Qt::Key_Down && NextRow()) return event->accept();
            if (key == Qt::Key_Up && PriorRow()) return event->accept();
        }
        const bool printable = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                               !(mods & (Qt::ControlModifier | Qt::AltModifier));
        // Typing into the editor of a record scrolled away (or F2 for it): the record
        // comes back into view with it, and a typed key goes on where it was.
        if (held_ && key == Qt::Key_F2 && mods == Qt::NoModifier) {
            if (const db::TableDataset* ds = OpenDataSet()) Reveal(ds->RecNo());
            SyncCurrent();
            return event->accept();
        }
        if (printable && held_) {
            if (const db::TableDataset* ds = OpenDataSet()) Reveal(ds->RecNo());
            SyncCurrent();
            if (editor_) {
                QCoreApplication::sendEvent(editor_, event);
                return event->accept();
            }
        }
        // Typing (or F2) with the current record scrolled away edits its cell: shown first.
        if ((printable || (key == Qt::Key_F2 && mods == Qt::NoModifier)) && !currentIndex().isValid())
            if (const db::TableDataset* ds = OpenDataSet(); ds && ds->RecNo() >= 0) {
                Reveal(ds->RecNo());
                SyncCurrent();
            }
        // Typing into an empty grid starts a new record to type into.
        if (editing && printable)
            if (db::TableDataset* ds = OpenDataSet(); ds && ds->IsEmpty()) ds->Append();
        QTableView::keyPressEvent(event);
    }, ui::Report::Later);
    if (std::exchange(refused_, false)) ui::Guarded([&] { RestoreCurrent(); }, ui::Report::Later);
}

void DataGrid::DoubleClicked(const QEvent* event) {
    const quint64 stamp = static_cast<const QInputEvent*>(event)->timestamp();
    if (stamp != 0 && stamp == lastDblClick_) return;
    lastDblClick_ = stamp;
    // Reached from event() and eventFilter(): whatever the receivers do stays here.
    ui::Guarded([&] { emit DblClick(); }, ui::Report::Later);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) DoubleClicked(event);
    return QTableView::eventFilter(watched, event);
}

bool DataGrid::event(QEvent* event) {
    // The grid's own frame and the corner: what no child takes reaches here.
    if (event->type() == QEvent::MouseButtonDblClick) DoubleClicked(event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (key->modifiers() & Qt::AltModifier) return QTableView::event(event);
            // Ctrl+Tab leaves the grid; Tab moves in it first (dgTabs), then out.
            if (!(key->modifiers() & Qt::ControlModifier)) {
                keyPressEvent(key);
                if (key->isAccepted()) return true;
            }
            ui::Guarded([&] { focusNextPrevChild(forward); }, ui::Report::Later);
            key->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void DataGrid::FocusChanged(QWidget* old, QWidget* now) {
    const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (!inside(old) || inside(now)) return;
    // Another window taking the focus (a message, the editor) is no leaving.
    if (!now || now->window() != window()) return;
    Exit();
}

void DataGrid::Exit() {
    db::TableDataset* ds = OpenDataSet();
    if (!ds) return;
    const bool ok = ui::Guarded(
        [&] {
            if (options_.testFlag(dgCancelOnExit) && UntouchedInsert(ds))
                ds->Cancel();
            else
                UpdateData();
        },
        ui::Report::Later);
    // Back where the text that could not go in is.
    if (!ok) (editor_ ? static_cast<QWidget*>(editor_.data()) : this)->setFocus();
}
