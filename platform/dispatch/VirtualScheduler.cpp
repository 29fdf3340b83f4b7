/*
 * Keeps a clock that moves only in Advance and a queue of work ordered by due time, both under one
 * mutex.
 */
#include "platform/dispatch/VirtualScheduler.h"

namespace platform::dispatch {

Scheduler::TimePoint VirtualScheduler::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Scheduler::TaskId VirtualScheduler::ScheduleAfter(Duration delay, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero, so work is never due before now_.
    return queue_.Add(now_ + std::max(delay, Duration::zero()), std::move(work));
}

bool VirtualScheduler::Cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    return queue_.Cancel(id);
}

void VirtualScheduler::Advance(Duration by) {
    std::unique_lock lock(mutex_);
    const TimePoint target = now_ + by;
    for (auto due = queue_.NextDue(); due && *due <= target; due = queue_.NextDue()) {
        now_ = *due;
        auto work = queue_.PopNext();
        // Unlocked because the work may call ScheduleAfter or Cancel. NextDue is asked again
        // afterwards: in Advance(10), an item due at 4 that schedules another 4 later runs both,
        // at 4 and 8.
        lock.unlock();
        work();
        lock.lock();
    }
    now_ = target;
}

std::size_t VirtualScheduler::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.Size();
}

}  // namespace platform::dispatch
