#pragma once
// The members whose surname or name begins with what was typed, or whose card it is,
// at most 50, best first: the card's owner, then surnames, then names. Case and the
// Serbian letters are ignored ("sasa" finds "Saša", "dj" finds "đ", "c" finds "č" and
// "ć"); two words look for a surname and a name, in either order.
//
// Each search asks the database with a prefix range on an index of the folded names
// (LIMIT 50; the names only while the surnames left room, the card only for a text with
// digits) and reads nothing else: no table is read whole, at any size. A lookup
// offering members may use the model as it is.

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace db {
class Connection;
}
namespace desk::sql {
class Query;
}

namespace desk {

class MemberSearch : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;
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
    // As read (UTF-8): made into texts only for the rows shown.
    struct Row {
        qint64 id = 0;
        std::string name, surname, card, address;
    };

    db::Connection* connection_;
    QString text_;
    std::vector<Row> rows_;
    void read(sql::Query& q, std::vector<Row>& rows);
    std::string sql_[8];  // by engine (file, server), one or two words, surname or name
};

}  // namespace desk
