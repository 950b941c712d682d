#include "database/RecordWriter.h"

#include "database/FieldValue.h"
#include "database/SqlText.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace db {

namespace {

QString rowChanged() {
    return QCoreApplication::translate("RecordWriter", "Zapis je promenio drugi korisnik otkako je pročitan. Zatvorite i "
                                                       "otvorite tabele da vidite sadašnje vrednosti.");
}
QString rowDeleted() { return QCoreApplication::translate("RecordWriter", "Zapis je obrisao drugi korisnik."); }
QString notReadBack() { return QCoreApplication::translate("RecordWriter", "Sačuvani zapis nije mogao ponovo da se pročita."); }
QString notDone() {
    return QCoreApplication::translate("RecordWriter",
                                       "Veza sa serverom baze podataka je prekinuta pre nego što je izmena izvršena, pa "
                                       "ništa nije promenjeno. Ovde se ništa ne gubi: sačuvajte zapis ponovo.");
}

// A link refusing the store, said as the program's own words, the engine's after them.
template <class F>
auto linksChecked(bool deleting, F&& store) {
    try {
        return store();
    } catch (const ConflictError&) {
        throw;
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::ForeignKey) throw;
        const QString text = deleting ? QCoreApplication::translate("RecordWriter",
                                                                    "Zapis ne može da se obriše: na njega se pozivaju "
                                                                    "drugi zapisi (%1).")
                                      : QCoreApplication::translate("RecordWriter",
                                                                    "Zapis se poziva na zapis koji ne postoji (%1).");
        throw Error(text.arg(e.message()), e.kind(), e.code());
    }
}

}  // namespace

// The key is taken from store_, so it is the key as last read, without the edit being saved.
// Update must therefore get it before Replace runs.
std::vector<OwnedValue> RecordWriter::RowKey(int row) const {
    std::vector<OwnedValue> key;
    if (schema_.KeyedByRowId()) {
        key.push_back(IntValue(store_.RowId(row)));
    } else {
        for (int c : schema_.KeyColumns()) key.push_back(OwnedValue::Of(store_.RefAt(row, c)));
    }
    return key;
}

QByteArray RecordWriter::primaryKeyCondition(SqlText& sql, const std::vector<OwnedValue>& key) const {
    // The key compared with "=", which an index serves; a null-safe comparison is not
    // one on every engine (the server scans the table for it). Only the file lets a key
    // column other than its row id hold NULL, and such a row is still found by it.
    QByteArray cond;
    const std::vector<int>& columns = schema_.KeyColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!cond.isEmpty()) cond += " AND ";
        const QByteArray& quoted = schema_.Column(columns[i]).quoted;
        cond += i < key.size() && key[i].type == ValueType::Null ? sql.Equals(quoted) : quoted + " = " + sql.Param();
    }
    return cond;
}

bool RecordWriter::isKey(int column) const {
    const std::vector<int>& columns = schema_.KeyColumns();
    return !schema_.KeyedByRowId() && std::find(columns.begin(), columns.end(), column) != columns.end();
}

// A table whose rows cannot be found again takes none: a new record could be neither
// read back for sure nor changed afterwards.
void RecordWriter::refuseUnkeyed() const {
    if (!schema_.KeyedByRowId() && schema_.KeyColumns().empty())
        throw Error(QCoreApplication::translate("RecordWriter", "Tabela \"%1\" nema primarni ključ, pa se u njoj zapisi ne mogu "
                                                                "ni sačuvati ni menjati.")
                        .arg(schema_.TableName()));
}

QByteArray RecordWriter::keyCondition(SqlText& sql, int row, std::vector<OwnedValue>& values) const {
    refuseUnkeyed();
    values = RowKey(row);
    return schema_.KeyedByRowId() ? sql.Dialect().RowIdColumn() + " = " + sql.Param() : primaryKeyCondition(sql, values);
}

// Nothing was changed: the row is either changed or gone, and the user is told which.
void RecordWriter::conflict(engine::Session& session, engine::Transaction* tx, int row) {
    SqlText sql(session.SqlDialect());
    std::vector<OwnedValue> key;
    const QByteArray cond = keyCondition(sql, row, key);
    sql << "SELECT 1 FROM " << schema_.QuotedTable() << " WHERE " << cond;
    bool exists = false;
    {
        engine::Kept st(session, sql.Text());
        for (size_t i = 0; i < key.size(); ++i) st->Bind(static_cast<int>(i) + 1, key[i].ref());
        exists = st->Step();
    }
    if (tx) tx->Rollback();
    throw ConflictError(exists ? rowChanged() : rowDeleted());
}

