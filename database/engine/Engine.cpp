/*
 * Holds the engine-independent half of statements and sessions: each public call wraps a virtual
 * that an engine supplies. Step, Run, TakeRows and Reset pass work to those virtuals, report it to
 * the session's Trace and keep running_ true only while a run is under way. Session caches
 * prepared statements by their text; a Kept takes one when built and gives it back, reset, when
 * destroyed. Beside these stand schema look-ups, identifier quoting, the process-wide wait
 * observer and the user's texts for failures.
 */
#include "database/engine/Engine.h"

#include <QCoreApplication>

#include <algorithm>

namespace db::engine {

// --- schema

bool TableInfo::Covers(const std::vector<QString>& wanted) const {
    // Without this an empty list would pass both loops below untested and any non-partial index
    // would seem to cover it.
    if (wanted.empty()) return false;
    auto named = [&](const QString& column) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const QString& w) { return w.compare(column, Qt::CaseInsensitive) == 0; });
    };
    // Wanted {b, a} is covered by an index on (a, b, c), since its first two columns are both
    // wanted; (a, c, b) fails at c.
    for (const IndexInfo& index : indexes) {
        if (index.partial || index.columns.size() < wanted.size()) continue;
        // Every wanted column among the first ones, each once: the index then orders the
        // rows by exactly these values first.
        bool covers = true;
        // An expression in the index has an empty name and ends the match.
        for (std::size_t i = 0; covers && i < wanted.size(); ++i) covers = !index.columns[i].isEmpty() && named(index.columns[i]);
        // Being named is not enough: an index on (a, a) would pass for wanted {a, b} with b
        // missing, so the leading columns must also differ.
        for (std::size_t i = 0; covers && i < wanted.size(); ++i)
            for (std::size_t j = i + 1; covers && j < wanted.size(); ++j)
                covers = index.columns[i].compare(index.columns[j], Qt::CaseInsensitive) != 0;
        if (covers) return true;
    }
    return false;
}

std::vector<int> TableInfo::KeyColumns() const {
    std::vector<int> key;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[static_cast<std::size_t>(i)].primaryKey > 0) key.push_back(i);
    // Table order need not be key order: primaryKey values 2, 0, 1 collect positions {0, 2}, which
    // sort to {2, 0}.
    std::sort(key.begin(), key.end(), [this](int a, int b) {
        return columns[static_cast<std::size_t>(a)].primaryKey < columns[static_cast<std::size_t>(b)].primaryKey;
    });
    return key;
}

// --- dialect

QByteArray Dialect::Quote(const QString& identifier) const {
    QString quoted = identifier;
    // Embedded quotes are doubled before the outer pair is added, or that pair would be doubled
    // too: a"b gives "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + quoted + QLatin1Char('"')).toUtf8();
}

// --- statements

bool Statement::Step() {
    Trace* trace = session_.GetTrace();
    if (!running_) {
        running_ = true;
        // Told before the engine steps, so a run that fails at once is still counted.
        if (trace) trace->Executed(sql_);
    }
    bool row = false;
    try {
        row = step();
    } catch (...) {
        // The next Step then counts as a new run.
        running_ = false;
        throw;
    }
    if (!row) {
        running_ = false;
        return false;
    }
    if (trace) trace->RowRead(sql_);
    return true;
}

