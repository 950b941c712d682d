#include "controls/DataLabel.h"

class DataLabel::Link : public db::FieldDataLink {
public:
    explicit Link(DataLabel* owner) : owner_(owner) {}
    void FieldDataChanged() override { owner_->Reload(); }

private:
    DataLabel* owner_;
};

DataLabel::DataLabel(QWidget* parent) : QLabel(parent), link_(std::make_unique<Link>(this)) {}

DataLabel::~DataLabel() = default;

// The link tells the label of a new source or field, which reloads it.
void DataLabel::SetDataSource(db::DataSource* source) { link_->SetDataSource(source); }

db::DataSource* DataLabel::DataSource() const { return link_->GetDataSource(); }

void DataLabel::SetDataField(const QString& name) { link_->SetFieldName(name); }

QString DataLabel::DataField() const { return link_->FieldName(); }

void DataLabel::Reload() {
    const db::Field* field = link_->GetField();
    setText(field ? field->Text() : QString());
}
