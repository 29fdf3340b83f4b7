#include "platform/dispatch/VirtualScheduler.h"

namespace platform::dispatch {

Scheduler::TimePoint VirtualScheduler::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Scheduler::TaskId VirtualScheduler::ScheduleAfter(Duration delay, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    const TaskId id = nextId_++;
    const TimePoint due = now_ + std::max(delay, Duration::zero());
    queue_.emplace(Key{due, id}, std::move(work));
    due_.emplace(id, due);
    return id;
}

bool VirtualScheduler::Cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    auto it = due_.find(id);
    if (it == due_.end()) return false;
    queue_.erase(Key{it->second, id});
    due_.erase(it);
    return true;
}

void VirtualScheduler::Advance(Duration by) {
    std::unique_lock lock(mutex_);
    const TimePoint target = now_ + by;
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        auto first = queue_.begin();
        now_ = first->first.first;
        auto work = std::move(first->second);
        due_.erase(first->first.second);
        queue_.erase(first);
        lock.unlock();
        work();
        lock.lock();
    }
    now_ = target;
}

std::size_t VirtualScheduler::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace platform::dispatch
