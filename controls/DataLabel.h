#pragma once
// A read-only label showing one field of a data source's current record; blank while
// the field is NULL or the dataset is closed.

#include "database/DataSource.h"

#include <QLabel>

#include <memory>

class DataLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit DataLabel(QWidget* parent = nullptr);
    ~DataLabel() override;

    void SetDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    void SetDataField(const QString& name);
    QString DataField() const;

private:
    class Link;
    void Reload();
    std::unique_ptr<Link> link_;
};
