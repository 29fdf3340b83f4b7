#pragma once

#include "platform/dispatch/DueQueue.h"
#include "platform/dispatch/Scheduler.h"

#include <mutex>

namespace platform::dispatch {

// Test scheduler: time stands still until Advance, which runs due work on the
// calling thread in time order (ties in scheduling order), so timer-driven
// behaviour is deterministic and a minute passes in microseconds.
class VirtualScheduler final : public Scheduler {
public:
    TimePoint Now() const override;
    TaskId ScheduleAfter(Duration delay, std::function<void()> work) override;
    bool Cancel(TaskId id) override;

    // Moves time forward by `by`, running everything that falls due on the way,
    // including work scheduled by that work.
    void Advance(Duration by);
    std::size_t PendingCount() const;

private:
    mutable std::mutex mutex_;
    TimePoint now_{0};
    DueQueue queue_;
};

}  // namespace platform::dispatch
