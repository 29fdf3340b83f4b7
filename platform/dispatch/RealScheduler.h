/*
 * Declares a scheduler whose callers and single waiting thread share a queue and a stop flag under
 * one mutex.
 */
#pragma once

#include "platform/dispatch/DueQueue.h"
#include "platform/dispatch/Scheduler.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::dispatch {

// Wall-clock scheduler: one waiting thread hands due work to the worker pool.
class RealScheduler final : public Scheduler {
public:
    RealScheduler();
    ~RealScheduler() override;

    TimePoint Now() const override;
    TaskId ScheduleAfter(Duration delay, std::function<void()> work) override;
    bool Cancel(TaskId id) override;
    void Shutdown() override;

private:
    void Run();

    const std::chrono::steady_clock::time_point start_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    DueQueue queue_;
    bool stopping_ = false;
    // Starts in the constructor and uses the members above at once, so it must stay declared after
    // them.
    std::thread thread_;
    std::once_flag joined_;
};

}  // namespace platform::dispatch
