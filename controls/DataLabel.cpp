/*
 * Shows a field's text, set anew on each data notice from its link.
 */
#include "controls/DataLabel.h"

DataLabel::DataLabel(QWidget* parent) : QLabel(parent), FieldBound({{}, [this] { Reload(); }, {}, {}}) {}

void DataLabel::Reload() {
    const db::Field* field = link_.GetField();
    setText(field ? field->Text() : QString());
}
