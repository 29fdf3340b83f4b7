#include "platform/dispatch/RealScheduler.h"

#include "platform/dispatch/ThreadPool.h"

namespace platform::dispatch {

std::shared_ptr<Scheduler> Scheduler::CreateDefault() { return std::make_shared<RealScheduler>(); }

RealScheduler::RealScheduler() : start_(std::chrono::steady_clock::now()), thread_([this] { Run(); }) {}

RealScheduler::~RealScheduler() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Scheduler::TimePoint RealScheduler::Now() const {
    return std::chrono::duration_cast<TimePoint>(std::chrono::steady_clock::now() - start_);
}

Scheduler::TaskId RealScheduler::ScheduleAfter(Duration delay, std::function<void()> work) {
    TaskId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        const TimePoint due = Now() + std::max(delay, Duration::zero());
        queue_.emplace(Key{due, id}, std::move(work));
        due_.emplace(id, due);
    }
    wake_.notify_all();
    return id;
}

bool RealScheduler::Cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    auto it = due_.find(id);
    if (it == due_.end()) return false;
    queue_.erase(Key{it->second, id});
    due_.erase(it);
    return true;
}

void RealScheduler::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = queue_.begin();
        const TimePoint due = first->first.first;
        const TimePoint now = Now();
        if (due > now) {
            wake_.wait_for(lock, due - now);
            continue;
        }
        auto work = std::move(first->second);
        due_.erase(first->first.second);
        queue_.erase(first);
        ThreadPool::Shared().Post(std::move(work));
    }
}

}  // namespace platform::dispatch
