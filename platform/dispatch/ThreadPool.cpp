/*
 * Runs posted functions on a fixed number of threads that share one queue under one mutex. Post
 * appends an item and wakes a thread; Work, the loop of each thread, takes items from the front
 * and runs them with the lock released. Shutdown sets stopping_, lets the threads empty the queue
 * and joins them, and then sets stopped_, from which point Post drops its work.
 */
#include "platform/dispatch/ThreadPool.h"

#include "platform/Log.h"
#include "platform/dispatch/Guard.h"

#include <algorithm>

namespace platform::dispatch {

namespace {
thread_local const ThreadPool* currentPool = nullptr;
}

ThreadPool::ThreadPool(unsigned threads) {
    threads = std::max(1u, threads);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

void ThreadPool::Shutdown() {
    if (IsPoolThread()) {
        LogLine("A worker thread cannot shut down its own pool");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The destructor after an explicit Shutdown ends here, so the threads are joined only
        // once.
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    // Declared outside the locked block so that dropped functions are destroyed after mutex_ is
    // released; a destructor among their captures may then call Post without deadlock.
    std::deque<std::function<void()>> late;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        late.swap(queue_);  // posted while the last thread was leaving
    }
}

void ThreadPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;  // dropped
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

bool ThreadPool::IsPoolThread() const { return currentPool == this; }

ThreadPool& ThreadPool::Shared() {
    // Leaked on purpose: work may still be posted while statics are destroyed.
    static ThreadPool* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
    return *pool;
}

void ThreadPool::Work() {
    currentPool = this;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The wait ends with an empty queue only when stopping_ is set, so threads leave only
            // once nothing is queued.
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        RunGuarded("An item on a worker thread", work);
    }
}

}  // namespace platform::dispatch
