#include "controls/LookupComboBox.h"

#include "controls/Messages.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <vector>

// The list records as a table: one row per record, one column per list field.
class LookupComboBox::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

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
        return QAbstractTableModel::headerData(section, orientation, role);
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
      model_(new Model(this)),
      view_(new QTableView(this)) {
    setEditable(false);
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    setModel(model_);
    setView(view_);
    setModelColumn(0);
    // Only the user's choice writes the field; showing the field's value moves the
    // index programmatically and must not.
    connect(this, &QComboBox::activated, this, [this](int row) { Choose(row); });
    UpdateState();
}

// Here, where the list link is complete; it goes quietly, as the field's link does.
LookupComboBox::~LookupComboBox() = default;

void LookupComboBox::SetListSource(db::DataSource* source) { list_->SetDataSource(source); }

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
    const db::Field* field = link_.GetField();
    int row = -1;
    if (field && model_->dataset && model_->key >= 0 && !field->IsNull())
        row = model_->dataset->FindRow(model_->key, field->Value());
    if (row != currentIndex()) setCurrentIndex(row);
}

void LookupComboBox::Choose(int row) {
    ui::Guarded([&] {
        db::Field* field = link_.GetField();
        if (!field || !model_->dataset || model_->key < 0 || row < 0) return;
        const QVariant key = model_->dataset->ValueAt(row, model_->key);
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
        for (int c = 0; c < model_->columnCount(QModelIndex()); ++c) width += view_->columnWidth(c);
        view_->setMinimumWidth(width + view_->verticalScrollBar()->sizeHint().width() + 2 * view_->frameWidth());
        QComboBox::showPopup();
    }, ui::Report::Later);
}

// A clerk scrolling the window over the closed box must not change the loan's member.
// Ignored, the turn goes on to the window behind; the open list is a window of its
// own and scrolls as usual.
void LookupComboBox::wheelEvent(QWheelEvent* event) {
    ui::Guarded([&] { event->ignore(); }, ui::Report::Later);
}
