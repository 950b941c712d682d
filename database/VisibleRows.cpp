/*
 * Keeps the order of rows as a list of segments, each holding either the numbers of rows read or
 * an unread run known by its count and key bounds. Lookups go through find, which maps a position
 * to its segment. Insert, Erase, AppendRun and ReplaceRun edit segments and then call settle,
 * which joins neighbours of the same kind and renumbers the starts. Between calls, neighbours
 * therefore differ in kind and no segment is empty.
 */
#include "database/VisibleRows.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace db {

// Needs a position from 0 to size_ - 1. The segment found last is tried first, so a walk over
// nearby rows skips the search.
size_t VisibleRows::find(int pos) const {
    if (segments_.size() == 1) return 0;
    if (hint_ < segments_.size()) {
        const Segment& s = segments_[hint_];
        if (pos >= s.start && pos < s.start + s.count) return hint_;
    }
    // Finds the first segment starting after pos and steps back one: with starts 0, 100 and 150,
    // pos 120 finds 150 and yields 100.
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), pos, [](int p, const Segment& s) { return p < s.start; });
    hint_ = static_cast<size_t>(std::distance(segments_.begin(), it)) - 1;
    return hint_;
}

int VisibleRows::At(int pos) const {
    const Segment& s = segments_[find(pos)];
    return s.unread ? kUnread : s.rows[static_cast<size_t>(pos - s.start)];
}

void VisibleRows::Clear() {
    std::vector<Segment>().swap(segments_);
    size_ = 0;
    hint_ = 0;
}

void VisibleRows::Assign(std::vector<int> rows) {
    Clear();
    if (rows.empty()) return;
    Segment s;
    s.count = static_cast<int>(rows.size());
    s.rows = std::move(rows);
    segments_.push_back(std::move(s));
    size_ = segments_.front().count;
}

void VisibleRows::AssignRun(int count, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) {
    Clear();
    AppendRun(count, lo, hi);
}

void VisibleRows::AppendRun(int count, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) {
    if (count <= 0) return;
    Segment s;
    s.start = size_;
    s.count = count;
    s.unread = true;
    s.lo = lo;
    s.hi = hi;
    segments_.push_back(std::move(s));
    settle(segments_.size() - 1, segments_.size() - 1);
}

void VisibleRows::Set(int pos, int row) {
    Segment& s = segments_[find(pos)];
    if (s.unread) throw std::logic_error("VisibleRows::Set on an unread row");
    s.rows[static_cast<size_t>(pos - s.start)] = row;
}

void VisibleRows::Erase(int pos) {
    const size_t i = find(pos);
    Segment& s = segments_[i];
    if (s.unread) throw std::logic_error("VisibleRows::Erase on an unread row");
    s.rows.erase(s.rows.begin() + (pos - s.start));
    --s.count;
    // With the emptied segment gone, i names the one that followed, and settle can join the two
    // around it: runs of 100 and 50 become one of 150.
    if (s.count == 0) segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i));
    settle(i, i);
}

int VisibleRows::Insert(int pos, int row) {
    size_t i = pos >= size_ ? segments_.size() : find(pos);
    // A row cannot go inside a run, so it goes in front of it, and the result tells the caller
    // where: position 120 in a run starting at 100 becomes 100.
    if (i < segments_.size() && segments_[i].unread) pos = segments_[i].start;
    // Into the segment of rows read that holds pos or ends just before it.
    if (i < segments_.size() && !segments_[i].unread && pos > segments_[i].start) {
        Segment& s = segments_[i];
        s.rows.insert(s.rows.begin() + (pos - s.start), row);
        ++s.count;
    } else if (i > 0 && !segments_[i - 1].unread) {
        Segment& s = segments_[--i];
        s.rows.push_back(row);
        ++s.count;
    } else if (i < segments_.size() && !segments_[i].unread) {
        Segment& s = segments_[i];
        s.rows.insert(s.rows.begin(), row);
        ++s.count;
    } else {
        Segment s;
        s.count = 1;
        s.rows.push_back(row);
        segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i), std::move(s));
    }
    settle(i, i);
    return pos;
}

VisibleRows::Run VisibleRows::RunAt(int pos) const {
    const Segment& s = segments_[find(pos)];
    if (!s.unread) throw std::logic_error("VisibleRows::RunAt on a row read");
    return {s.start, s.count, s.lo, s.hi};
}

// first must be the exact start of a run. The parts take its place in order, and their counts need
// not add up to the old one, since settle works out size_ again.
void VisibleRows::ReplaceRun(int first, std::vector<Part> parts) {
    const size_t i = find(first);
    if (!segments_[i].unread || segments_[i].start != first) throw std::logic_error("VisibleRows::ReplaceRun: no run begins there");
    std::vector<Segment> with;
    for (Part& p : parts) {
        if (p.size() <= 0) continue;
        Segment s;
        s.count = p.size();
        s.unread = p.rows.empty();
        if (s.unread) {
            s.lo = p.run.lo;
            s.hi = p.run.hi;
        }
        s.rows = std::move(p.rows);
        with.push_back(std::move(s));
    }
    segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i));
    const size_t n = with.size();
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(with.begin()),
                     std::make_move_iterator(with.end()));
    settle(i, n == 0 ? i : i + n - 1);
}

std::vector<VisibleRows::Run> VisibleRows::Runs() const {
    std::vector<Run> out;
    for (const Segment& s : segments_)
        if (s.unread) out.push_back({s.start, s.count, s.lo, s.hi});
    return out;
}

void VisibleRows::settle(size_t first, size_t last) {
    // One neighbour on either side is included, as the change may have made it the same kind.
    // After a join i stays, so the grown segment is compared with its next neighbour too.
    size_t from = first > 0 ? first - 1 : 0;
    size_t to = std::min(last + 1, segments_.size() == 0 ? 0 : segments_.size() - 1);
    for (size_t i = from; i < to && i + 1 < segments_.size();) {
        Segment& a = segments_[i];
        Segment& b = segments_[i + 1];
        if (a.unread != b.unread) {
            ++i;
            continue;
        }
        if (a.unread) {
            // The row between two runs has gone: one run from the first's low key to the
            // second's high one.
            a.hi = b.hi;
        } else {
            a.rows.insert(a.rows.end(), b.rows.begin(), b.rows.end());
        }
        a.count += b.count;
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        --to;
    }
    // Starts before from have not changed, so the numbering goes on from the end of the segment in
    // front of it.
    int start = from < segments_.size() && from > 0 ? segments_[from - 1].start + segments_[from - 1].count : 0;
    for (size_t i = from > 0 ? from : 0; i < segments_.size(); ++i) {
        segments_[i].start = start;
        start += segments_[i].count;
    }
    size_ = start;
    hint_ = std::min(from, segments_.empty() ? 0 : segments_.size() - 1);
}

}  // namespace db
