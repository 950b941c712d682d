// A paged table (TableDataset::SetPageSize). At open the first page is read and, when
// there are more rows, the engine gives the greatest key (a look-up on the key's index,
// not a count); the rows after the page are one run of unread rows, as many as the keys
// up to it hold at the first page's density. A run lies between the keys of the rows
// read on either side, so a page read there can never show a row twice, and it is read
// by one query on the key after its low key, before its high one, or, for a jump into
// its middle, from a key interpolated between the two, placed where the jump landed. A run holds at most as many rows as
// there are keys between its ends, so one counted too long shrinks to that as it is
// read; where a read finds more or fewer rows than counted (keys sparser than guessed,
// another program's deletes and inserts), the places go or come and the links hear
// RowsRemoved / RowsInserted. RecordCount is so an estimate until every run is read.

#include "database/DatasetImpl.h"

#include "database/Connection.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace db {

namespace {

// Runs beyond this are counted as this: the scroll bar cannot tell, and positions stay
// well inside an int.
constexpr double kMostRows = std::numeric_limits<int>::max() / 4;

int clampCount(double rows) { return static_cast<int>(std::clamp(std::floor(rows), 0.0, kMostRows)); }

}  // namespace

void DatasetImpl::openPages(engine::Session& session) {
    rows_.Clear();
    PageReader::Range range;
    range.limit = firstPage_ > 0 ? firstPage_ : pageSize_;
    PageReader::Page page = pages_.Read(session, range, storedHere_);
    // Fewer rows than a page: that is the table.
    if (page.stepped < range.limit) {
        rows_.Assign(std::move(page.rows));
        return;
    }
    keyMin_ = page.firstKey;
    keyMax_ = pages_.MaxKey(session).value_or(page.lastKey);
    const std::int64_t last = page.lastKey;
    const int read = static_cast<int>(page.rows.size());
    rows_.Assign(std::move(page.rows));
    if (last >= keyMax_) return;
    // The first page tells how densely the keys lie: the rest of the range is counted at
    // that density (keys given one by one: all of it), which the reads then correct.
    const double density = read < 2 ? 1.0 : static_cast<double>(read - 1) / (static_cast<double>(last) - static_cast<double>(keyMin_));
    rows_.AppendRun(std::max(1, clampCount(span(last, std::nullopt) * std::min(density, 1.0))), last, std::nullopt);
}

int DatasetImpl::rest(int counted, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) {
    int keys = span(lo, hi);
    if (keys == 0 && lo && !hi) {
        // Read up to the greatest key seen so far: the engine tells whether another program
        // has stored rows past it since, so that the last row read is known to be the last.
        keyMax_ = std::max(keyMax_, pages_.MaxKey(connection_->Handle()).value_or(keyMax_));
        keys = span(lo, hi);
    }
    // No key left between the ends: nothing can be there.
    if (keys == 0) return 0;
    return std::max(1, std::min(counted, keys));
}

int DatasetImpl::span(std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) const {
    const double from = lo ? static_cast<double>(*lo) : static_cast<double>(keyMin_) - 1;
    const double to = hi ? static_cast<double>(*hi) : static_cast<double>(keyMax_) + 1;
    return clampCount(to - from - 1);
}

void DatasetImpl::replaceRun(const Run& run, std::vector<Part> parts, bool atStart, int& pos, bool tell) {
    int now = 0;
    for (const Part& p : parts) now += p.size();
    rows_.ReplaceRun(run.first, std::move(parts));
    rowsChanged();
    if (now < run.count) {
        const int gone = run.count - now, first = atStart ? run.first : run.first + now;
        const auto shift = [&](int& p) {
            if (p >= first + gone)
                p -= gone;
            else if (p >= first)
                p = std::min(first, RecordCount() - 1);
        };
        shift(current_);
        shift(pos);
        if (tell) tellPlaces(first, -gone);
    } else if (now > run.count) {
        // Told inside the run (after pos, which keeps its row): at its end they would be
        // taken for rows before those that follow it, which a grid keeps in place.
        const int more = now - run.count;
        const int at = atStart ? run.first : std::clamp(std::max(pos + 1, run.end() - 1), run.first, run.end());
        if (current_ >= at) current_ += more;
        if (pos >= at) pos += more;
        if (tell) tellPlaces(at, more);
    }
}

