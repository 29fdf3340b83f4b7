#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::dispatch {

// Fixed set of worker threads for timer handlers and request continuations.
class ThreadPool {
public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Work posted after Shutdown is dropped.
    void Post(std::function<void()> work);
    bool IsPoolThread() const;
    // Runs what is queued (and what that posts meanwhile), then ends the
    // threads. Not from one of its own threads.
    void Shutdown();

    // The process-wide pool; lives until exit (the app shuts it down first).
    static ThreadPool& Shared();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace platform::dispatch
