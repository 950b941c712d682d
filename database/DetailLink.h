#pragma once
// How a linked (detail) dataset follows its master: the link it holds on the master's
// data source, its link columns and the master fields they are matched with, the link
// values of the master's current record, the rows of each value (LinkIndex), and what
// the master's record says about them (a record just stored as new, a text its field
// refused). It reads the master through the master dataset's public calls only, and
// tells the detail what happened through Follower. Internal to the data layer.
//
// The detail shows the rows of the value last selected (Selected); a value that equals it
// (KeyEqual, value by value) selects nothing new unless forced.

#include "database/DataSource.h"
#include "database/LinkIndex.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {

class Connection;
class RowReader;
class RowStore;
class TableSchema;

// Field names separated by ";", each trimmed, empty ones left out.
QStringList SplitFieldNames(const QString& names);
Error FieldNotFound(const QString& name);

class DetailLink : public DataLink {
public:
    // The detail dataset, as its link sees it.
    class Follower {
    public:
        // The master's rows, record or state changed. force: select again even when the
        // master's link values are the same. refusable: the master's change can still be
        // taken back (a value given to a link field), so a pending record here that
        // cannot be left may refuse it by throwing.
        virtual void MasterChanged(bool force, bool refusable) = 0;
        // The master is about to leave its record: the detail leaves its own first.
        virtual void MasterLeaving() = 0;
        // Whether it, or a table linked to it, holds a pending record.
        virtual bool HoldsPending() const = 0;

    protected:
        ~Follower() = default;
    };

    explicit DetailLink(Follower& follower) : follower_(follower) {}

    void SetMasterFields(const QString& names) { masterFields_ = names; }

    // At open: pairs the detail's index fields with the master fields (throws when one
    // is missing or the counts differ) and starts an empty index, on demand or not.
    void Open(const TableSchema& schema, const QString& indexFieldNames, const QString& tableName);
    void StartIndex(bool onDemand, const RowStore& store);
    // Closed: no index, nothing selected.
    void Reset();
    const std::vector<int>& Columns() const { return columns_; }
    LinkIndex& Index() { return index_; }

    // The link values of the master's current record; nullopt when it selects no rows
    // (closed, empty, inserting).
    std::optional<LinkValue> MasterValue() const;
    // Whether the value selects what is shown already.
    bool IsSelected(const std::optional<LinkValue>& value) const;
    // The rows of the value (none for nullopt), found in the index, else read now; the
    // value is remembered as selected. On failure nothing changes.
    std::vector<int> Select(std::optional<LinkValue> value, const TableSchema& schema, RowReader& reader,
                            RowStore& store, Connection& connection);

    // Whether a field of the master is one of the link's.
    bool IsMasterField(const QString& name) const;
    // Whether the master's dataset is open.
    bool MasterActive() const;
    // Whether what the master tells is its rows going with their pending records (see
    // DataSource::Dropping); true too when the master source went away.
    bool MasterDropping() const;
    // Throws when a new record here can take no link values from the master: its record
    // is new itself (no key yet), or a link field holds a text it refused.
    void CheckMasterGivesValues() const;

    void ActiveChanged() override { follower_.MasterChanged(true, false); }
    void DataSetChanged() override { follower_.MasterChanged(true, false); }
    void RecordMoved() override { follower_.MasterChanged(true, false); }
    void StateChanged() override { follower_.MasterChanged(false, false); }
    void RecordChanged(Field* field) override;
    void CheckBrowseMode() override { follower_.MasterLeaving(); }
    void DataSourceChanged() override { follower_.MasterChanged(true, false); }
    QStringList FieldNames() const override;
    // Whether the detail (or one linked to it) holds a pending record.
    bool DetailPending() const { return follower_.HoldsPending(); }

private:
    TableDataset* master() const { return DataSet(); }
    bool masterTextRefused() const;
    // Whether the value is that of the master's record just stored as new, which no row
    // here can name yet where the engine checks the link (see Select).
    bool namesNewMasterRow(const LinkValue& value, const TableSchema& schema) const;

    Follower& follower_;
    QString masterFields_;
    std::vector<int> columns_;  // the detail's index fields, paired with masterNames_
    QStringList masterNames_;   // MasterFields split, as of Open
    LinkIndex index_;
    // The master values the rows were selected for; nullopt: no rows (master empty...).
    std::optional<LinkValue> selected_;
};

}  // namespace db