int DatasetImpl::readForward(const Run& run, int pos, int limit, bool tell) {
    PageReader::Range range;
    range.lo = run.lo;
    range.hi = run.hi;
    // A short run (as counted, or as its keys allow) is read with one row more: that row
    // tells it has grown, and its absence that the run is read to its end.
    const int counted = std::min(run.count, span(run.lo, run.hi));
    range.limit = counted <= limit ? counted + 1 : limit;
    PageReader::Page page = pages_.Read(connection_->Handle(), range, storedHere_);
    const int read = static_cast<int>(page.rows.size());
    std::vector<Part> parts{Part::Read(std::move(page.rows))};
    // Fewer rows than asked for: the run holds no more than were read.
    if (page.stepped == range.limit) parts.push_back(Part::Unread(rest(run.count - read, page.lastKey, run.hi), page.lastKey, run.hi));
    replaceRun(run, std::move(parts), false, pos, tell);
    return pos;
}

int DatasetImpl::readBackward(const Run& run, int pos, bool tell) {
    PageReader::Range range;
    range.lo = run.lo;
    range.hi = run.hi;
    range.descending = true;
    const int counted = std::min(run.count, span(run.lo, run.hi));
    range.limit = counted <= pageSize_ ? counted + 1 : pageSize_;
    PageReader::Page page = pages_.Read(connection_->Handle(), range, storedHere_);
    std::reverse(page.rows.begin(), page.rows.end());
    const int read = static_cast<int>(page.rows.size());
    std::vector<Part> parts;
    if (page.stepped == range.limit) parts.push_back(Part::Unread(rest(run.count - read, run.lo, page.lastKey), run.lo, page.lastKey));
    parts.push_back(Part::Read(std::move(page.rows)));
    replaceRun(run, std::move(parts), true, pos, tell);
    return pos;
}

int DatasetImpl::readFrom(const Run& run, int pos, std::int64_t key, bool tell) {
    PageReader::Range range;
    range.lo = key;
    range.fromLo = true;
    range.hi = run.hi;
    range.limit = pageSize_;
    PageReader::Page page = pages_.Read(connection_->Handle(), range, storedHere_);
    const int read = static_cast<int>(page.rows.size());
    const int left = pos - run.first;
    // The rows before the key keep their places for now; those after it are what was
    // read and, unless the read reached the run's end, a run after them.
    const std::optional<std::int64_t> leftHi = page.stepped > 0 ? std::optional(page.firstKey) : run.hi;
    std::vector<Part> parts{Part::Unread(left, run.lo, leftHi), Part::Read(std::move(page.rows))};
    if (page.stepped == range.limit)
        parts.push_back(Part::Unread(rest(run.end() - pos - read, page.lastKey, run.hi), page.lastKey, run.hi));
    replaceRun(run, std::move(parts), false, pos, tell);
    // A guess that landed too far on: the run before holds no more rows than it has keys
    // below the one read from.
    if (const int fits = std::min(left, span(run.lo, key)); fits < left)
        replaceRun(Run{run.first, left, run.lo, leftHi}, {Part::Unread(fits, run.lo, leftHi)}, false, pos, tell);
    return pos;
}

