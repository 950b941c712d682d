#pragma once
// The overdue list as a table model: rows read a page at a time as the view scrolls
// (fetchMore), so the first screen costs one page whatever the list's length; sorting
// and filtering read the first page again in the new order.

#include "desk/Overdue.h"

#include <QAbstractTableModel>

#include <optional>

namespace db {
class Connection;
}

namespace desk {

class OverdueModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kPage = 100;

    explicit OverdueModel(db::Connection& connection, QObject* parent = nullptr);

    // Reads the first page for the filter (and the day today is); throws db::Error.
    void Load(const OverdueFilter& filter, QDate today);
    const OverdueFilter& Filter() const { return filter_; }
    const OverdueRow& Row(int row) const { return rows_.at(static_cast<size_t>(row)); }
    // Every row of the filter, read now (the export and the letters take the data as it is).
    std::vector<OverdueRow> AllRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    OverdueList list();

    db::Connection& connection_;
    OverdueFilter filter_;
    QDate today_;
    std::optional<OverdueSchema> schema_;
    std::vector<OverdueRow> rows_;
    bool atEnd_ = true;
};

}  // namespace desk
