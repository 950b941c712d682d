/*
 * Moves text between a line edit and one dataset field, with the typed flag in link_ deciding
 * whether there is anything to write. Reload copies field to box and clears the flag, dropping
 * typed text; UpdateField copies box to field only while the flag is set.
 */
#include "controls/DataEdit.h"

#include "controls/Messages.h"

#include <QKeyEvent>

#include <limits>

DataEdit::DataEdit(QWidget* parent)
    : QLineEdit(parent),
      FieldBound({
          [this] { UpdateState(); },
          [this] {
              // Entering Edit can signal a data change mid-keystroke; reloading then would wipe
              // the text just typed.
              if (!link_.Entering()) Reload();
          },
          [this] { UpdateState(); },
          [this] { UpdateField(); },
      }) {
    // Any length the field takes: a line edit's own limit would cut the text unsaid.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this] { ui::Guarded([&] { TextEdited(); }, ui::Report::Later); });
    UpdateState();
}

void DataEdit::Reload() {
    const db::Field* field = link_.GetField();
    link_.SetTyped(false);
    setText(field ? field->Text() : QString());
}

void DataEdit::UpdateState() {
    setEnabled(link_.GetField() != nullptr);
    setReadOnly(!link_.CanModify());
}

void DataEdit::TextEdited() {
    // Refused, or failed: the box shows the field again, not a text that would go
    // nowhere.
    bool editing = false;
    try {
        editing = link_.EditTyped();
    } catch (...) {
        Reload();
        throw;
    }
    if (!editing) Reload();
}

void DataEdit::UpdateField() {
    if (!link_.Typed()) return;
    db::Field* field = link_.GetField();
    if (!field) return;
    // If this throws, the flag stays set and the text still counts as pending.
    field->SetText(text());
    link_.SetTyped(false);
}

// setText emits no textEdited, so TextEdited is called by hand; if it reloads on refusal,
// UpdateField finds nothing typed.
void DataEdit::EnterText(const QString& text) {
    if (!link_.CanModify()) return;
    setText(text);
    link_.SetTyped(false);
    TextEdited();
    UpdateField();
}

void DataEdit::focusInEvent(QFocusEvent* event) {
    ui::Guarded(
        [&] {
            // Text that failed to go in on focus-out is kept for correction.
            if (!link_.Typed()) Reload();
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
        if (event->key() == Qt::Key_Escape && link_.Typed()) {
            Reload();
            selectAll();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }, ui::Report::Later);
}
