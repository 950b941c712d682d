#include "controls/LookupComboBox.h"

#include "controls/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

// The records of a list source's dataset as a table: one row per record, one column per
// list field. The dataset holds them all.
class LookupComboBox::Model : public LookupList {
public:
    using LookupList::LookupList;

    db::TableDataset* dataset = nullptr;  // open, or nullptr
    QStringList names;
    std::vector<int> columns;  // field index per list field, -1 when the table lacks it
    int key = -1;

    // The list was opened, closed or re-read: take it as a whole.
    void Reload(db::TableDataset* open) {
        beginResetModel();
        dataset = open;
        columns.clear();
        key = -1;
        if (dataset) {
            for (const QString& name : names) {
                const db::Field* f = dataset->FindField(name);
                columns.push_back(f ? f->Index() : -1);
            }
        }
        endResetModel();
    }
    void SetKeyIndex(const QString& name) {
        const db::Field* f = dataset ? dataset->FindField(name) : nullptr;
        key = f ? f->Index() : -1;
    }

    bool Active() const override { return dataset != nullptr; }
    QVariant KeyAt(int row) const override { return dataset && key >= 0 ? dataset->ValueAt(row, key) : QVariant(); }
    int RowOfKey(const QVariant& value) override {
        return dataset && key >= 0 && value.isValid() && !value.isNull() ? dataset->FindRow(key, value) : -1;
    }
    QVariant FindText(const QString& text, const QVariant& from, bool after) override {
        const int rows = rowCount(QModelIndex());
        int start = from.isValid() ? RowOfKey(from) : -1;
        start = start < 0 ? 0 : (after ? (start + 1) % std::max(rows, 1) : start);
        for (int i = 0; i < rows; ++i) {
            const int row = (start + i) % rows;
            if (data(index(row, 0), Qt::DisplayRole).toString().startsWith(text, Qt::CaseInsensitive)) return KeyAt(row);
        }
        return {};
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !dataset ? 0 : dataset->RecordCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(names.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !dataset || !index.isValid()) return {};
        const int field = static_cast<size_t>(index.column()) < columns.size() ? columns[index.column()] : -1;
        return field < 0 ? QVariant() : QVariant(dataset->TextAt(index.row(), field));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < names.size())
            return names[section];
        return LookupList::headerData(section, orientation, role);
    }
};

class LookupComboBox::ListLink : public db::DataLink {
public:
    explicit ListLink(LookupComboBox* owner) : owner_(owner) {}
    void Refill() {
        owner_->model_->Reload(Active() ? DataSet() : nullptr);
        owner_->model_->SetKeyIndex(owner_->keyField_);
        owner_->Sync();
    }
    void ActiveChanged() override { Refill(); }
    void DataSetChanged() override { Refill(); }
    void RecordChanged(db::Field*) override { Refill(); }
    void RowsInserted(int, int) override { Refill(); }
    void RowsRemoved(int, int) override { Refill(); }
    void RowsChanged(int, int) override { Refill(); }
    void DataSourceChanged() override { Refill(); }
    QStringList FieldNames() const override { return Names(owner_->keyField_, owner_->model_->names); }
    static QStringList Names(const QString& key, QStringList list) {
        if (!key.isEmpty()) list.prepend(key);
        return list;
    }

private:
    LookupComboBox* owner_;
};

LookupComboBox::LookupComboBox(QWidget* parent)
    : QComboBox(parent),
      FieldBound({
          [this] { UpdateState(); },
          [this] { Sync(); },
          [this] { UpdateState(); },
          {},
      }),
      list_(std::make_unique<ListLink>(this)),
      view_(new QTableView(this)) {
    // Not the box's child: the box deletes a model of its own when given another list.
    model_ = new Model(view_);
    shown_ = model_;
    setEditable(false);
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    setModel(model_);
    setView(view_);
    view_->installEventFilter(this);
    setModelColumn(0);
    // Only the user's choice writes the field; showing the field's value moves the
    // index programmatically and must not.
    connect(this, &QComboBox::activated, this, [this](int row) { Choose(row); });
    // The open list scrolled to its top brings in the records before, where its list
    // holds only part of them (the end is Qt's fetchMore).
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != view_->verticalScrollBar()->minimum()) return;
        ui::Guarded([&] {
            if (const int n = shown_->FetchBefore()) view_->verticalScrollBar()->setValue(n * view_->verticalHeader()->defaultSectionSize());
        }, ui::Report::Later);
    });
    UpdateState();
}

// Here, where the list link is complete; it goes quietly, as the field's link does.
LookupComboBox::~LookupComboBox() = default;

void LookupComboBox::SetListSource(db::DataSource* source) { list_->SetDataSource(source); }

void LookupComboBox::SetList(LookupList* list) {
    if (shown_ != model_) disconnect(shown_, nullptr, this, nullptr);
    shown_ = list ? list : model_;
    setModel(shown_);
    setModelColumn(0);
    // A list that moves its window (or opens and closes) shows the field's record again.
    if (shown_ != model_) connect(shown_, &QAbstractItemModel::modelReset, this, [this] { Sync(); });
    Sync();
}

db::DataSource* LookupComboBox::ListSource() const { return list_->GetDataSource(); }

void LookupComboBox::SetKeyField(const QString& name) {
    list_->CheckFields(ListLink::Names(name, {}));
    keyField_ = name;
    list_->Refill();
}

