#include "controls/DataEdit.h"

#include "controls/Messages.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

class DataEdit::Link : public db::FieldDataLink {
public:
    explicit Link(DataEdit* owner) : owner_(owner) {}
    void FieldActiveChanged() override { owner_->UpdateState(); }
    void FieldStateChanged() override { owner_->UpdateState(); }
    void FieldDataChanged() override {
        if (!owner_->entering_) owner_->Reload();
    }
    // Exceptions from here stop the store or move that asked, which is what we want.
    void FieldUpdateData() override { owner_->UpdateField(); }

private:
    DataEdit* owner_;
};

DataEdit::DataEdit(QWidget* parent) : QLineEdit(parent), link_(std::make_unique<Link>(this)) {
    connect(this, &QLineEdit::textEdited, this, [this] { ui::Guarded([&] { TextEdited(); }, ui::Report::Later); });
    UpdateState();
}

DataEdit::~DataEdit() = default;

// The link tells the box of a new source or field, which updates and reloads it.
void DataEdit::SetDataSource(db::DataSource* source) { link_->SetDataSource(source); }

db::DataSource* DataEdit::DataSource() const { return link_->GetDataSource(); }

void DataEdit::SetDataField(const QString& name) { link_->SetFieldName(name); }

QString DataEdit::DataField() const { return link_->FieldName(); }

void DataEdit::Reload() {
    const db::Field* field = link_->GetField();
    modified_ = false;
    setText(field ? field->Text() : QString());
}

void DataEdit::UpdateState() {
    setEnabled(link_->GetField() != nullptr);
    setReadOnly(!link_->CanModify());
}

void DataEdit::TextEdited() {
    if (modified_) return;
    bool editing = false;
    {
        // Entering Edit (or Insert with a new record) re-sends the record's values;
        // they must not overwrite what was just typed.
        const QScopedValueRollback<bool> keepTyped(entering_, true);
        editing = link_->Edit();
    }
    if (!editing) {
        Reload();
        return;
    }
    modified_ = true;
}

void DataEdit::UpdateField() {
    if (!modified_) return;
    db::Field* field = link_->GetField();
    if (!field) return;
    field->SetText(text());
    modified_ = false;
}

void DataEdit::EnterText(const QString& text) {
    if (!link_->CanModify()) return;
    setText(text);
    modified_ = false;
    TextEdited();
    UpdateField();
}

void DataEdit::focusInEvent(QFocusEvent* event) {
    ui::Guarded(
        [&] {
            if (!modified_) Reload();
        },
        ui::Report::Later);
    QLineEdit::focusInEvent(event);
}

void DataEdit::focusOutEvent(QFocusEvent* event) {
    ui::Guarded([&] { UpdateField(); }, ui::Report::Later);
    QLineEdit::focusOutEvent(event);
}

void DataEdit::keyPressEvent(QKeyEvent* event) {
    ui::Guarded([&] {
        if (event->key() == Qt::Key_Escape && modified_) {
            Reload();
            selectAll();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }, ui::Report::Later);
}
