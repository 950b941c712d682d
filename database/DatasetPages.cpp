// A paged table (TableDataset::SetPageSize): at open the engine counts the rows and
// every visible row stands unread (kUnread) until its page is read, by one query on the
// key after the nearest row read before it, before the nearest one after it, or a
// number of rows into the run of unread rows for a jump into its middle. The rows read
// keep the key order, so a run of unread rows lies between two keys and a page read
// there can never show a row twice. Rows another program stored or deleted since the
// count make a run longer or shorter than it was counted: the rows come or go as their
// run is read, and the links hear of it as of any rows inserted or removed.

#include "database/DatasetImpl.h"

#include "database/Connection.h"

#include <algorithm>

namespace db {

void DatasetImpl::openPages(engine::Session& session) {
    const std::int64_t count = pages_.Count(session, std::nullopt, std::nullopt);
    if (count > std::numeric_limits<int>::max() / 2) throw Error(QStringLiteral("Table '%1' has too many rows").arg(tableName_));
    rows_.assign(static_cast<size_t>(count), kUnread);
}

// A row read whose key orders it among the others: not one stored here as new.
bool DatasetImpl::isBound(int visible) const {
    const int row = rows_[static_cast<size_t>(visible)];
    return row >= 0 && storedHere_.count(pages_.KeyOf(row)) == 0;
}

namespace {

// The end of the unread places from `from` on, in the direction of step: a run of a large
// table is most of its places, so they are looked at a block at a time.
int runEnd(const std::vector<int>& rows, int from, int step) {
    constexpr int kBlock = 16;
    const int count = static_cast<int>(rows.size());
    int at = from;
    const auto unreadBlock = [&](int first) {
        int any = 0;
        for (int i = 0; i < kBlock; ++i) any |= rows[static_cast<size_t>(first + i)] != DatasetImpl::kUnread;
        return any == 0;
    };
    if (step > 0)
        while (at + kBlock <= count && unreadBlock(at)) at += kBlock;
    else
        while (at - kBlock >= 0 && unreadBlock(at - kBlock)) at -= kBlock;
    if (step > 0)
        while (at < count && rows[static_cast<size_t>(at)] == DatasetImpl::kUnread) ++at;
    else
        while (at > 0 && rows[static_cast<size_t>(at - 1)] == DatasetImpl::kUnread) --at;
    return at;
}

}  // namespace

DatasetImpl::Gap DatasetImpl::gapAt(int pos) const {
    Gap g;
    g.first = runEnd(rows_, pos, -1);
    g.end = runEnd(rows_, pos + 1, 1);
    const int count = RecordCount();
    for (int i = g.first - 1; i >= 0; --i)
        if (isBound(i)) {
            g.lo = pages_.KeyOf(rows_[static_cast<size_t>(i)]);
            break;
        }
    for (int i = g.end; i < count; ++i)
        if (isBound(i)) {
            g.hi = pages_.KeyOf(rows_[static_cast<size_t>(i)]);
            break;
        }
    return g;
}

int DatasetImpl::readGap(int pos, bool tell) {
    const Gap g = gapAt(pos);
    const int length = g.end - g.first, n = pageSize_;
    enum class Way { Forward, Backward, Middle };
    const Way way = pos - g.first < n ? Way::Forward : g.end - 1 - pos < n ? Way::Backward : Way::Middle;
    PageReader::Range range;
    range.lo = g.lo;
    range.hi = g.hi;
    if (way == Way::Middle) {
        range.offset = pos - g.first - n / 2;
        range.limit = n;
    } else {
        // A short run is read with one row more: that row tells it has grown.
        range.limit = length <= n ? length + 1 : n;
        range.descending = way == Way::Backward;
    }
    const PageReader::Page page = pages_.Read(connection_->Handle(), range, storedHere_);
    const std::vector<int>& got = page.rows;
    const int read = static_cast<int>(got.size());
    // Fewer rows than asked for: the run holds no more than were read.
    const bool whole = page.stepped < range.limit;
    rowsChanged();
    if (way == Way::Forward) {
        const int take = std::min(read, length);
        for (int i = 0; i < take; ++i) rows_[static_cast<size_t>(g.first + i)] = got[static_cast<size_t>(i)];
        if (whole) {
            removeUnread(g.first + take, length - take, pos, tell);
        } else if (length <= n) {
            std::vector<int> more;
            if (read > length) more.push_back(got[static_cast<size_t>(length)]);
            more.push_back(kUnread);
            insertRows(g.end, more, pos, tell);
        }
    } else if (way == Way::Backward) {
        const int take = std::min(read, length);
        for (int i = 0; i < take; ++i) rows_[static_cast<size_t>(g.end - 1 - i)] = got[static_cast<size_t>(i)];
        if (whole) {
            removeUnread(g.first, length - take, pos, tell);
        } else if (length <= n) {
            std::vector<int> more{kUnread};
            if (read > length) more.push_back(got[static_cast<size_t>(length)]);
            insertRows(g.first, more, pos, tell);
        }
    } else {
        const int start = g.first + range.offset;
        const int take = std::min(read, g.end - start);
        for (int i = 0; i < take; ++i) rows_[static_cast<size_t>(start + i)] = got[static_cast<size_t>(i)];
        if (whole) removeUnread(start + take, g.end - start - take, pos, tell);
    }
    return pos;
}

int DatasetImpl::readAt(int pos, bool tell) {
    // Each read fills rows of the run or shortens it, so this ends; the bound only keeps
    // a table that changes under every read from holding the user up.
    for (int tries = 0; tries < 16; ++tries) {
        if (rows_.empty()) return -1;
        pos = std::clamp(pos, 0, RecordCount() - 1);
        if (rows_[static_cast<size_t>(pos)] != kUnread) return pos;
        pos = readGap(pos, tell);
    }
    return rows_.empty() ? -1 : std::clamp(pos, 0, RecordCount() - 1);
}

void DatasetImpl::readCurrent(bool tell) {
    if (!paged_ || current_ < 0 || rows_[static_cast<size_t>(current_)] != kUnread) return;
    current_ = readAt(current_, tell);
}

void DatasetImpl::checkCurrentRead() {
    if (!paged_ || current_ < 0 || rows_[static_cast<size_t>(current_)] != kUnread) return;
    readCurrent(true);
    if (current_ >= 0 && rows_[static_cast<size_t>(current_)] == kUnread)
        throw Error(QStringLiteral("The rows of table '%1' changed while they were read").arg(tableName_));
}

void DatasetImpl::ReadRows(int first, int last) {
    checkActive();
    if (!paged_) return;
    for (int pos = std::max(first, 0); pos <= last && pos < RecordCount(); ++pos)
        if (rows_[static_cast<size_t>(pos)] == kUnread) readAt(pos, true);
}

int DatasetImpl::locateKey(std::int64_t key, bool tell) {
    for (int pos = 0; pos < RecordCount(); ++pos)
        if (rows_[static_cast<size_t>(pos)] >= 0 && pages_.KeyOf(rows_[static_cast<size_t>(pos)]) == key) return pos;
    for (int pos = 0; pos < RecordCount();) {
        if (rows_[static_cast<size_t>(pos)] != kUnread) {
            ++pos;
            continue;
        }
        const Gap g = gapAt(pos);
        if ((g.lo && key <= *g.lo) || (g.hi && key >= *g.hi)) {
            pos = g.end;
            continue;
        }
        // The rows before the key in its run are counted, and its page read from it
        // there; rows stored or deleted elsewhere since show as their run is read.
        engine::Session& session = connection_->Handle();
        const std::int64_t before = pages_.Count(session, g.lo, key);
        const int start = g.first + static_cast<int>(std::min<std::int64_t>(before, g.end - g.first - 1));
        PageReader::Range range;
        range.lo = key;
        range.fromLo = true;
        range.hi = g.hi;
        range.limit = pageSize_;
        const PageReader::Page page = pages_.Read(session, range, storedHere_);
        const int take = std::min(static_cast<int>(page.rows.size()), g.end - start);
        for (int i = 0; i < take; ++i) rows_[static_cast<size_t>(start + i)] = page.rows[static_cast<size_t>(i)];
        rowsChanged();
        int at = start;
        if (page.stepped < range.limit) removeUnread(start + take, g.end - start - take, at, tell);
        return take > 0 && pages_.KeyOf(rows_[static_cast<size_t>(at)]) == key ? at : -1;
    }
    return -1;
}

int DatasetImpl::findUnread(int field, const ValueRef& value) {
    // The keys of the rows read, to pass over them: the values they show are looked at
    // by findRead (the current record's pending ones among them).
    std::vector<std::int64_t> read;
    for (int row : rows_)
        if (row >= 0) read.push_back(pages_.KeyOf(row));
    std::sort(read.begin(), read.end());
    engine::Session& session = connection_->Handle();
    std::optional<std::int64_t> after;
    constexpr int kBatch = 64;
    for (;;) {
        const std::vector<std::int64_t> keys = pages_.KeysWhere(session, field, value, after, kBatch);
        for (std::int64_t key : keys)
            if (!std::binary_search(read.begin(), read.end(), key) && storedHere_.count(key) == 0) return locateKey(key, true);
        if (static_cast<int>(keys.size()) < kBatch) return -1;
        after = keys.back();
    }
}

}  // namespace db
