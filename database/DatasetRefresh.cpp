// What other connections commit, brought into what a dataset shows (ChangeWatch tells
// it, while the program is idle). The rows concerned are read again by key, each batch
// by one statement: those of the keys another desk named (the server), or those shown
// (the file, which says only that something changed; a linked table then reads the rows
// of its master's record). A row read again replaces the one shown where it differs, a
// row no longer there goes, a row not shown comes where its key puts it. The current
// record held by an edit (here, or in a table linked to this one) keeps what it was read
// with and is marked instead; Cancel shows the other desk's values, the store's guard
// decides at Post.

#include "database/DatasetImpl.h"

#include "database/Connection.h"
#include "database/FieldValue.h"
#include "database/SqlText.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <unordered_map>

namespace db {

namespace {

// The visible rows are reached here through these alone.
using Shown = VisibleRows;
int shownAt(const Shown& rows, int pos) { return rows.At(pos); }
void setShown(Shown& rows, int pos, int row) { rows.Set(pos, row); }
void eraseShown(Shown& rows, int pos) { rows.Erase(pos); }
void insertShown(Shown& rows, int pos, int row) { rows.Insert(pos, row); }
// f(position, row) for every position read, in order: a large table's unread rows cost
// nothing here.
template <class F>
void forEachShown(const Shown& rows, F&& f) {
    rows.ForEachRead(std::forward<F>(f));
}
// The first and the last unread position; first past the end and last -1 when none.
void unreadBounds(const Shown& rows, int& first, int& last) {
    const std::vector<VisibleRows::Run> runs = rows.Runs();
    first = runs.empty() ? rows.Size() : runs.front().first;
    last = runs.empty() ? -1 : runs.back().end() - 1;
}
int positionOf(const Shown& rows, int row) {
    int at = -1;
    forEachShown(rows, [&](int pos, int r) {
        if (r == row && at < 0) at = pos;
    });
    return at;
}

}  // namespace

void DatasetImpl::follow() {
    if (!connection_) return;
    watched_ = connection_;
    connection_->Changes().Add(this);
}

void DatasetImpl::unfollow() {
    if (watched_) watched_->Changes().Remove(this);
    watched_ = nullptr;
    clearMark();
}

OtherChange DatasetImpl::ChangedElsewhere(int row) const {
    if (mark_ == OtherChange::None || row < 0 || row >= RecordCount()) return OtherChange::None;
    return shownAt(rows_, row) == markedRow_ ? mark_ : OtherChange::None;
}

bool DatasetImpl::HoldsPending() const {
    if (isPending()) return true;
    for (const DataSource* src : sources_)
        for (const DataLink* link : src->Links())
            if (const auto* detail = dynamic_cast<const DetailLink*>(link); detail && detail->DetailPending()) return true;
    return false;
}

// As the tables' triggers write a key: its columns' texts joined by a tab.
std::string DatasetImpl::keyText(int storeRow) const {
    std::string out;
    const auto add = [&out](const ValueRef& v) {
        if (v.type == ValueType::Int)
            out += std::to_string(v.i);
        else if (v.type == ValueType::Real)
            out += QByteArray::number(v.d, 'g', 17).toStdString();
        else
            out += v.s;
    };
    if (schema_.KeyedByRowId()) {
        ValueRef id;
        id.type = ValueType::Int;
        id.i = store_.RowId(storeRow);
        add(id);
        return out;
    }
    for (size_t i = 0; i < schema_.KeyColumns().size(); ++i) {
        if (i > 0) out += '\t';
        add(store_.RefAt(storeRow, schema_.KeyColumns()[i]));
    }
    return out;
}

namespace {

// A key's text as the values to bind, by its columns' kinds; nullopt when it does not fit.
std::optional<std::vector<OwnedValue>> keyValues(const std::string& text, const TableSchema& schema) {
    std::vector<OwnedValue> out;
    size_t at = 0;
    for (size_t i = 0; i < schema.KeyColumns().size(); ++i) {
        const size_t tab = text.find('\t', at);
        const bool last = i + 1 == schema.KeyColumns().size();
        if (last != (tab == std::string::npos)) return std::nullopt;
        const std::string part = text.substr(at, last ? std::string::npos : tab - at);
        at = tab + 1;
        OwnedValue v;
        if (schema.Column(schema.KeyColumns()[i]).kind == FieldKind::Integer) {
            v.type = ValueType::Int;
            if (std::from_chars(part.data(), part.data() + part.size(), v.i).ec != std::errc()) return std::nullopt;
        } else {
            v.type = ValueType::Text;
            v.bytes = part;
        }
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace

std::vector<int> DatasetImpl::readByKeys(const std::vector<std::vector<OwnedValue>>& keys) {
    std::vector<int> out;
    if (keys.empty()) return out;
    engine::Session& session = connection_->Handle();
    const engine::Dialect& dialect = session.SqlDialect();
    const bool byRowId = schema_.KeyedByRowId();
    const std::vector<int>& keyColumns = schema_.KeyColumns();
    const size_t width = byRowId ? 1 : keyColumns.size();
    // An integer key the engine takes as one list: one statement for any number of keys.
    const QByteArray column = byRowId ? dialect.RowIdColumn() : schema_.Column(keyColumns[0]).quoted;
    const bool integers = width == 1 && (byRowId || schema_.Column(keyColumns[0]).kind == FieldKind::Integer) &&
                          !dialect.InIntegers(column, 1).isEmpty();
    if (integers) {
        SqlText sql(dialect);
        sql << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE ";
        sql << dialect.InIntegers(column, 1);
        std::string list = "{";
        for (const std::vector<OwnedValue>& k : keys) {
            if (k.front().type != ValueType::Int) continue;
            if (list.size() > 1) list += ',';
            list += std::to_string(k.front().i);
        }
        list += '}';
        engine::Kept st(session, sql.Text());
        ValueRef v;
        v.type = ValueType::Text;
        v.s = list;
        st->Bind(1, v);
        while (st->Step()) out.push_back(store_.Append(*st));
        return out;
    }
    for (size_t at = 0; at < keys.size();) {
        // A few sizes of statement, each kept: a short batch is filled up with its last key.
        const size_t left = keys.size() - at;
        const size_t n = left <= 1 ? 1 : left <= 16 ? 16 : 128;
        const size_t take = std::min(n, left);
        SqlText sql(dialect);
        sql << "SELECT " << schema_.SelectList() << " FROM " << schema_.QuotedTable() << " WHERE ";
        if (width == 1) {
            sql << column << " IN (";
            for (size_t i = 0; i < n; ++i) sql << (i > 0 ? ", " : "") << sql.Param();
            sql << ")";
        } else {
            for (size_t i = 0; i < n; ++i) {
                sql << (i > 0 ? " OR (" : "(");
                for (size_t c = 0; c < width; ++c)
                    sql << (c > 0 ? " AND " : "") << schema_.Column(keyColumns[c]).quoted << " = " << sql.Param();
                sql << ")";
            }
        }
        engine::Kept st(session, sql.Text());
        int p = 1;
        for (size_t i = 0; i < n; ++i)
            for (const OwnedValue& v : keys[at + std::min(i, take - 1)]) st->Bind(p++, v.ref());
        while (st->Step()) out.push_back(store_.Append(*st));
        at += take;
    }
    return out;
}

bool DatasetImpl::sameRow(int a, int b) const {
    for (int c = 0; c < schema_.ColumnCount(); ++c) {
        const ValueRef x = store_.RefAt(a, c), y = store_.RefAt(b, c);
        if (x.type != y.type || CompareValues(x, y) != 0) return false;
    }
    return true;
}

// The order rows are shown in: an unlinked table's index fields, then the engine's row
// id where it is read, else the key.
bool DatasetImpl::beforeInOrder(int a, int b, const std::vector<int>& indexColumns) const {
    for (int c : indexColumns)
        if (const int cmp = CompareValues(store_.RefAt(a, c), store_.RefAt(b, c)); cmp != 0) return cmp < 0;
    if (schema_.ReadsRowIds()) return store_.RowId(a) < store_.RowId(b);
    for (int c : schema_.KeyColumns())
        if (const int cmp = CompareValues(store_.RefAt(a, c), store_.RefAt(b, c)); cmp != 0) return cmp < 0;
    return false;
}

// Where a row stored elsewhere goes among the visible rows; -1 when it belongs to a run
// of a paged table not read yet, which shows it when it is read.
int DatasetImpl::placeOf(int storeRow) const {
    const int count = RecordCount();
    int at = -1;
    if (!paged_) {
        const std::vector<int> order = masterLink_ ? std::vector<int>() : indexColumns();
        forEachShown(rows_, [&](int pos, int r) {
            if (at < 0 && r >= 0 && beforeInOrder(storeRow, r, order)) at = pos;
        });
        return at < 0 ? count : at;
    }
    // Before the first row read in key order with a greater key, when the place before it
    // is read; after the last one when nothing unread follows it.
    const std::int64_t key = pages_.KeyOf(storeRow);
    int lastBound = -1;
    bool found = false;
    forEachShown(rows_, [&](int pos, int r) {
        if (found || r < 0 || storedHere_.count(pages_.KeyOf(r))) return;
        if (pages_.KeyOf(r) > key) {
            found = true;
            at = pos == 0 || shownAt(rows_, pos - 1) != kUnread ? pos : -1;
            return;
        }
        lastBound = pos;
    });
    if (found) return at;
    int firstUnread = 0, lastUnread = 0;
    unreadBounds(rows_, firstUnread, lastUnread);
    return lastUnread > lastBound ? -1 : lastBound + 1;
}

void DatasetImpl::mergeFresh(const std::vector<int>& read, const std::unordered_set<std::string>& covered) {
    // A row read twice (by two reads that meet) is taken once.
    std::unordered_map<std::string, int> byKey;
    std::vector<int> unique;
    for (int f : read) {
        if (byKey.emplace(keyText(f), f).second)
            unique.push_back(f);
        else
            store_.Kill(f);
    }
    const std::vector<int>& fresh = unique;
    const std::optional<LinkValue> value = masterLink_ ? masterLink_->MasterValue() : std::nullopt;
    // A linked table shows the rows of its master's record only.
    const auto belongs = [&](int row) {
        if (!masterLink_) return true;
        if (!value) return false;
        for (size_t i = 0; i < masterLink_->Columns().size(); ++i)
            if (!KeyEqual(store_.RefAt(row, masterLink_->Columns()[i]), (*value)[i].ref())) return false;
        return true;
    };
    const bool holding = HoldsPending();
    std::unordered_set<int> used, shown;
    std::vector<int> changed, changedAt, gone;
    bool marked = false;
    std::vector<std::pair<int, int>> shownRows;
    forEachShown(rows_, [&](int pos, int r) {
        if (r >= 0) shownRows.emplace_back(pos, r);
    });
    for (const auto& [pos, r] : shownRows) {
        shown.insert(r);
        const std::string key = keyText(r);
        if (!covered.count(key)) continue;
        const auto it = byKey.find(key);
        const int f = it == byKey.end() ? -1 : it->second;
        if (f >= 0) used.insert(f);
        const bool stays = f >= 0 && belongs(f);
        if (pos == current_ && holding) {
            if (stays && sameRow(r, f)) {
                store_.Kill(f);
                continue;
            }
            // What the other desk stored is kept aside, listed nowhere, until the edit ends.
            if (freshRow_ >= 0 && freshRow_ != f) store_.Kill(freshRow_);
            mark_ = stays ? OtherChange::Changed : OtherChange::Deleted;
            markedRow_ = r;
            freshRow_ = stays ? f : -1;
            marked = true;
            continue;
        }
        if (stays && sameRow(r, f)) {
            store_.Kill(f);
            continue;
        }
        store_.Kill(r);
        if (stays) {
            setShown(rows_, pos, f);
            changed.push_back(f);
            changedAt.push_back(pos);
        } else {
            gone.push_back(pos);
        }
    }
    // A linked table's copies of those rows kept for other master records go too: the
    // fresh ones are listed under their values instead.
    if (masterLink_) {
        std::unordered_set<int> freshRows(fresh.begin(), fresh.end());
        for (int r = 0; r < store_.Count(); ++r)
            if (!store_.Dead(r) && !freshRows.count(r) && !shown.count(r) && covered.count(keyText(r))) store_.Kill(r);
        for (int f : fresh)
            if (!store_.Dead(f) && f != freshRow_) masterLink_->Index().Stored(f, store_, std::nullopt);
    }
    rowsChanged();
    std::exception_ptr failed;
    const auto tell = [&](auto&& f) {
        try {
            tellAll(f);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    bool moved = false;
    const int countBefore = RecordCount();
    std::sort(gone.rbegin(), gone.rend());
    for (int pos : gone) {
        eraseShown(rows_, pos);
        if (pos < current_) {
            --current_;
        } else if (pos == current_) {
            moved = true;
            current_ = RecordCount() == 0 ? -1 : std::min(pos, RecordCount() - 1);
        }
        rowsChanged();
        tell([pos](DataLink* l) { l->RowsRemoved(pos, 1); });
    }
    // Rows not shown that belong here come where their key puts them.
    for (int f : fresh) {
        if (used.count(f) || store_.Dead(f) || !belongs(f)) continue;
        const int at = placeOf(f);
        if (at < 0) {
            store_.Kill(f);
            continue;
        }
        insertShown(rows_, at, f);
        if (current_ >= at) ++current_;
        if (current_ < 0) {
            current_ = 0;
            moved = true;
        }
        rowsChanged();
        tell([at](DataLink* l) { l->RowsInserted(at, 1); });
    }
    if (!changed.empty()) {
        // Where they are now, when rows came or went.
        std::vector<int> at = changedAt;
        if (RecordCount() != countBefore || !gone.empty()) {
            const std::unordered_set<int> changedRows(changed.begin(), changed.end());
            at.clear();
            forEachShown(rows_, [&](int pos, int r) {
                if (changedRows.count(r)) at.push_back(pos);
            });
        }
        for (int pos : at)
            if (pos == current_ && !moved)
                tell([](DataLink* l) { l->RecordChanged(nullptr); });
            else
                tell([pos](DataLink* l) { l->RowsChanged(pos, 1); });
    }
    if (moved) {
        try {
            readCurrent(true);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
        tell([](DataLink* l) { l->RecordMoved(); });
    }
    if (marked && current_ >= 0) tell([p = current_](DataLink* l) { l->RowsChanged(p, 1); });
    if (failed) std::rethrow_exception(failed);
}

void DatasetImpl::settleMark() {
    const int pos = markedRow_ >= 0 ? positionOf(rows_, markedRow_) : -1;
    const OtherChange mark = mark_;
    const int fresh = freshRow_;
    clearMark();
    if (mark == OtherChange::None || pos < 0) return;
    store_.Kill(shownAt(rows_, pos));
    if (mark == OtherChange::Changed && fresh >= 0) {
        setShown(rows_, pos, fresh);
        if (masterLink_) masterLink_->Index().Stored(fresh, store_, std::nullopt);
        rowsChanged();
        if (pos == current_) tellAll([](DataLink* l) { l->RecordChanged(nullptr); });
        tellAll([pos](DataLink* l) { l->RowsChanged(pos, 1); });
        return;
    }
    eraseShown(rows_, pos);
    const bool wasCurrent = pos == current_;
    if (pos < current_ || (wasCurrent && pos >= RecordCount())) --current_;
    if (RecordCount() == 0) current_ = -1;
    rowsChanged();
    tellAll([pos](DataLink* l) { l->RowsRemoved(pos, 1); });
    if (!wasCurrent) return;
    readCurrent(true);
    tellAll([](DataLink* l) { l->RecordMoved(); });
}

// A paged table's rows shown, each run of rows read in key order read again by its keys'
// range (so that rows stored between them come too), open at an end of the table with
// nothing unread beyond it; rows shown out of the key order (stored here as new) are
// wanted by key.
void DatasetImpl::pagedRuns(std::vector<std::vector<OwnedValue>>& wanted, std::unordered_set<std::string>& covered,
                            std::vector<int>& fresh, std::optional<std::int64_t>& tailFrom) {
    engine::Session& session = connection_->Handle();
    int firstUnread = 0, lastUnread = 0;
    unreadBounds(rows_, firstUnread, lastUnread);
    // The runs of rows read in key order: consecutive positions of such rows.
    std::vector<std::vector<std::pair<int, int>>> runs;
    int previous = -2;
    forEachShown(rows_, [&](int pos, int r) {
        if (r < 0) return;
        if (storedHere_.count(pages_.KeyOf(r))) {
            if (covered.insert(keyText(r)).second) wanted.push_back(writer_.RowKey(r));
            return;
        }
        if (pos != previous + 1 || runs.empty()) runs.emplace_back();
        runs.back().emplace_back(pos, r);
        previous = pos;
    });
    for (const std::vector<std::pair<int, int>>& run : runs) {
        const int first = run.front().first, last = run.back().first;
        PageReader::Range range;
        range.fromLo = true;
        if (firstUnread < first) range.lo = pages_.KeyOf(run.front().second);
        if (lastUnread > last) range.hi = pages_.KeyOf(run.back().second) + 1;
        range.limit = 2 * static_cast<int>(run.size()) + std::max(pageSize_, 1);
        const PageReader::Page page = pages_.Read(session, range, storedHere_);
        // Rows past the last one read, when the limit cut it short, are not known now.
        const bool cut = page.stepped >= range.limit;
        const std::int64_t top = cut && !page.rows.empty() ? pages_.KeyOf(page.rows.back()) : 0;
        for (const auto& [pos, r] : run)
            if (!cut || pages_.KeyOf(r) <= top) covered.insert(keyText(r));
        for (int f : page.rows) {
            covered.insert(keyText(f));
            fresh.push_back(f);
        }
        // More stored after the end than a page: the rest waits in a run of its own,
        // after the rows read now.
        if (cut && !range.hi) tailFrom = top;
    }
    // Nothing read in order yet and nothing unread: the table was empty when counted.
    if (runs.empty() && lastUnread < 0) {
        PageReader::Range range;
        range.limit = std::max(pageSize_, 1);
        const PageReader::Page page = pages_.Read(session, range, storedHere_);
        for (int f : page.rows) {
            covered.insert(keyText(f));
            fresh.push_back(f);
        }
    }
}

void DatasetImpl::Settle() {
    if (state_ != DataSetState::Inactive && mark_ != OtherChange::None && !HoldsPending()) settleMark();
}

void DatasetImpl::OthersChanged(const std::vector<std::string>* keys) {
    if (state_ == DataSetState::Inactive) return;
    if (mark_ != OtherChange::None && !HoldsPending()) settleMark();
    // A table whose rows cannot be found again by key is shown as it was read.
    if (!schema_.KeyedByRowId() && schema_.KeyColumns().empty()) return;
    std::vector<std::vector<OwnedValue>> wanted;
    std::unordered_set<std::string> covered;
    std::vector<int> fresh;
    const auto want = [&](const std::string& key, std::vector<OwnedValue> values) {
        if (covered.insert(key).second) wanted.push_back(std::move(values));
    };
    if (keys) {
        // The keys the server names are primary keys.
        if (schema_.KeyedByRowId()) return;
        // On a paged table a key inside a run not read yet is left for that run: its row
        // is read, as it is then, when the run is.
        const std::vector<VisibleRows::Run> runs = paged_ ? rows_.Runs() : std::vector<VisibleRows::Run>();
        const auto unread = [&](const std::vector<OwnedValue>& v) {
            if (v.size() != 1 || v.front().type != ValueType::Int || storedHere_.count(v.front().i)) return false;
            const std::int64_t key = v.front().i;
            return std::any_of(runs.begin(), runs.end(), [key](const VisibleRows::Run& run) {
                return (!run.lo || *run.lo < key) && (!run.hi || key < *run.hi);
            });
        };
        for (const std::string& k : *keys)
            if (std::optional<std::vector<OwnedValue>> v = keyValues(k, schema_); v && !unread(*v)) want(k, std::move(*v));
        fresh = readByKeys(wanted);
    } else if (masterLink_) {
        // The rows of the master's record, read again; those of other records are read
        // again when next shown.
        const std::optional<LinkValue> value = masterLink_->MasterValue();
        if (!value || !masterLink_->IsSelected(value)) return;
        forEachShown(rows_, [&](int, int r) {
            if (r >= 0) covered.insert(keyText(r));
        });
        fresh = reader_.ReadRowsOf(connection_->Handle(), *value);
        for (int f : fresh) covered.insert(keyText(f));
        LinkIndex& index = masterLink_->Index();
        if (!index.OnDemand()) {
            mergeFresh(fresh, covered);
            return;
        }
        index.ForgetRead();
        std::exception_ptr failed;
        try {
            mergeFresh(fresh, covered);
        } catch (...) {
            failed = std::current_exception();
        }
        std::vector<int> listed;
        forEachShown(rows_, [&](int, int r) {
            if (r >= 0) listed.push_back(r);
        });
        index.AddRead(*value, std::move(listed));
        if (failed) std::rethrow_exception(failed);
        return;
    } else if (paged_) {
        std::optional<std::int64_t> tailFrom;
        pagedRuns(wanted, covered, fresh, tailFrom);
        const std::vector<int> loose = readByKeys(wanted);
        fresh.insert(fresh.end(), loose.begin(), loose.end());
        mergeFresh(fresh, covered);
        if (tailFrom) {
            rows_.AppendRun(1, tailFrom, std::nullopt);
            rowsChanged();
            tellAll([at = RecordCount() - 1](DataLink* l) { l->RowsInserted(at, 1); });
        }
        return;
    } else {
        // The rows shown, read again by key.
        forEachShown(rows_, [&](int, int r) {
            if (r >= 0) want(keyText(r), writer_.RowKey(r));
        });
        fresh = readByKeys(wanted);
    }
    mergeFresh(fresh, covered);
}

}  // namespace db
