#pragma once
// Hands the rows to another sink on a thread of its own, so that reading and checking
// the stream and writing the new file run side by side. The rows are copied in batches
// (a row's text is only valid during its call); a bounded queue keeps the memory in
// check. A failure of the other sink is thrown at the next call here.

#include "import/Sink.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace imp {

class ThreadedSink : public Sink {
public:
    explicit ThreadedSink(Sink& inner) : inner_(inner) {}
    ~ThreadedSink() override;
    ThreadedSink(const ThreadedSink&) = delete;
    ThreadedSink& operator=(const ThreadedSink&) = delete;

    void Begin(const Schema& schema) override;
    void BeginTable(size_t table) override;
    void Row(const std::vector<Value>& values) override;
    void EndTable(size_t table) override;
    // Waits for the rows to be written, then finishes the other sink on this thread.
    void Finish(Report& report) override;
    void Abort() noexcept override;

private:
    struct Packed {
        Value::Type type;
        std::int64_t i;
        double d;
        size_t offset, size;
    };
    struct Batch {
        enum Kind { Rows, BeginTable, EndTable, End } kind = Rows;
        size_t table = 0;
        size_t columns = 0;
        std::string bytes;
        std::vector<Packed> values;
    };

    // The rows so far, then the table's start or end (or the end of all).
    void mark(Batch::Kind kind, size_t table);
    void push(Batch batch);
    void flush();
    void stop() noexcept;
    void work();
    void rethrow();

    Sink& inner_;
    Batch current_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::exception_ptr error_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace imp
