#include "database/DetailLink.h"

#include "database/Connection.h"
#include "database/FieldValue.h"
#include "database/RowReader.h"
#include "database/RowStore.h"
#include "database/TableSchema.h"

#include <QCoreApplication>

namespace db {

QStringList SplitFieldNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty()) out.append(t);
    }
    return out;
}

Error FieldNotFound(const QString& name) { return Error(QStringLiteral("Field '%1' not found").arg(name)); }

QStringList DetailLink::FieldNames() const { return SplitFieldNames(masterFields_); }

void DetailLink::RecordChanged(Field* field) {
    // A value given to a field can still be taken back: a record here that cannot be
    // left refuses it.
    if (!field)
        follower_.MasterChanged(false, false);
    else if (IsMasterField(field->Name()))
        follower_.MasterChanged(false, true);
}

void DetailLink::Open(const TableSchema& schema, const QString& indexFieldNames, const QString& tableName) {
    columns_.clear();
    masterNames_.clear();
    for (const QString& n : SplitFieldNames(indexFieldNames)) {
        const int c = schema.Find(n);
        if (c < 0) throw FieldNotFound(n);
        columns_.push_back(c);
    }
    masterNames_ = SplitFieldNames(masterFields_);
    if (columns_.empty() || columns_.size() != static_cast<size_t>(masterNames_.size()))
        throw Error(QStringLiteral("IndexFieldNames and MasterFields of table \"%1\" must name the same number of fields")
                        .arg(tableName));
    // An open master is asked now; one that opens later asks its links itself.
    if (MasterActive())
        for (const QString& n : masterNames_) master()->FieldByName(n);
}

void DetailLink::StartIndex(bool onDemand, const RowStore& store) {
    index_.Reset(columns_, onDemand);
    if (!onDemand) index_.Build(store);
    selected_.reset();
}

void DetailLink::Reset() {
    index_.Reset({}, false);
    selected_.reset();
}

bool DetailLink::MasterActive() const { return master() && master()->Active(); }

bool DetailLink::MasterDropping() const { return !GetDataSource() || GetDataSource()->Dropping(); }

bool DetailLink::IsMasterField(const QString& name) const {
    for (const QString& n : masterNames_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::optional<LinkValue> DetailLink::MasterValue() const {
    const TableDataset* m = master();
    if (!m || !m->Active() || m->State() == DataSetState::Insert || m->RecNo() < 0) return std::nullopt;
    LinkValue value;
    for (const QString& n : masterNames_) value.push_back(OwnedValue::Of(m->FieldByName(n)->Raw()));
    return value;
}

bool DetailLink::IsSelected(const std::optional<LinkValue>& value) const {
    bool same = value.has_value() == selected_.has_value();
    if (same && value)
        for (size_t i = 0; same && i < value->size(); ++i) same = KeyEqual((*value)[i].ref(), (*selected_)[i].ref());
    return same;
}

bool DetailLink::masterTextRefused() const {
    const TableDataset* m = master();
    if (!m) return false;
    for (const QString& n : masterNames_)
        if (m->FieldByName(n)->HasInvalidText()) return true;
    return false;
}

void DetailLink::CheckMasterGivesValues() const {
    const TableDataset* m = master();
    if (!m) return;
    if (m->State() == DataSetState::Insert)
        throw Error(QCoreApplication::translate("DetailLink", "Zapis kome ovaj pripada je nov i još nije sačuvan: prvo sačuvajte "
                                                              "njega."));
    // Nor may it take a link value the master holds as a text its field refused: the
    // file would refuse it later in words of its own; the master's say what to correct.
    for (const QString& n : masterNames_) {
        const Field* f = m->FieldByName(n);
        if (f->HasInvalidText()) throw ConversionError(ConversionMessage(f->Kind(), f->Text(), f->Name()));
    }
}

bool DetailLink::namesNewMasterRow(const LinkValue& value, const TableSchema& schema) const {
    // While the master tells of the record it has just stored as new: rows here whose link
    // the engine checks against the master's fields cannot name it yet, since no row of
    // the master held its values (they are a key) and a row naming a master row goes or
    // moves with it. So there is nothing to read.
    const TableDataset* m = master();
    if (!m || !m->TellingNewRecord()) return false;
    // An empty value (NULL or '', as link values compare) is named by rows naming nothing.
    for (const OwnedValue& v : value)
        if (KeyEqual(v.ref(), ValueRef())) return false;
    for (const engine::ForeignKey& fk : schema.ForeignKeys()) {
        if (fk.table.compare(m->TableName(), Qt::CaseInsensitive) != 0 || fk.columns.size() != columns_.size()) continue;
        bool pairs = true;
        for (size_t k = 0; pairs && k < fk.columns.size(); ++k) {
            bool paired = false;
            for (size_t i = 0; !paired && i < columns_.size(); ++i)
                paired = fk.columns[k] == schema.Column(columns_[i]).name &&
                         fk.referenced[k].compare(masterNames_[static_cast<qsizetype>(i)], Qt::CaseInsensitive) == 0;
            pairs = paired;
        }
        if (pairs) return true;
    }
    return false;
}

std::vector<int> DetailLink::Select(std::optional<LinkValue> value, const TableSchema& schema, RowReader& reader,
                                    RowStore& store, Connection& connection) {
    std::vector<int> rows;
    // A text the master's field refused is no value of the field's kind: no row holds
    // it, and the server would refuse the question in its own words.
    if (value && !masterTextRefused()) {
        if (std::optional<std::vector<int>> found = index_.Find(*value, store)) {
            rows = std::move(*found);
        } else if (namesNewMasterRow(*value, schema)) {
            index_.AddRead(*value, {});
        } else {
            index_.AddRead(*value, reader.ReadRowsOf(connection.Handle(), *value));
            rows = index_.Find(*value, store).value_or(std::vector<int>());
        }
    }
    selected_ = std::move(value);
    return rows;
}

}  // namespace db