int RecordWriter::Insert(engine::Session& session, const EditBuffer& buffer) {
    return linksChecked(false, [&] { return insert(session, buffer); });
}

void RecordWriter::Update(engine::Session& session, int row, const EditBuffer& buffer) {
    linksChecked(false, [&] { update(session, row, buffer); });
}

void RecordWriter::Delete(engine::Session& session, int row) {
    linksChecked(true, [&] { remove(session, row); });
}

int RecordWriter::insert(engine::Session& session, const EditBuffer& buffer) {
    refuseUnkeyed();
    const engine::Dialect& dialect = session.SqlDialect();
    SqlText sql(dialect);
    sql << "INSERT INTO " << schema_.QuotedTable();
    // A counted key left empty is left out, so that the engine counts it: the file takes
    // NULL for "the next one", a server's identity column refuses it.
    std::vector<const BufferEntry*> given;
    for (const BufferEntry& e : buffer.Entries())
        if (!(e.value.type == ValueType::Null && schema_.Column(e.field).engineAssigned)) given.push_back(&e);
    if (given.empty()) {
        sql << " DEFAULT VALUES";
    } else {
        QByteArray names, marks;
        for (const BufferEntry* e : given) {
            if (!names.isEmpty()) {
                names += ", ";
                marks += ", ";
            }
            names += schema_.Column(e->field).quoted;
            marks += sql.Param();
        }
        sql << " (" << names << ") VALUES (" << marks << ")";
    }
    const engine::Capabilities caps = dialect.Caps();
    const bool returning = caps.newRow == engine::Capabilities::NewRow::Returned;
    if (returning) sql << " RETURNING " << schema_.SelectList();
    // An insert that gives its row back is one statement, a transaction of its own; one
    // read back after it is not, so the two are one transaction.
    std::optional<engine::Transaction> tx;
    if (!returning) tx.emplace(session);
    int row = -1;
    {
        engine::Kept insert(session, sql.Text());
        int n = 1;
        for (const BufferEntry* e : given) insert->Bind(n++, e->value.ref());
        if (returning) {
            bool stored = false;
            try {
                stored = insert->Step();
            } catch (const StoreLost& lost) {
                // Whether a new row was stored only the marker of its transaction tells.
                if (lost.kind() != ErrorKind::StoredReplyLost) throw;
                return readWritten(session, lost.Marker());
            }
            if (!stored) throw Error(notReadBack());
            row = store_.Append(*insert);
            try {
                // To the statement's end, where an engine that streams its rows commits.
                while (insert->Step()) {
                }
            } catch (...) {
                store_.DropLast();
                throw;
            }
        } else {
            insert->Run();
        }
    }
    if (!returning) {
        // Read the row back, so that what the engine assigned (the key, defaults) is in it.
        SqlText select(dialect);
        select << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE ";
        std::vector<OwnedValue> keyValues;
        if (schema_.HasRowIds() && (schema_.KeyedByRowId() || caps.newRow == engine::Capabilities::NewRow::ByRowId)) {
            select << dialect.RowIdColumn() << " = " << select.Param();
            keyValues.push_back(IntValue(session.LastInsertId()));
        } else {
            // By the key as given; a counted key left empty is what the engine says it gave.
            bool counted = false;
            for (int c : schema_.KeyColumns()) {
                const BufferEntry* e = buffer.Find(c);
                const bool empty = !e || e->value.type == ValueType::Null;
                if (empty && !counted && schema_.Column(c).engineAssigned &&
                    caps.newRow == engine::Capabilities::NewRow::ByLastInsertId) {
                    keyValues.push_back(IntValue(session.LastInsertId()));
                    counted = true;
                } else {
                    keyValues.push_back(e ? e->value : OwnedValue());
                }
            }
            select << primaryKeyCondition(select, keyValues);
        }
        engine::Kept st(session, select.Text());
        for (size_t i = 0; i < keyValues.size(); ++i) st->Bind(static_cast<int>(i) + 1, keyValues[i].ref());
        if (!st->Step()) throw Error(notReadBack());
        row = store_.Append(*st);
        try {
            tx->Commit();
        } catch (...) {
            store_.DropLast();
            throw;
        }
    }
    return row;
}

