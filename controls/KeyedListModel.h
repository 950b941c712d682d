#pragma once
// A list of a table's records for a drop-down or a search, of any length: it holds a
// window of a few pages of them in key order (db::KeyedList reads each page with one
// query), brings in more as a view scrolls past either end, and moves the window to
// a record asked for by key or by the start of its text. The editor's member list is
// one over db::MemberList, the members' list the desk's search is built on too.
//
// Closed: no rows. Open reads the first page; a record found by key outside the window
// makes the window that record's neighbourhood (a model reset).

#include "controls/LookupList.h"
#include "database/KeyedList.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace db {
class Connection;
}

class KeyedListModel : public LookupList {
public:
    explicit KeyedListModel(QObject* parent = nullptr);
    // Over a list of a kind of its own (the members'); a plain KeyedList when null.
    explicit KeyedListModel(std::unique_ptr<db::KeyedList> list, QObject* parent = nullptr);
    ~KeyedListModel() override;

    // Rows of so many records are read at a time.
    static constexpr int kPage = 100;

    // See db::KeyedList::Open; throws as it does, and then stays closed.
    void Open(db::Connection* connection, const QString& table, const QString& keyField, const QStringList& listFields);
    void Close();
    bool Active() const override { return list_->Active(); }

    QVariant KeyAt(int row) const override;
    int RowOfKey(const QVariant& key) override;
    QVariant FindText(const QString& text, const QVariant& from, bool after) override;
    void HoldAround(int row) override;
    int FetchBefore() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    int held(const QVariant& key) const;

    std::unique_ptr<db::KeyedList> list_;
    QStringList names_;
    std::vector<db::KeyedList::Row> rows_;
    bool atStart_ = true, atEnd_ = true;  // whether the window reaches that end of the table
};
