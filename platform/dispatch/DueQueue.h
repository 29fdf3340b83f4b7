#pragma once

#include "platform/dispatch/Scheduler.h"

#include <functional>
#include <map>
#include <optional>

namespace platform::dispatch {

// Work ordered by due time, ties in scheduling order; the schedulers guard it
// with their own mutex.
class DueQueue {
public:
    using TimePoint = Scheduler::TimePoint;
    using TaskId = Scheduler::TaskId;

    TaskId Add(TimePoint due, std::function<void()> work);
    bool Cancel(TaskId id);
    std::optional<TimePoint> NextDue() const;
    // Removes and gives the earliest work (call only when not empty).
    std::function<void()> PopNext();
    std::size_t Size() const { return queue_.size(); }

private:
    using Key = std::pair<TimePoint, TaskId>;
    std::map<Key, std::function<void()>> queue_;
    std::map<TaskId, TimePoint> due_;
    TaskId nextId_ = 1;
};

}  // namespace platform::dispatch