void RecordWriter::update(engine::Session& session, int row, const EditBuffer& buffer) {
    if (buffer.Empty()) return;
    const engine::Dialect& dialect = session.SqlDialect();
    SqlText sql(dialect);
    QByteArray sets;
    for (const BufferEntry& e : buffer.Entries()) {
        if (!sets.isEmpty()) sets += ", ";
        sets += schema_.Column(e.field).quoted + " = " + sql.Param();
    }
    std::vector<OwnedValue> keyValues;
    const QByteArray cond = keyCondition(sql, row, keyValues);
    // The other columns guarded by their values as read; the key's own are by the key.
    QByteArray guards;
    std::vector<int> guarded;
    for (const BufferEntry& e : buffer.Entries())
        if (!isKey(e.field)) {
            guards += " AND " + sql.Equals(schema_.Column(e.field).quoted);
            guarded.push_back(e.field);
        }
    sql << "UPDATE " << schema_.QuotedTable() << " SET " << sets << " WHERE " << cond << guards;
    // One that gives its row back is a transaction of its own.
    const bool returning = dialect.Caps().updateReturning;
    if (returning) sql << " RETURNING " << schema_.SelectList();
    std::optional<engine::Transaction> tx;
    if (!returning) tx.emplace(session);
    std::int64_t changed = 0;
    {
        engine::Kept update(session, sql.Text());
        int n = 1;
        for (const BufferEntry& e : buffer.Entries()) update->Bind(n++, e.value.ref());
        for (const OwnedValue& k : keyValues) update->Bind(n++, k.ref());
        for (int c : guarded) update->Bind(n++, store_.RefAt(row, c));
        if (returning) {
            bool stepped = false;
            try {
                stepped = update->Step();
            } catch (const StoreLost& lost) {
                lostUpdate(session, row, buffer, keyValues, guarded, lost);
                return;
            }
            if (stepped) {
                const std::vector<Cell> saved = store_.Replace(row, *update);
                changed = 1;
                try {
                    // To the statement's end, where an engine that streams its rows commits.
                    while (update->Step()) {
                    }
                } catch (...) {
                    store_.Restore(row, saved);
                    throw;
                }
            }
        } else {
            changed = update->Run();
        }
    }
    if (changed == 0) conflict(session, tx ? &*tx : nullptr, row);
    if (returning) return;
    const std::vector<Cell> saved = readBack(session, row, newKeyOf(keyValues, buffer));
    try {
        tx->Commit();
    } catch (...) {
        store_.Restore(row, saved);
        throw;
    }
}

std::vector<OwnedValue> RecordWriter::newKeyOf(const std::vector<OwnedValue>& key, const EditBuffer& buffer) const {
    // Changed key fields take their new values.
    std::vector<OwnedValue> newKey = key;
    if (!schema_.KeyedByRowId())
        for (size_t i = 0; i < schema_.KeyColumns().size(); ++i)
            if (const BufferEntry* e = buffer.Find(schema_.KeyColumns()[i])) newKey[i] = e->value;
    return newKey;
}

std::vector<Cell> RecordWriter::readBack(engine::Session& session, int row, const std::vector<OwnedValue>& key) {
    const engine::Dialect& dialect = session.SqlDialect();
    SqlText select(dialect);
    const QByteArray cond = schema_.KeyedByRowId() ? dialect.RowIdColumn() + " = " + select.Param() : primaryKeyCondition(select, key);
    select << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE " << cond;
    engine::Kept st(session, select.Text());
    for (size_t i = 0; i < key.size(); ++i) st->Bind(static_cast<int>(i) + 1, key[i].ref());
    if (!st->Step()) throw Error(notReadBack());
    return store_.Replace(row, *st);
}

int RecordWriter::readWritten(engine::Session& session, const std::string& marker) {
    SqlText select(session.SqlDialect());
    select << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE "
           << session.SqlDialect().WrittenBy(1);
    engine::Kept st(session, select.Text());
    ValueRef text;
    text.type = ValueType::Text;
    text.s = marker;
    st->Bind(1, text);
    if (!st->Step()) throw Error(notReadBack());
    return store_.Append(*st);
}

