/*
 * Passes a stream of rows to inner_ through a queue drained by one worker thread. Row packs values
 * into current_; when it is large enough, or a table starts or ends, it moves to queue_, and
 * work() unpacks it and calls inner_. mutex_ guards queue_, error_ and stopping_, while current_
 * belongs to the calling thread alone. Begin must come first, since it starts the worker, and
 * either Finish or stop joins it.
 */
#include "import/ThreadedSink.h"

namespace imp {

namespace {

constexpr size_t kBatchRows = 2048;
constexpr size_t kBatchBytes = 1u << 20;
constexpr size_t kQueued = 8;

}  // namespace

ThreadedSink::~ThreadedSink() { stop(); }

void ThreadedSink::Begin(const Schema& schema) {
    // Runs on the calling thread before the worker exists, so the two never use inner_ at once.
    inner_.Begin(schema);
    worker_ = std::thread([this] { work(); });
}

void ThreadedSink::BeginTable(size_t table) {
    mark(Batch::BeginTable, table);
}

void ThreadedSink::Row(const std::vector<Value>& values) {
    current_.columns = values.size();
    for (const Value& v : values) {
        // The offset is taken before the append: in an empty batch, texts "ab" and "cde" get
        // offsets 0 and 2, sizes 2 and 3. Offsets stay right when bytes reallocates, as pointers
        // would not.
        current_.values.push_back({v.type, v.i, v.d, current_.bytes.size(), v.bytes.size()});
        current_.bytes.append(v.bytes);
    }
    // values counts cells, not rows: with 3 columns the row limit is 2048 * 3 = 6144 cells.
    if (current_.values.size() >= kBatchRows * values.size() || current_.bytes.size() >= kBatchBytes) flush();
}

void ThreadedSink::EndTable(size_t table) { mark(Batch::EndTable, table); }

void ThreadedSink::Finish(Report& report) {
    mark(Batch::End, 0);
    // Only after the join is error_ final and inner_ free for this thread to finish.
    if (worker_.joinable()) worker_.join();
    rethrow();
    inner_.Finish(report);
}

void ThreadedSink::Abort() noexcept {
    stop();
    inner_.Abort();
}

void ThreadedSink::mark(Batch::Kind kind, size_t table) {
    flush();
    Batch b;
    b.kind = kind;
    b.table = table;
    push(std::move(b));
}

void ThreadedSink::flush() {
    if (current_.values.empty()) return;
    Batch b;
    std::swap(b, current_);
    push(std::move(b));
}

void ThreadedSink::push(Batch batch) {
    std::unique_lock lock(mutex_);
    // The error_ test matters: a failed worker takes nothing more, so a full queue would block
    // here forever.
    changed_.wait(lock, [&] { return queue_.size() < kQueued || error_; });
    if (error_) {
        // rethrow() locks the same non-recursive mutex.
        lock.unlock();
        rethrow();
    }
    queue_.push_back(std::move(batch));
    changed_.notify_all();
}

void ThreadedSink::rethrow() {
    std::exception_ptr e;
    {
        std::lock_guard lock(mutex_);
        e = error_;
    }
    if (e) std::rethrow_exception(e);
}

void ThreadedSink::stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Batches still waiting are dropped, not written.
        queue_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ThreadedSink::work() {
    std::vector<Value> row;
    try {
        for (;;) {
            Batch b;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
                if (stopping_) return;
                b = std::move(queue_.front());
                queue_.pop_front();
            }
            // The slot is free before the slow write begins, so the caller can fill it meanwhile.
            changed_.notify_all();
            switch (b.kind) {
            case Batch::BeginTable: inner_.BeginTable(b.table); break;
            case Batch::EndTable: inner_.EndTable(b.table); break;
            case Batch::End: return;
            case Batch::Rows:
                if (b.columns == 0) break;
                row.resize(b.columns);
                // Cells lie row after row: with 3 columns, row 2 starts at index 6, counting from
                // 0.
                for (size_t at = 0; at + b.columns <= b.values.size(); at += b.columns) {
                    for (size_t c = 0; c < b.columns; ++c) {
                        const Packed& p = b.values[at + c];
                        Value& v = row[c];
                        v.type = p.type;
                        v.i = p.i;
                        v.d = p.d;
                        v.bytes = std::string_view(b.bytes).substr(p.offset, p.size);
                    }
                    inner_.Row(row);
                }
                break;
            }
        }
    } catch (...) {
        // An exception leaving a thread would end the program, so it is kept for rethrow(), and a
        // caller waiting in push() is woken.
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        changed_.notify_all();
    }
}

}  // namespace imp