int DatasetImpl::readGap(int pos, bool tell, bool back) {
    const Run run = rows_.RunAt(pos);
    // A move back reads from the run's end, so that it lands on the row just before the
    // one it came from, whatever the run holds.
    const int fromFirst = pos - run.first, fromEnd = run.end() - 1 - pos;
    if (back && fromEnd < pageSize_) return readBackward(run, pos, tell);
    if (fromFirst < pageSize_) return readForward(run, pos, pageSize_, tell);
    if (fromEnd < pageSize_) return readBackward(run, pos, tell);
    // Into the middle of a long run (the scroll bar dragged): the key as far between the
    // run's ends as the position is between its first and last place.
    const double from = run.lo ? static_cast<double>(*run.lo) : static_cast<double>(keyMin_) - 1;
    const double to = run.hi ? static_cast<double>(*run.hi) : static_cast<double>(keyMax_) + 1;
    const double guess = from + 1 + std::floor(static_cast<double>(pos - run.first) * (to - from - 1) / run.count);
    const double key = std::clamp(guess, from + 1, std::max(from + 1, to - 1));
    return readFrom(run, pos, static_cast<std::int64_t>(key), tell);
}

int DatasetImpl::readAt(int pos, bool tell, bool back) {
    // Each read fills places of the run or shortens it, so this ends; the bound only
    // keeps a table that changes under every read from holding the user up.
    for (int tries = 0; tries < 16; ++tries) {
        if (rows_.Empty()) return -1;
        pos = std::clamp(pos, 0, RecordCount() - 1);
        if (!rows_.Unread(pos)) return pos;
        pos = readGap(pos, tell, back);
    }
    return rows_.Empty() ? -1 : std::clamp(pos, 0, RecordCount() - 1);
}

void DatasetImpl::readCurrent(bool tell) {
    if (!paged_ || current_ < 0 || !rows_.Unread(current_)) return;
    current_ = readAt(current_, tell);
}

void DatasetImpl::checkCurrentRead() {
    if (!paged_ || current_ < 0 || !rows_.Unread(current_)) return;
    readCurrent(true);
    if (current_ >= 0 && rows_.Unread(current_))
        throw Error(QCoreApplication::translate("TableDataset", "Redovi tabele '%1' su se promenili dok su čitani").arg(tableName_));
}

int DatasetImpl::ExactRecordCount() {
    checkActive();
    const std::vector<Run> runs = rows_.Runs();
    std::int64_t count = RecordCount();
    for (const Run& run : runs) {
        count -= run.count;
        count += pages_.Count(connection_->Handle(), run.lo, run.hi);
    }
    return static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
}

void DatasetImpl::ReadRows(int first, int last) {
    checkActive();
    if (!paged_) return;
    for (int pos = std::max(first, 0); pos <= last && pos < RecordCount(); ++pos)
        if (rows_.Unread(pos)) readAt(pos, true);
}

int DatasetImpl::locateKey(std::int64_t key, bool tell) {
    int found = -1;
    rows_.ForEachRead([&](int pos, int row) {
        if (found < 0 && row >= 0 && pages_.KeyOf(row) == key) found = pos;
    });
    if (found >= 0) return found;
    for (const Run& run : rows_.Runs()) {
        if ((run.lo && key <= *run.lo) || (run.hi && key >= *run.hi)) continue;
        // Placed as far into the run as the key lies between its ends; the run before
        // it shrinks where the guess was too far on.
        const double from = run.lo ? static_cast<double>(*run.lo) : static_cast<double>(keyMin_) - 1;
        const double to = run.hi ? static_cast<double>(*run.hi) : static_cast<double>(keyMax_) + 1;
        const double share = to - from - 1 > 0 ? (static_cast<double>(key) - from - 1) / (to - from - 1) : 0;
        int pos = run.first + static_cast<int>(std::clamp(std::floor(share * run.count), 0.0, static_cast<double>(run.count - 1)));
        pos = readFrom(run, pos, key, tell);
        return pos >= 0 && pos < RecordCount() && !rows_.Unread(pos) && rows_.At(pos) >= 0 && pages_.KeyOf(rows_.At(pos)) == key ? pos : -1;
    }
    return -1;
}

int DatasetImpl::findUnread(int field, const ValueRef& value) {
    // The keys of the rows read, to pass over them: the values they show are looked at
    // by findRead (the current record's pending ones among them).
    std::vector<std::int64_t> read;
    rows_.ForEachRead([&](int, int row) {
        if (row >= 0) read.push_back(pages_.KeyOf(row));
    });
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
