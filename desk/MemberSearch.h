#pragma once
// The desk's search box's list: the members a typed text names, at most 50, best first
// (db::MemberList::Search, the members' one searchable list that the editor's member
// drop-down is built on as well). No table is read whole, at any size. A lookup offering
// members may use the model as it is.

#include "database/MemberList.h"

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace desk {

class MemberSearch : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kLimit = db::MemberList::kLimit;
    // Roles besides Qt::DisplayRole ("Prezime Ime · karta · adresa").
    enum Role { IdRole = Qt::UserRole + 1, CardRole };

    explicit MemberSearch(db::Connection* connection, QObject* parent = nullptr);

    // The rows for the text; an empty text empties the list. Throws db::Error when the
    // database fails (the list is then empty).
    void Search(const QString& text);
    QString Text() const { return text_; }
    qint64 IdAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    db::MemberList members_;
    QString text_;
    std::vector<db::MemberList::Found> rows_;
};

}  // namespace desk
