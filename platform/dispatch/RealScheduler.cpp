/*
 * Runs one timer thread that sleeps until the earliest due time and posts due work to the shared
 * pool. ScheduleAfter wakes it because new work may be due before the item it sleeps for; Run then
 * reads the queue again.
 */
#include "platform/dispatch/RealScheduler.h"

#include "platform/dispatch/ThreadPool.h"

namespace platform::dispatch {

std::shared_ptr<Scheduler> Scheduler::CreateDefault() { return std::make_shared<RealScheduler>(); }

RealScheduler::RealScheduler() : start_(std::chrono::steady_clock::now()), thread_([this] { Run(); }) {}

RealScheduler::~RealScheduler() { Shutdown(); }

void RealScheduler::Shutdown() {
    DueQueue dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Swapped out so that the dropped work is destroyed without the mutex held.
        std::swap(dropped, queue_);
    }
    wake_.notify_all();
    // The destructor calls Shutdown again after an explicit one, and a thread can be joined only
    // once.
    std::call_once(joined_, [this] { thread_.join(); });
}

Scheduler::TimePoint RealScheduler::Now() const {
    return std::chrono::duration_cast<TimePoint>(std::chrono::steady_clock::now() - start_);
}

Scheduler::TaskId RealScheduler::ScheduleAfter(Duration delay, std::function<void()> work) {
    TaskId id;
    {
        std::lock_guard lock(mutex_);
        // DueQueue ids start at 1, so Cancel(0) finds nothing.
        if (stopping_) return 0;  // never runs
        id = queue_.Add(Now() + std::max(delay, Duration::zero()), std::move(work));
    }
    wake_.notify_all();
    return id;
}

bool RealScheduler::Cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    return queue_.Cancel(id);
}

void RealScheduler::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto due = queue_.NextDue();
        if (!due) {
            wake_.wait(lock);
            continue;
        }
        const TimePoint now = Now();
        if (*due > now) {
            wake_.wait_for(lock, *due - now);
            continue;
        }
        ThreadPool::Shared().Post(queue_.PopNext());
    }
}

}  // namespace platform::dispatch
