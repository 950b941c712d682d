/*
 * Wraps the SQLite engine so that it reports a capability set picked by an environment variable.
 * UseCapabilityEngine reads the variable and installs a factory, whose sessions forward their work
 * to a real SQLite session but hand out a dialect and statements of their own. The code above thus
 * chooses its SQL by the reported capabilities, while SQLite still runs it.
 */
#include "tests/CapabilityEngine.h"

#include "database/engine/Engine.h"
#include "database/engine/EngineRegistry.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include <QByteArray>

#include <sqlite3.h>

#include <stdexcept>

namespace testing {

namespace {

using db::engine::Capabilities;

// Differs from the inner dialect in Caps alone. The inner one is held by reference, so it must
// outlive this object.
class Dialect : public db::engine::Dialect {
public:
    Dialect(const db::engine::Dialect& inner, Capabilities caps) : inner_(inner), caps_(caps) {}
    QByteArray Quote(const QString& identifier) const override { return inner_.Quote(identifier); }
    QByteArray Placeholder(int n) const override { return inner_.Placeholder(n); }
    QByteArray NullSafeEquals(const QByteArray& quotedColumn, int n) const override { return inner_.NullSafeEquals(quotedColumn, n); }
    QByteArray IsEmpty(const QByteArray& quotedColumn, bool textColumn) const override { return inner_.IsEmpty(quotedColumn, textColumn); }
    QByteArray RowIdColumn() const override { return inner_.RowIdColumn(); }
    Capabilities Caps() const override { return caps_; }
    QByteArray WrittenBy(int n) const override { return inner_.WrittenBy(n); }

private:
    const db::engine::Dialect& inner_;
    Capabilities caps_;
};

// SQLite's statement inside; stepped through this one, so the outer session's trace
// counts it.
class Statement : public db::engine::Statement {
public:
    Statement(db::engine::Session& session, std::string sql, std::unique_ptr<db::engine::Statement> inner, sqlite3* db)
        : db::engine::Statement(session, std::move(sql)), inner_(std::move(inner)), db_(db) {}

protected:
    void bind(int index, const db::ValueRef& value) override { inner_->Bind(index, value); }
    bool step() override { return inner_->Step(); }
    void reset() override { inner_->Reset(); }
    // SQLite keeps this count per connection, not per statement, so it holds only until the next
    // INSERT, UPDATE or DELETE there finishes.
    std::int64_t changes() const override { return sqlite3_changes64(db_); }
    int columnCount() const override { return inner_->ColumnCount(); }
    db::ValueRef column(int column) const override { return inner_->Column(column); }
    void columns(int first, int count, db::ValueRef* out) const override { inner_->Columns(first, count, out); }

private:
    std::unique_ptr<db::engine::Statement> inner_;
    sqlite3* db_;
};

class Session : public db::engine::Session {
public:
    // The initialisers rely on the members' declaration order: inner_ takes the session first,
    // then file_ and dialect_ refer into it. The cast throws std::bad_cast when the session is not
    // a sqlite::Database.
    Session(std::unique_ptr<db::engine::Session> inner, Capabilities caps)
        : inner_(std::move(inner)), file_(dynamic_cast<sqlite::Database&>(*inner_)), dialect_(inner_->SqlDialect(), caps), caps_(caps) {}
    // The base part is destroyed after inner_, so statements are dropped here, while their SQLite
    // session still exists.
    ~Session() override { DropStatements(); }

    const db::engine::Dialect& SqlDialect() const override { return dialect_; }
    bool RowsComeWhole() const override { return inner_->RowsComeWhole(); }
    void Exec(std::string_view sql) override { inner_->Exec(sql); }
    void Begin() override { inner_->Begin(); }
    void Commit() override { inner_->Commit(); }
    void Rollback() noexcept override { inner_->Rollback(); }
    db::engine::TableInfo ReadTable(const QString& name) override { return inner_->ReadTable(name); }
    std::int64_t LastInsertId() const override { return inner_->LastInsertId(); }
    QString Location() const override { return inner_->Location(); }
    void SetBusyTimeout(int milliseconds) override { inner_->SetBusyTimeout(milliseconds); }
    std::unique_ptr<db::engine::Session> Check() override {
        std::unique_ptr<db::engine::Session> fresh = inner_->Check();
        // A fresh session is wrapped again with the same capabilities, or the run would go on with
        // SQLite's own; null stays null.
        return fresh ? std::make_unique<Session>(std::move(fresh), caps_) : nullptr;
    }
    bool Retryable(const db::Error& error) const override { return inner_->Retryable(error); }
    db::engine::Session& Own() override { return inner_->Own(); }

protected:
    std::unique_ptr<db::engine::Statement> prepare(std::string sql) override {
        // Prepared before sql is moved into the wrapper, which would leave nothing to prepare.
        std::unique_ptr<db::engine::Statement> inner = inner_->Prepare(sql);
        return std::make_unique<Statement>(*this, std::move(sql), std::move(inner), file_.get());
    }

private:
    std::unique_ptr<db::engine::Session> inner_;
    sqlite::Database& file_;
    Dialect dialect_;
    Capabilities caps_;
};

QByteArray requested() {
    const QByteArray engine = qgetenv("PROJEKAT_TEST_ENGINE");
    // "file:bare" gives "bare"; an unset variable, another prefix or "file:" alone gives an empty
    // name, meaning no request.
    return engine.startsWith("file:") ? engine.mid(5) : QByteArray();
}

}  // namespace

bool OnCapabilityEngine() { return !requested().isEmpty(); }

void UseCapabilityEngine() {
    const QByteArray name = requested();
    if (name.isEmpty()) return;
    // The first value says how a new row is found, the second whether UPDATE can return it:
    // "no-insert-returning" gives ByRowId and true.
    Capabilities caps;
    if (name == "returning")
        caps = {Capabilities::NewRow::Returned, true};
    else if (name == "no-insert-returning")
        caps = {Capabilities::NewRow::ByRowId, true};
    else if (name == "no-update-returning")
        caps = {Capabilities::NewRow::Returned, false};
    else if (name == "bare")
        caps = {Capabilities::NewRow::ByLastInsertId, false};
    else
        throw std::invalid_argument("PROJEKAT_TEST_ENGINE names no capabilities: " + name.toStdString());
    // caps is captured by copy because the factory is called after this function has returned.
    db::engine::SetFileEngine([caps](const QString& path, int busyTimeoutMs) -> std::unique_ptr<db::engine::Session> {
        return std::make_unique<Session>(sqlite::Connect(path, busyTimeoutMs), caps);
    });
}

}  // namespace testing
