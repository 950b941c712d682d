#include "desk/MemberSearch.h"

#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "desk/DeskSql.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace desk {

namespace {

// The search of one folded column by prefix, another's prefix as a filter or not.
std::string searchSql(db::engine::Session& s, const char* column, const char* other, bool filtered) {
    const QByteArray f = db::desk::FoldedSql(s, QByteArray("\"") + column + '"');
    QByteArray text = "SELECT \"ID\", \"Ime\", \"Prezime\", \"Broj_Karte\", \"Adresa\" FROM \"Clan\" WHERE " + f + " >= ? AND " +
                      f + " < ?";
    if (filtered) {
        const QByteArray g = db::desk::FoldedSql(s, QByteArray("\"") + other + '"');
        text += " AND " + g + " >= ? AND " + g + " < ?";
    }
    text += " ORDER BY " + f + ", \"ID\" LIMIT 50";
    return text.toStdString();
}

}  // namespace

MemberSearch::MemberSearch(db::Connection* connection, QObject* parent) : QAbstractListModel(parent), connection_(connection) {}

void MemberSearch::read(sql::Query& q, std::vector<Row>& rows) {
    while (q.Next()) {
        const qint64 id = q.IntAt(0);
        if (static_cast<int>(rows.size()) >= kLimit ||
            std::any_of(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; }))
            continue;
        rows.push_back({id, q.BytesAt(1), q.BytesAt(2), q.BytesAt(3), q.BytesAt(4)});
    }
}

void MemberSearch::Search(const QString& text) {
    const QString trimmed = text.trimmed();
    std::vector<Row> rows;
    if (!trimmed.isEmpty()) {
        db::engine::Session& s = connection_->Handle();
        // A card has digits: its owner first. Names have none, and are not looked up as cards.
        if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); })) {
            sql::Query card(s, "SELECT \"ID\", \"Ime\", \"Prezime\", \"Broj_Karte\", \"Adresa\" FROM \"Clan\" WHERE \"Broj_Karte\" = ?");
            card.Str(trimmed);
            read(card, rows);
        }
        const QStringList words = db::desk::Fold(trimmed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool two = words.size() >= 2;
        // Surnames, then names while there is room; the statements written once per
        // engine, since the folded expressions are long.
        for (int column = 0; column < 2 && static_cast<int>(rows.size()) < kLimit; ++column) {
            const int kind = (db::desk::OnFile(s) ? 0 : 4) + (two ? 2 : 0) + column;
            if (sql_[kind].empty())
                sql_[kind] = searchSql(s, column == 0 ? "Prezime" : "Ime", column == 0 ? "Ime" : "Prezime", two);
            sql::Query q(s, sql_[kind].c_str());
            q.Str(words[0]).Str(db::desk::PrefixEnd(words[0]));
            if (two) q.Str(words[1]).Str(db::desk::PrefixEnd(words[1]));
            read(q, rows);
        }
    }
    beginResetModel();
    text_ = trimmed;
    rows_ = std::move(rows);
    endResetModel();
}

qint64 MemberSearch::IdAt(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].id : 0; }

int MemberSearch::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant MemberSearch::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return QVariant();
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        QStringList parts{(QString::fromStdString(r.surname) + QLatin1Char(' ') + QString::fromStdString(r.name)).trimmed()};
        if (!r.card.empty()) parts.append(QString::fromStdString(r.card));
        if (!r.address.empty()) parts.append(QString::fromStdString(r.address));
        return parts.join(QStringLiteral(" · "));
    }
    case IdRole: return r.id;
    case CardRole: return QString::fromStdString(r.card);
    default: return QVariant();
    }
}

}  // namespace desk
