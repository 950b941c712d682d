#pragma once
// A text box for one field of a data source's current record.
//
// It shows the field's text. Typing puts the dataset into Edit through automatic
// editing and marks the box modified; the typed text reaches the field when the box
// loses the focus and when the dataset asks for pending text (before storing or
// leaving the record). Esc restores the field's text. While the dataset is closed the
// box is empty and disabled.

#include "controls/FieldBound.h"

#include <QLineEdit>

class DataEdit : public QLineEdit, public FieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit DataEdit(QWidget* parent = nullptr);

    // Whether the box holds typed text not yet in the field.
    bool Modified() const { return link_.Typed(); }
    // Puts text into the field as if the user had typed it and left the box. Does
    // nothing when the field cannot be changed now (dataset closed).
    void EnterText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Reload();
    void UpdateState();
    void TextEdited();
    void UpdateField();
};
