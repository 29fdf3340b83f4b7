/*
 * Keeps one process-wide queue that any thread may fill and the main thread empties. Post appends
 * under the mutex, then wakes both possible consumers: a RunUntil waiting on the condition
 * variable and, through a queued call, the Qt event loop, which calls RunPending. During a launch
 * PostAfterLaunch sets work aside until EndLaunch passes it to Post.
 */
#include "platform/dispatch/MainThread.h"

#include "platform/dispatch/Guard.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::dispatch {

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> work;
    // Atomic because IsMainThread reads it without the mutex. Until a thread is bound it holds the
    // empty id, which matches no running thread.
    std::atomic<std::thread::id> owner{};
    bool launching = false;
    std::vector<std::function<void()>> afterLaunch;
};

Queue& TheQueue() {
    static Queue* queue = new Queue();  // outlives every static that may still post
    return *queue;
}

void WakeEventLoop() {
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [] { MainThread::RunPending(); }, Qt::QueuedConnection);
    }
}

}  // namespace

void MainThread::BindToCurrentThread() { TheQueue().owner = std::this_thread::get_id(); }

bool MainThread::IsMainThread() { return TheQueue().owner.load() == std::this_thread::get_id(); }

void MainThread::Post(std::function<void()> work) {
    auto& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.work.push_back(std::move(work));
    }
    q.posted.notify_all();
    WakeEventLoop();
}

void MainThread::PostAfterLaunch(std::function<void()> work) {
    auto& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        if (q.launching) {
            q.afterLaunch.push_back(std::move(work));
            return;
        }
    }
    Post(std::move(work));
}

void MainThread::BeginLaunch() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.launching = true;
}

void MainThread::EndLaunch() {
    auto& q = TheQueue();
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(q.mutex);
        q.launching = false;
        waiting.swap(q.afterLaunch);
    }
    // Done after unlocking, since Post takes the same non-recursive mutex.
    for (auto& work : waiting) Post(std::move(work));
}

void MainThread::Post(Owner owner, std::function<void()> work) {
    Post([owner = std::move(owner), work = std::move(work)] {
        if (owner) work();
    });
}

std::size_t MainThread::RunPending() {
    auto& q = TheQueue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        // Taking the whole batch lets items run unlocked and post more work, which waits for the
        // next call.
        batch.swap(q.work);
    }
    // One failing item must not drop the rest of the batch (they may be
    // coroutines waiting to resume).
    for (auto& work : batch) RunGuarded("An item posted to the main thread", work);
    return batch.size();
}

bool MainThread::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto& q = TheQueue();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        RunPending();
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(q.mutex);
        // The wait is cut to 5 ms because Qt events, or a change that makes done() true, need not
        // signal posted.
        q.posted.wait_for(lock, std::chrono::milliseconds(5), [&] { return !q.work.empty(); });
    }
}

}  // namespace platform::dispatch
