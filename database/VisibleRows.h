#pragma once
// The rows a dataset shows, by visible position, as segments: rows read (the store's
// row numbers, kNewRow for the pending new record) and, on a paged table, runs of rows
// not read yet, each only a count and the keys of the rows read on either side. So a
// table of millions costs its segments, not a place per row. Internal to the data layer.
//
// Adjacent segments of rows read are one segment, and so are adjacent runs (the row
// between them gone): a run always reaches from one row read to the next.

#include <cstdint>
#include <optional>
#include <vector>

namespace db {

class VisibleRows {
public:
    static constexpr int kNewRow = -1;
    static constexpr int kUnread = -2;

    // Unread rows at positions first .. first + count - 1, whose keys lie between lo and
    // hi (both excluded; absent at an open end of the table).
    struct Run {
        int first = 0, count = 0;
        std::optional<std::int64_t> lo, hi;
        int end() const { return first + count; }
    };
    // What a run is replaced by: rows read, or a run (its first is not looked at).
    struct Part {
        std::vector<int> rows;
        Run run;
        static Part Read(std::vector<int> rows) { return {std::move(rows), {}}; }
        static Part Unread(int count, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) {
            return {{}, {0, count, lo, hi}};
        }
        int size() const { return rows.empty() ? run.count : static_cast<int>(rows.size()); }
    };

    int Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The store row at pos, kNewRow or kUnread; pos within 0 .. Size() - 1.
    int At(int pos) const;
    bool Unread(int pos) const { return At(pos) == kUnread; }

    void Clear();
    void Assign(std::vector<int> rows);
    void AssignRun(int count, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi);
    void AppendRun(int count, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi);
    // On a position read.
    void Set(int pos, int row);
    void Erase(int pos);
    // Before pos (Size(): at the end); inside a run, before the run.
    int Insert(int pos, int row);

    // The run holding pos, which is unread.
    Run RunAt(int pos) const;
    // Replaces the run that begins at first by the parts (empty ones left out).
    void ReplaceRun(int first, std::vector<Part> parts);
    std::vector<Run> Runs() const;
    // f(position, row) for every position read, in order.
    template <class F>
    void ForEachRead(F&& f) const {
        for (const Segment& s : segments_)
            if (!s.unread)
                for (int i = 0; i < s.count; ++i) f(s.start + i, s.rows[static_cast<size_t>(i)]);
    }

private:
    struct Segment {
        int start = 0, count = 0;
        bool unread = false;
        std::optional<std::int64_t> lo, hi;  // of a run
        std::vector<int> rows;               // of rows read
    };
    size_t find(int pos) const;
    // Joins neighbours of a kind around segments first .. last and renumbers from there.
    void settle(size_t first, size_t last);

    std::vector<Segment> segments_;
    int size_ = 0;
    mutable size_t hint_ = 0;  // the segment last found: moves stay near it
};

}  // namespace db
