/*
 * Stores new, changed and deleted records, and puts the rows the database gives back for inserts
 * and updates into store_. Update and Delete find a row by its key together with values last read,
 * so one that somebody else changed in those fields does not match; conflict() then checks whether
 * it still exists and throws. Where the dialect has RETURNING, the stored row comes from the
 * statement itself; elsewhere it is read back in the same transaction. Values are bound by
 * position, so the parts of a statement must take their parameters in the order of the Bind calls.
 */
#include "database/RecordWriter.h"

#include "database/FieldValue.h"
#include "database/SqlText.h"

#include <optional>

namespace db {

namespace {

const QString kRowChanged = QStringLiteral(
    "The record was changed by another user since it was read. Close and open the tables to see the current values.");
const QString kRowDeleted = QStringLiteral("The record was deleted by another user.");
const QString kNotReadBack = QStringLiteral("The stored record could not be read back.");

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

// Values must be bound in KeyColumns order, which is the order RowKey gives. Without key columns
// the condition would be empty, which is why refuseUnkeyed runs first.
QByteArray RecordWriter::primaryKeyCondition(SqlText& sql) const {
    QByteArray cond;
    for (int c : schema_.KeyColumns()) {
        if (!cond.isEmpty()) cond += " AND ";
        cond += sql.Equals(schema_.Column(c).quoted);
    }
    return cond;
}

// A table whose rows cannot be found again takes none: a new record could be neither
// read back for sure nor changed afterwards.
void RecordWriter::refuseUnkeyed() const {
    if (!schema_.KeyedByRowId() && schema_.KeyColumns().empty())
        throw Error(QStringLiteral("The table \"%1\" has no primary key, so records cannot be stored in it or changed.")
                        .arg(schema_.TableName()));
}

// Call this at the point where the key stands in the statement, because it takes the next
// parameters. It fills values with what to bind there, in the same order.
QByteArray RecordWriter::keyCondition(SqlText& sql, int row, std::vector<OwnedValue>& values) const {
    refuseUnkeyed();
    values = RowKey(row);
    return schema_.KeyedByRowId() ? sql.Dialect().RowIdColumn() + " = " + sql.Param() : primaryKeyCondition(sql);
}

// Nothing was changed: the row is either changed or gone, and the user is told which.
void RecordWriter::conflict(engine::Session& session, engine::Transaction* tx, int row) {
    SqlText sql(session.SqlDialect());
    std::vector<OwnedValue> key;
    const QByteArray cond = keyCondition(sql, row, key);
    // Only the key is tested, not the old values, so a row found here exists but differs. If its
    // primary key was the condition and another user changed that key, the row is reported as
    // deleted.
    sql << "SELECT 1 FROM " << schema_.QuotedTable() << " WHERE " << cond;
    bool exists = false;
    {
        engine::Kept st(session, sql.Text());
        for (size_t i = 0; i < key.size(); ++i) st->Bind(static_cast<int>(i) + 1, key[i].ref());
        exists = st->Step();
    }
    // The lookup comes before the rollback, so it runs in the same transaction as the change that
    // matched nothing. tx is null when that change was a single statement.
    if (tx) tx->Rollback();
    throw ConflictError(exists ? kRowChanged : kRowDeleted);
}

int RecordWriter::Insert(engine::Session& session, const EditBuffer& buffer) {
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
        // An empty column list is not valid SQL, so a record with nothing given needs this form.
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
    const bool returning = dialect.InsertReturning();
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
            if (!insert->Step()) throw Error(kNotReadBack);
            row = store_.Append(*insert);
            try {
                // To the statement's end, where an engine that streams its rows commits.
                while (insert->Step()) {
                }
            } catch (...) {
                // The insert failed after its row had arrived, so the appended row must go, or
                // store_ would show a record that was not stored.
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
        if (schema_.HasRowIds()) {
            select << dialect.RowIdColumn() << " = " << select.Param();
            // The last row id belongs to the insert just run, so it must be read before another
            // insert in this session. It finds the row even when the engine chose the key.
            keyValues.push_back(IntValue(session.LastInsertId()));
        } else {
            select << primaryKeyCondition(select);
            for (int c : schema_.KeyColumns()) {
                const BufferEntry* e = buffer.Find(c);
                keyValues.push_back(e ? e->value : OwnedValue());
            }
        }
        engine::Kept st(session, select.Text());
        for (size_t i = 0; i < keyValues.size(); ++i) st->Bind(static_cast<int>(i) + 1, keyValues[i].ref());
        if (!st->Step()) throw Error(kNotReadBack);
        row = store_.Append(*st);
        try {
            // The row is already in store_ at this point, so a failed commit has to take it out
            // again.
            tx->Commit();
        } catch (...) {
            store_.DropLast();
            throw;
        }
    }
    return row;
}

void RecordWriter::Update(engine::Session& session, int row, const EditBuffer& buffer) {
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
    QByteArray guards;
    // Only the edited fields are compared with their old values, so two users who change different
    // fields of one record do not conflict. With two edited fields and a key of one column,
    // parameters 1 and 2 are the new values, 3 is the key, and 4 and 5 are the old values.
    for (const BufferEntry& e : buffer.Entries()) guards += " AND " + sql.Equals(schema_.Column(e.field).quoted);
    sql << "UPDATE " << schema_.QuotedTable() << " SET " << sets << " WHERE " << cond << guards;
    // As an insert: one that gives its row back is a transaction of its own.
    const bool returning = dialect.InsertReturning();
    if (returning) sql << " RETURNING " << schema_.SelectList();
    std::optional<engine::Transaction> tx;
    if (!returning) tx.emplace(session);
    std::int64_t changed = 0;
    {
        engine::Kept update(session, sql.Text());
        int n = 1;
        for (const BufferEntry& e : buffer.Entries()) update->Bind(n++, e.value.ref());
        for (const OwnedValue& k : keyValues) update->Bind(n++, k.ref());
        for (const BufferEntry& e : buffer.Entries()) update->Bind(n++, store_.RefAt(row, e.field));
        if (returning) {
            // No row back means that the key or a guard did not match; changed stays 0 and
            // conflict() below throws.
            if (update->Step()) {
                // Replace returns the cells it overwrote, which Restore puts back if the statement
                // fails before its end.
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
    // The key after the update: changed key fields take their new values.
    std::vector<OwnedValue> newKey = keyValues;
    // With the key (1, x) and x edited to y, the row is read back by (1, y); the old key would no
    // longer find it.
    if (!schema_.KeyedByRowId())
        for (size_t i = 0; i < schema_.KeyColumns().size(); ++i)
            if (const BufferEntry* e = buffer.Find(schema_.KeyColumns()[i])) newKey[i] = e->value;
    SqlText select(dialect);
    const QByteArray newCond = schema_.KeyedByRowId() ? dialect.RowIdColumn() + " = " + select.Param() : primaryKeyCondition(select);
    select << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE " << newCond;
    std::vector<Cell> saved;
    {
        engine::Kept st(session, select.Text());
        for (size_t i = 0; i < newKey.size(); ++i) st->Bind(static_cast<int>(i) + 1, newKey[i].ref());
        if (!st->Step()) throw Error(kNotReadBack);
        saved = store_.Replace(row, *st);
    }
    try {
        tx->Commit();
    } catch (...) {
        store_.Restore(row, saved);
        throw;
    }
}

void RecordWriter::Delete(engine::Session& session, int row) {
    SqlText sql(session.SqlDialect());
    std::vector<OwnedValue> keyValues;
    const QByteArray cond = keyCondition(sql, row, keyValues);
    QByteArray guards;
    // All columns are guarded here, unlike in Update, so a change to any field since the row was
    // read stops the delete. With a key of one column in a table of four, parameter 1 is the key
    // and 2 to 5 are the old values.
    for (int c = 0; c < schema_.ColumnCount(); ++c) guards += " AND " + sql.Equals(schema_.Column(c).quoted);
    sql << "DELETE FROM " << schema_.QuotedTable() << " WHERE " << cond << guards;
    engine::Transaction tx(session);
    std::int64_t changed = 0;
    {
        engine::Kept del(session, sql.Text());
        int n = 1;
        for (const OwnedValue& k : keyValues) del->Bind(n++, k.ref());
        for (int c = 0; c < schema_.ColumnCount(); ++c) del->Bind(n++, store_.RefAt(row, c));
        changed = del->Run();
    }
    if (changed == 0) conflict(session, &tx, row);
    // The row stays in store_; taking it out there is left to the caller.
    tx.Commit();
}

}  // namespace db
