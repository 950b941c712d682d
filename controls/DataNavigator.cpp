#include "controls/DataNavigator.h"

#include "controls/Messages.h"

#include <QHBoxLayout>
#include <QToolButton>

class DataNavigator::Link : public db::DataLink {
public:
    explicit Link(DataNavigator* owner) : owner_(owner) {}
    void ActiveChanged() override { owner_->UpdateButtons(); }
    void DataSetChanged() override { owner_->UpdateButtons(); }
    void RecordMoved() override { owner_->UpdateButtons(); }
    void StateChanged() override { owner_->UpdateButtons(); }
    void RowsInserted(int, int) override { owner_->UpdateButtons(); }
    void RowsRemoved(int, int) override { owner_->UpdateButtons(); }
    void DataSourceChanged() override { owner_->UpdateButtons(); }

private:
    DataNavigator* owner_;
};

namespace {

// The tables that follow ds (made by the same owner, as a window makes its linked
// tables), theirs after them.
void RefreshWithDetails(db::TableDataset* ds) {
    ds->Refresh();
    QObject* owner = ds->parent();
    if (!owner) return;
    // Datasets are plain QObjects, not known to the meta-object system.
    const QObjectList children = owner->children();
    for (QObject* child : children) {
        auto* t = dynamic_cast<db::TableDataset*>(child);
        if (t && t != ds && t->Active() && t->MasterSource() && t->MasterSource()->DataSet() == ds) RefreshWithDetails(t);
    }
}

struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};
constexpr ButtonLook kLooks[DataNavigator::kButtons] = {
    {"First", "|\u25C0", "First record"},  {"Prior", "\u25C0", "Prior record"},
    {"Next", "\u25B6", "Next record"},     {"Last", "\u25B6|", "Last record"},
    {"Insert", "+", "Insert record"},      {"Delete", "\u2212", "Delete record"},
    {"Edit", "\u25B2", "Edit record"},     {"Post", "\u2713", "Post edit"},
    {"Cancel", "\u2715", "Cancel edit"},   {"Refresh", "\u21BB", "Refresh data"},
};
}  // namespace

DataNavigator::DataNavigator(QWidget* parent) : QWidget(parent), link_(std::make_unique<Link>(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtons; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kLooks[i].name));
        // Some glyphs lie outside Latin-1, so they are decoded as UTF-8, unlike the names and
        // hints.
        b->setText(QString::fromUtf8(kLooks[i].glyph));
        b->setToolTip(QString::fromLatin1(kLooks[i].hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Captured by value, since the handler runs long after this loop has ended.
        const auto which = static_cast<Button>(i);
        connect(b, &QToolButton::clicked, this, [this, which] { Clicked(which); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    // Only now, because UpdateButtons dereferences every entry of buttons_.
    UpdateButtons();
}

// The link leaves its source quietly as it goes, as every control's link does.
DataNavigator::~DataNavigator() = default;

// The link tells the bar of the new source, which updates the buttons.
void DataNavigator::SetDataSource(db::DataSource* source) { link_->SetDataSource(source); }

db::DataSource* DataNavigator::DataSource() const { return link_->GetDataSource(); }

void DataNavigator::UpdateButtons() {
    // A closed dataset counts as none, which makes every flag below false and disables the whole
    // bar.
    const db::TableDataset* ds = link_->Active() ? link_->DataSet() : nullptr;
    const bool active = ds != nullptr;
    const bool pending = active && ds->Pending();
    const bool up = active && !ds->Bof();
    const bool down = active && !ds->Eof();
    // On the first of several records, with Bof true, Eof false and nothing pending, First, Prior,
    // Post and Cancel are off and the other six are on.
    const bool enabled[kButtons] = {up, up, down, down, active, active && !ds->IsEmpty(), active && !pending,
                                    pending, pending, active};
    for (int i = 0; i < kButtons; ++i) buttons_[i]->setEnabled(enabled[i]);
}

void DataNavigator::Clicked(Button button) {
    ui::Guarded([&] {
        db::TableDataset* ds = link_->DataSet();
        if (!ds) return;
        switch (button) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete:
            if (ui::ConfirmDelete()) ds->Delete();
            break;
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        // The linked tables too: a row they kept from before would show stale values,
        // and a change to it would fail as made over another user's.
        case nbRefresh: RefreshWithDetails(ds); break;
        }
    });
}