// An update whose answer was lost: a committed one is read back; one whose fate is
// unknown is told by what the row holds now, the values written (stored), the values
// read (not stored), or neither (another user's change).
void RecordWriter::lostUpdate(engine::Session& session, int row, const EditBuffer& buffer,
                              const std::vector<OwnedValue>& key, const std::vector<int>& guarded, const StoreLost& lost) {
    if (lost.kind() == ErrorKind::ConnectionLost) throw lost;
    const std::vector<OwnedValue> newKey = newKeyOf(key, buffer);
    if (lost.kind() == ErrorKind::StoredReplyLost) {
        readBack(session, row, newKey);
        return;
    }
    {
        SqlText sql(session.SqlDialect());
        QByteArray cond = primaryKeyConditionOrRowId(sql, newKey);
        for (const BufferEntry& e : buffer.Entries())
            if (!isKey(e.field)) cond += " AND " + sql.Equals(schema_.Column(e.field).quoted);
        sql << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE " << cond;
        engine::Kept st(session, sql.Text());
        int n = 1;
        for (const OwnedValue& k : newKey) st->Bind(n++, k.ref());
        for (const BufferEntry& e : buffer.Entries())
            if (!isKey(e.field)) st->Bind(n++, e.value.ref());
        if (st->Step()) {
            store_.Replace(row, *st);
            return;
        }
    }
    if (holdsAsRead(session, row, key, guarded)) throw Error(notDone(), ErrorKind::ConnectionLost);
    conflict(session, nullptr, row);
}

QByteArray RecordWriter::primaryKeyConditionOrRowId(SqlText& sql, const std::vector<OwnedValue>& key) const {
    return schema_.KeyedByRowId() ? sql.Dialect().RowIdColumn() + " = " + sql.Param() : primaryKeyCondition(sql, key);
}

bool RecordWriter::holdsAsRead(engine::Session& session, int row, const std::vector<OwnedValue>& key,
                               const std::vector<int>& columns) {
    SqlText sql(session.SqlDialect());
    QByteArray cond = primaryKeyConditionOrRowId(sql, key);
    for (int c : columns) cond += " AND " + sql.Equals(schema_.Column(c).quoted);
    sql << "SELECT 1 FROM " << schema_.QuotedTable() << " WHERE " << cond;
    engine::Kept st(session, sql.Text());
    int n = 1;
    for (const OwnedValue& k : key) st->Bind(n++, k.ref());
    for (int c : columns) st->Bind(n++, store_.RefAt(row, c));
    return st->Step();
}

void RecordWriter::remove(engine::Session& session, int row) {
    SqlText sql(session.SqlDialect());
    std::vector<OwnedValue> keyValues;
    const QByteArray cond = keyCondition(sql, row, keyValues);
    QByteArray guards;
    std::vector<int> guarded;
    for (int c = 0; c < schema_.ColumnCount(); ++c)
        if (!isKey(c)) {
            guards += " AND " + sql.Equals(schema_.Column(c).quoted);
            guarded.push_back(c);
        }
    sql << "DELETE FROM " << schema_.QuotedTable() << " WHERE " << cond << guards;
    // As an update: where a guarded write is a transaction of its own, the delete is one.
    std::optional<engine::Transaction> tx;
    if (!session.SqlDialect().Caps().updateReturning) tx.emplace(session);
    std::int64_t changed = 0;
    {
        engine::Kept del(session, sql.Text());
        int n = 1;
        for (const OwnedValue& k : keyValues) del->Bind(n++, k.ref());
        for (int c : guarded) del->Bind(n++, store_.RefAt(row, c));
        try {
            changed = del->Run();
        } catch (const StoreLost& lost) {
            // Committed, or the row is gone: deleted as asked. Still as read: not deleted.
            if (lost.kind() == ErrorKind::StoredReplyLost || !holdsAsRead(session, row, keyValues, {})) return;
            if (holdsAsRead(session, row, keyValues, guarded)) throw Error(notDone(), ErrorKind::ConnectionLost);
            throw ConflictError(rowChanged());
        }
    }
    if (changed == 0) conflict(session, tx ? &*tx : nullptr, row);
    if (tx) tx->Commit();
}

}  // namespace db
