/*
 * Shows the overdue list in a table view and reads it page by page as the view scrolls. Load takes
 * the filter and the day and replaces the rows; fetchMore appends the next page under the same
 * filter, using the number of rows held as the offset. sort changes the order in the filter and
 * loads again from the first page, so the database does the sorting over the whole list and not
 * just the rows shown.
 */
#include "desk/OverdueModel.h"

#include "controls/Messages.h"
#include "database/Connection.h"

#include <QColor>

namespace desk {

OverdueModel::OverdueModel(db::Connection& connection, QObject* parent) : QAbstractTableModel(parent), connection_(connection) {}

OverdueList OverdueModel::list() {
    if (!connection_.Connected()) connection_.Open();
    db::engine::Session& session = connection_.Handle();
    // Inspected once and kept for the model's life; if Inspect throws, schema_ stays empty and the
    // next call tries again.
    if (!schema_) schema_ = OverdueList::Inspect(session);
    return OverdueList(session, today_, *schema_);
}

void OverdueModel::Load(const OverdueFilter& filter, QDate today) {
    // Set before list(), which builds the OverdueList from it. The page is read before the reset
    // begins, so a failed query leaves the rows and filter shown as they were.
    today_ = today;
    std::vector<OverdueRow> first = list().Page(filter, 0, kPage);
    beginResetModel();
    filter_ = filter;
    // A short page means the end. If the rows fill the last page exactly, one more fetch comes
    // back empty and sets this.
    atEnd_ = first.size() < size_t(kPage);
    rows_ = std::move(first);
    endResetModel();
}

std::vector<OverdueRow> OverdueModel::AllRows() { return list().All(filter_); }

int OverdueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int OverdueModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(OverdueColumn::Count); }

QVariant OverdueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto column = OverdueColumn(index.column());
    const OverdueRow& r = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The screen shows the date in the local form, while OverdueText gives the ISO form used
        // for the export.
        if (column == OverdueColumn::Due) return QLocale(QLocale::Serbian, QLocale::LatinScript).toString(r.due, QStringLiteral("dd.MM.yyyy."));
        return OverdueText(r, column);
    case Qt::TextAlignmentRole:
        if (column == OverdueColumn::DaysLate || column == OverdueColumn::Reminders) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (column == OverdueColumn::DaysLate && r.daysLate > 30) return QColor(Qt::red);
        return {};
    default: return {};
    }
}

QVariant OverdueModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return OverdueHeader(OverdueColumn(section));
}

bool OverdueModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void OverdueModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_) return;
    std::vector<OverdueRow> more;
    // Asked by the view as it scrolls: a failure is shown once the view's event is over.
    if (!ui::Guarded([&] { more = list().Page(filter_, static_cast<int>(rows_.size()), kPage); }, ui::Report::Later)) {
        // Stops the view from asking again, and failing again, at each scroll; the next successful
        // Load sets it anew.
        atEnd_ = true;
        return;
    }
    atEnd_ = more.size() < size_t(kPage);
    // beginInsertRows needs a last row not before the first, so an empty page must not reach it.
    if (more.empty()) return;
    beginInsertRows(QModelIndex(), rowCount(), rowCount() + static_cast<int>(more.size()) - 1);
    for (OverdueRow& r : more) rows_.push_back(std::move(r));
    endInsertRows();
}

void OverdueModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= int(OverdueColumn::Count)) return;
    OverdueFilter f = filter_;
    f.sort = OverdueColumn(column);
    f.descending = order == Qt::DescendingOrder;
    // The view sorts as soon as it is given the model: the order is kept for the first Load.
    if (!today_.isValid()) {
        filter_ = f;
        return;
    }
    // Load gets a copy of the filter and stores it after its query succeeds, so after a failure
    // fetchMore goes on in the old order.
    ui::Guarded([&] { Load(f, today_); }, ui::Report::Later);
}

}  // namespace desk
