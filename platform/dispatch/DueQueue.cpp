/*
 * Keeps pending work in two maps that change together: queue_ orders it by due time and id, while
 * due_ gives the due time of an id, so Cancel can rebuild the key.
 */
#include "platform/dispatch/DueQueue.h"

namespace platform::dispatch {

DueQueue::TaskId DueQueue::Add(TimePoint due, std::function<void()> work) {
    const TaskId id = nextId_++;
    queue_.emplace(Key{due, id}, std::move(work));
    due_.emplace(id, due);
    return id;
}

bool DueQueue::Cancel(TaskId id) {
    auto it = due_.find(id);
    if (it == due_.end()) return false;
    queue_.erase(Key{it->second, id});
    due_.erase(it);
    return true;
}

std::optional<DueQueue::TimePoint> DueQueue::NextDue() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.begin()->first.first;
}

std::function<void()> DueQueue::PopNext() {
    auto first = queue_.begin();
    auto work = std::move(first->second);
    // Must come before the erase below, which destroys the key holding the id.
    due_.erase(first->first.second);
    queue_.erase(first);
    return work;
}

}  // namespace platform::dispatch
