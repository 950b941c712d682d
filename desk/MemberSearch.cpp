/*
 * Serves the members found for a typed text as a list model. Search asks db::MemberList and
 * replaces the rows in one reset; data and IdAt then read those kept rows without going to the
 * database.
 */
#include "desk/MemberSearch.h"

#include <QStringList>

#include <utility>

namespace desk {

MemberSearch::MemberSearch(db::Connection* connection, QObject* parent) : QAbstractListModel(parent), members_(connection) {}

void MemberSearch::Search(const QString& text) {
    std::vector<db::MemberList::Found> rows;
    const QString trimmed = text.trimmed();
    try {
        // Queried before the reset starts, so a throw cannot leave the model between
        // beginResetModel and endResetModel.
        rows = members_.Search(trimmed);
    } catch (...) {
        beginResetModel();
        text_.clear();
        rows_.clear();
        endResetModel();
        throw;
    }
    beginResetModel();
    text_ = trimmed;
    rows_ = std::move(rows);
    endResetModel();
}

// Gives 0 for a row outside the list, such as the -1 of no selection.
qint64 MemberSearch::IdAt(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].id : 0; }

int MemberSearch::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant MemberSearch::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return QVariant();
    const db::MemberList::Found& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // Trimmed in case surname or name is empty; an empty card or address adds no separator.
        QStringList parts{(QString::fromStdString(r.surname) + QLatin1Char(' ') + QString::fromStdString(r.name)).trimmed()};
        if (!r.card.empty()) parts.append(QString::fromStdString(r.card));
        if (!r.address.empty()) parts.append(QString::fromStdString(r.address));
        return parts.join(QStringLiteral(" · "));
    }
    case MemberSearch::IdRole: return r.id;
    case MemberSearch::CardRole: return QString::fromStdString(r.card);
    default: return QVariant();
    }
}

}  // namespace desk