std::int64_t Statement::Run() {
    Trace* trace = session_.GetTrace();
    if (trace) trace->Executed(sql_);
    running_ = true;
    try {
        // Rows passed over here are not told to the Trace as read.
        while (step()) {
        }
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    return changes();
}

std::unique_ptr<Rows> Statement::TakeRows() {
    // On null nothing is traced: the caller goes on to Step, which reports the run itself.
    std::unique_ptr<Rows> rows = takeRows();
    // Counted as if stepped: the rows have left the engine.
    if (Trace* trace = session_.GetTrace(); rows && trace) {
        trace->Executed(sql_);
        for (int r = 0; r < rows->Count(); ++r) trace->RowRead(sql_);
    }
    return rows;
}

void Statement::Reset() {
    running_ = false;
    reset();
}

// The pointer stays good while the cache's vectors grow, because each statement is held by its own
// unique_ptr.
Kept::Kept(Session& session, std::string_view sql) : session_(session), st_(&session.take(sql)) {}

Kept::~Kept() { session_.give(*st_); }

// --- session

Session::~Session() = default;

std::unique_ptr<Statement> Session::Prepare(std::string_view sql) {
    std::unique_ptr<Statement> st = prepare(std::string(sql));
    // Reached only when prepare did not throw, so failed texts are not reported.
    if (trace_) trace_->Prepared(sql);
    return st;
}

Statement& Session::take(std::string_view sql) {
    const std::string key(sql);
    auto it = kept_.find(key);
    if (it != kept_.end())
        for (KeptStatement& k : it->second)
            if (!k.inUse) {
                k.inUse = true;
                return *k.st;
            }
    // The texts are few (one per table and set of fields); a bound keeps an odd use from
    // growing the cache without end. A statement in use is never dropped under its user.
    if (keptCount_ >= 256) {
        // Drops every idle statement, not just the oldest. The bound is soft: with all 256 in use
        // nothing is freed and the cache still grows.
        for (auto i = kept_.begin(); i != kept_.end();) {
            std::erase_if(i->second, [](const KeptStatement& k) { return !k.inUse; });
            i = i->second.empty() ? kept_.erase(i) : std::next(i);
        }
        keptCount_ = 0;
        for (const auto& [text, list] : kept_) keptCount_ += list.size();
        it = kept_.find(key);
    }
    // Prepared before the map is touched, so a text that fails leaves no entry and no count
    // behind.
    std::unique_ptr<Statement> st = Prepare(sql);
    if (it == kept_.end()) it = kept_.emplace(key, std::vector<KeptStatement>()).first;
    it->second.push_back(KeptStatement{std::move(st), true});
    ++keptCount_;
    return *it->second.back().st;
}

void Session::give(Statement& st) {
    st.Reset();
    auto it = kept_.find(st.Sql());
    if (it == kept_.end()) return;
    // Overlapping uses share one text, so the pointer tells which statement is returned.
    for (KeptStatement& k : it->second)
        if (k.st.get() == &st) k.inUse = false;
}

// --- messages

namespace {
WaitObserver gWaitObserver;
}

void SetWaitObserver(WaitObserver observer) { gWaitObserver = std::move(observer); }

// With no observer set the wait goes on; the test comes first because calling an empty
// std::function throws.
bool ObserveWait(int waitedMs) { return !gWaitObserver || gWaitObserver(waitedMs); }

// The literals are also the keys for translation, so rewording one detaches its translations.
// Texts without %1 leave the engine's text out.
QString MessageFor(ErrorKind kind, const QString& engineText) {
    switch (kind) {
    case ErrorKind::Busy:
        return QCoreApplication::translate("Engine", "Baza podataka je zauzeta: koristi je drugi program. Pokušajte ponovo.");
    case ErrorKind::ReadOnly:
        return QCoreApplication::translate("Engine", "Datoteka baze podataka je samo za čitanje, pa promene ne mogu da se sačuvaju.");
    case ErrorKind::DiskFull:
        return QCoreApplication::translate("Engine", "Disk je pun: promena nije sačuvana.");
    case ErrorKind::NotADatabase:
        return QCoreApplication::translate("Engine", "Datoteka nije baza podataka.");
    case ErrorKind::Damaged:
        return QCoreApplication::translate("Engine", "Datoteka baze podataka je oštećena (%1).").arg(engineText);
    case ErrorKind::CannotOpen:
        return QCoreApplication::translate("Engine", "Datoteka baze podataka ili njen dnevnik ne mogu da se otvore (%1).").arg(engineText);
    case ErrorKind::Io:
        return QCoreApplication::translate("Engine", "Datoteka baze podataka ne može da se čita ili upisuje (%1).").arg(engineText);
    case ErrorKind::AccessDenied:
        return QCoreApplication::translate("Engine", "Pristup datoteci baze podataka je odbijen (%1).").arg(engineText);
    case ErrorKind::NotConnected:
        return QCoreApplication::translate("Engine", "Veza sa bazom podataka nije otvorena.");
    default:
        // Constraint failures and SQL errors: the engine's own text names the table and
        // the column, which is the clearest thing to show.
        return engineText;
    }
}

}  // namespace db::engine