QString LookupComboBox::KeyField() const { return keyField_; }

void LookupComboBox::SetListField(const QString& names) {
    QStringList split = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& name : split) name = name.trimmed();
    list_->CheckFields(split);
    model_->names = std::move(split);
    list_->Refill();
}

QString LookupComboBox::ListField() const { return model_->names.join(QLatin1Char(';')); }

void LookupComboBox::UpdateState() { setEnabled(link_.GetField() != nullptr); }

void LookupComboBox::Sync() {
    if (syncing_) return;  // a window moved to show the record tells of it
    syncing_ = true;
    ui::Guarded([&] {
        const db::Field* field = link_.GetField();
        int row = -1;
        if (field && shown_->Active() && !field->IsNull()) {
            row = shown_->RowOfKey(field->Value());
            // Up and Down from here reach the records next to it.
            if (row >= 0) {
                shown_->HoldAround(row);
                row = shown_->RowOfKey(field->Value());
            }
        }
        if (row != currentIndex()) setCurrentIndex(row);
    }, ui::Report::Later);
    syncing_ = false;
}

void LookupComboBox::Choose(int row) { ChooseKey(shown_->KeyAt(row)); }

void LookupComboBox::ChooseKey(const QVariant& key) {
    ui::Guarded([&] {
        db::Field* field = link_.GetField();
        if (!field || !shown_->Active() || !key.isValid()) return;
        if (!field->IsNull() && field->Value() == key) return;
        if (!link_.CanModify() || !link_.Edit()) return;
        // Entering Insert on an empty dataset makes a new record with new fields.
        if ((field = link_.GetField())) field->SetValue(key);
    }, ui::Report::Later);
    // Whatever happened, the box shows the field's value.
    Sync();
}

void LookupComboBox::showPopup() {
    ui::Guarded([&] {
        view_->resizeColumnsToContents();
        int width = 0;
        for (int c = 0; c < shown_->columnCount(QModelIndex()); ++c) width += view_->columnWidth(c);
        view_->setMinimumWidth(width + view_->verticalScrollBar()->sizeHint().width() + 2 * view_->frameWidth());
        QComboBox::showPopup();
    }, ui::Report::Later);
}

namespace {
bool isTyped(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
}  // namespace

// The key of the record typed text leads to from the row (none: -1), as Qt's item views
// search: letters typed in quick succession add up, a new search starts after the row,
// and the same letter again goes on to the next such record. The list finds it, so a
// list that holds only part of its records finds it among all of them.
QVariant LookupComboBox::typedKey(const QString& text, int fromRow) {
    bool after = false;
    if (!typedTimer_.isValid() || typedTimer_.elapsed() > QApplication::keyboardInputInterval()) {
        typed_ = text;
        after = true;
    } else {
        typed_ += text;
    }
    typedTimer_.start();
    QString search = typed_;
    if (typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size()) {
        search = typed_.right(1);
        after = true;
    }
    const QVariant from = fromRow >= 0 ? shown_->KeyAt(fromRow) : QVariant();
    return shown_->FindText(search, from, after && from.isValid());
}

// A letter or digit typed on the closed box chooses the record it leads to.
void LookupComboBox::keyPressEvent(QKeyEvent* event) {
    ui::Guarded([&] {
        if (!isTyped(*event) || !isEnabled()) {
            QComboBox::keyPressEvent(event);
            return;
        }
        event->accept();
        const QVariant key = typedKey(event->text(), currentIndex());
        if (key.isValid()) ChooseKey(key);
    }, ui::Report::Later);
}

// Typed in the open list, it moves the highlight to that record, brought into the list
// where it was not held; Enter chooses it, Esc keeps the field's record.
bool LookupComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_ || event->type() != QEvent::KeyPress) return QComboBox::eventFilter(watched, event);
    bool handled = false;
    ui::Guarded([&] {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isTyped(*key)) return;
        handled = true;
        const QModelIndex at = view_->currentIndex();
        const QVariant found = typedKey(key->text(), at.isValid() ? at.row() : -1);
        if (!found.isValid()) return;
        // The list's window may move to it: the box shows the field's record again once
        // the list closes, not now.
        int row = -1;
        syncing_ = true;
        try {
            row = shown_->RowOfKey(found);
            if (row >= 0) {
                shown_->HoldAround(row);
                row = shown_->RowOfKey(found);
            }
        } catch (...) {
            syncing_ = false;
            throw;
        }
        syncing_ = false;
        if (row < 0) return;
        view_->setCurrentIndex(shown_->index(row, 0));
        view_->scrollTo(view_->currentIndex());
    }, ui::Report::Later);
    return handled;
}

// Once what closed the list is done (a record chosen by Enter or a click is written
// first), the box shows the field's record again: the list may have moved its window.
void LookupComboBox::hidePopup() {
    QComboBox::hidePopup();
    QMetaObject::invokeMethod(this, [this] { Sync(); }, Qt::QueuedConnection);
}

// A clerk scrolling the window over the closed box must not change the loan's member.
// Ignored, the turn goes on to the window behind; the open list is a window of its
// own and scrolls as usual.
void LookupComboBox::wheelEvent(QWheelEvent* event) {
    ui::Guarded([&] { event->ignore(); }, ui::Report::Later);
}
