#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::dispatch {

// Time source and delayed execution. The real scheduler runs due work on the
// worker pool; the virtual one runs it when a test advances time, in time order.
class Scheduler {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::milliseconds;  // since the scheduler started
    using TaskId = std::uint64_t;

    virtual ~Scheduler() = default;

    virtual TimePoint Now() const = 0;
    // Runs `work` once, `delay` from now. Returns an id that Cancel accepts.
    virtual TaskId ScheduleAfter(Duration delay, std::function<void()> work) = 0;
    // True when the work was still pending and will now never run.
    virtual bool Cancel(TaskId id) = 0;
    // At exit: pending work is dropped, and work scheduled later never runs.
    virtual void Shutdown() {}

    static std::shared_ptr<Scheduler> CreateDefault();
};

}  // namespace platform::dispatch
