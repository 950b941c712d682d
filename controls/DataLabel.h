#pragma once
// A read-only label showing one field of a data source's current record; blank while
// the field is NULL or the dataset is closed.

#include "controls/FieldBound.h"

#include <QLabel>

class DataLabel : public QLabel, public FieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit DataLabel(QWidget* parent = nullptr);

private:
    void Reload();
};
