#pragma once

#include "platform/dispatch/OwnerGone.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>

namespace platform::dispatch {

// The main (UI) thread: work posted from any thread runs there in posting order.
// With a Qt application the event loop drains the queue; without one (plain
// tests) the owner calls RunPending.
//
// Work tied to an owner (a screen) is dropped once the owner is destroyed.
// The owner is taken where it is passed, so it must be alive there: pass it on
// the main thread (where owners die), in a tick of a timer the owner holds (its
// destruction waits for the tick), or keep a QPointer<const QObject> taken on
// the main thread before the work left it and pass that.
class MainThread {
public:
    using Owner = QPointer<const QObject>;

    static void Post(std::function<void()> work);
    // Runs `work` unless `owner` is gone by then.
    static void Post(Owner owner, std::function<void()> work);
    static bool IsMainThread();

    // Work that the app's first screen does not need waits until that screen's
    // first frame is shown, so that the launch does not wait for it; outside a
    // launch it is posted at once.
    static void PostAfterLaunch(std::function<void()> work);
    // The app's launch, from bringing up its services to its first frame. At
    // its end what waited for it is posted, in the order it came.
    static void BeginLaunch();
    static void EndLaunch();

    // Makes the calling thread the main thread. Called once by the app and by test mains.
    static void BindToCurrentThread();

    // Runs what has been posted so far; main thread only. Returns how many ran.
    static std::size_t RunPending();

    // Runs posted work until `done` holds or `timeout` passes; main thread only.
    // For tests and benchmarks that wait for asynchronous work.
    static bool RunUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

    struct ResumeAwaiter {
        Owner owner;
        bool owned = false;
        bool await_ready() const noexcept { return IsMainThread(); }
        void await_suspend(std::coroutine_handle<> h) const { Post([h] { h.resume(); }); }
        void await_resume() const {
            if (owned && !owner) throw OwnerGone();
        }
    };
    // `co_await MainThread::Resume()` continues the coroutine on the main thread.
    static ResumeAwaiter Resume() { return {}; }
    // The same, but once `owner` is gone the coroutine does not go on: the
    // co_await throws OwnerGone, which unwinds it quietly.
    static ResumeAwaiter Resume(Owner owner) { return {std::move(owner), true}; }
};

}  // namespace platform::dispatch
