#pragma once
// The export on several threads: a fixed pool of them, and the jobs it runs
// handed back in the order they were given, so that the output is the same
// bytes whatever the number of threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/Output.h"
#include "formats/RecordWriter.h"

namespace formats {

// The threads of an export; 0 asks for one per processor.
unsigned ThreadCount(unsigned asked) noexcept;

// A fixed set of threads taking jobs from one queue, first come first
// served. The destructor lets the running jobs end, drops those not begun
// (their futures then hold std::future_error) and joins the threads.
class WorkPool {
public:
    explicit WorkPool(unsigned threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    unsigned size() const noexcept { return static_cast<unsigned>(threads_.size()); }

    template <class Result>
    std::future<Result> Submit(std::function<Result()> job) {
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        std::future<Result> result = task->get_future();
        Queue([task] { (*task)(); });
        return result;
    }

private:
    void Queue(std::function<void()> job);
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Results of jobs taken in the order the jobs were given: at most `limit`
// wait at once, so that memory stays bounded however many jobs there are.
template <class Result>
class InOrder {
public:
    InOrder(WorkPool& pool, std::size_t limit, std::function<void(Result&)> take)
        : pool_(pool), limit_(limit), take_(std::move(take)) {}
    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;
    // Results not taken are left, but their jobs are waited for: they may
    // use what their owner holds.
    ~InOrder() {
        for (std::future<Result>& result : waiting_) {
            if (result.valid()) {
                result.wait();
            }
        }
    }

    void Submit(std::function<Result()> job) {
        while (waiting_.size() >= limit_) {
            TakeOldest();
        }
        waiting_.push_back(pool_.Submit<Result>(std::move(job)));
        // Whatever is done already goes out now.
        while (!waiting_.empty() &&
               waiting_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            TakeOldest();
        }
    }

    // Takes every result still to come.
    void Finish() {
        while (!waiting_.empty()) {
            TakeOldest();
        }
    }

private:
    void TakeOldest() {
        std::future<Result> next = std::move(waiting_.front());
        waiting_.pop_front();
        Result result = next.get();   // a job's exception comes out here
        take_(result);
    }

    WorkPool& pool_;
    const std::size_t limit_;
    std::function<void(Result&)> take_;
    std::deque<std::future<Result>> waiting_;
};

// CSV or TSV of the records with their rows made on the pool's threads, a
// block at a time, and written to `out` in order: the same bytes as the
// writer MakeDelimitedWriter makes.
std::unique_ptr<RecordWriter> MakeParallelRowsWriter(const WriterOptions& options, OutputBuffer& out, WorkPool& pool);

}  // namespace formats
