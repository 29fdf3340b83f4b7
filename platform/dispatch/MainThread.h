#pragma once

#include <chrono>
#include <coroutine>
#include <functional>

namespace platform::dispatch {

// The main (UI) thread: work posted from any thread runs there in posting order.
// With a Qt application the event loop drains the queue; without one (plain
// tests) the owner calls RunPending.
class MainThread {
public:
    static void Post(std::function<void()> work);
    static bool IsMainThread();

    // Makes the calling thread the main thread. Called once by the app and by test mains.
    static void BindToCurrentThread();

    // Runs what has been posted so far; main thread only. Returns how many ran.
    static std::size_t RunPending();

    // Runs posted work until `done` holds or `timeout` passes; main thread only.
    // For tests and benchmarks that wait for asynchronous work.
    static bool RunUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

    struct ResumeAwaiter {
        bool await_ready() const noexcept { return IsMainThread(); }
        void await_suspend(std::coroutine_handle<> h) const { Post([h] { h.resume(); }); }
        void await_resume() const noexcept {}
    };
    // `co_await MainThread::Resume()` continues the coroutine on the main thread.
    static ResumeAwaiter Resume() { return {}; }
};

}  // namespace platform::dispatch
