#include "platform/dispatch/Timer.h"

#include "platform/Platform.h"
#include "platform/dispatch/Guard.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform::dispatch {

namespace {
// The timers whose handler the calling thread is inside: a tick that disposes its
// own timer must not wait for itself, whatever other ticks run meanwhile.
thread_local std::vector<const void*> ticksOnThisThread;
}  // namespace

struct Timer::State : std::enable_shared_from_this<State> {
    std::chrono::milliseconds period;
    std::function<void()> handler;
    std::shared_ptr<Scheduler> scheduler;

    mutable std::mutex mutex;
    bool enabled = false;
    bool disposed = false;
    std::uint64_t generation = 0;  // a tick of an older start is dropped
    Scheduler::TaskId pending = 0;
    int running = 0;
    std::condition_variable idle;

    void ScheduleLocked() {
        std::weak_ptr<State> weak = shared_from_this();
        const auto gen = generation;
        pending = scheduler->ScheduleAfter(period, [weak, gen] {
            if (auto self = weak.lock()) self->Tick(gen);
        });
    }

    void Tick(std::uint64_t gen) {
        {
            std::lock_guard lock(mutex);
            if (!enabled || gen != generation) return;
            // The next tick is planned before this one runs, so a slow handler
            // does not stretch the period.
            ScheduleLocked();
            ++running;
        }
        ticksOnThisThread.push_back(this);
        RunGuarded("A timer tick", handler);
        Finished();
    }

    int TicksOnThisThread() const {
        return static_cast<int>(std::count(ticksOnThisThread.begin(), ticksOnThisThread.end(), this));
    }

    void Finished() {
        ticksOnThisThread.pop_back();  // ticks nest, so ours is the last one
        {
            std::lock_guard lock(mutex);
            --running;
        }
        idle.notify_all();
    }
};

Timer::Timer(std::chrono::milliseconds period, std::function<void()> handler,
             std::shared_ptr<Scheduler> scheduler)
    : state_(std::make_shared<State>()) {
    state_->period = std::max(period, std::chrono::milliseconds(1));
    state_->handler = std::move(handler);
    state_->scheduler = scheduler ? std::move(scheduler) : Platform::Instance().Get<Scheduler>();
}

Timer::~Timer() { Dispose(); }

void Timer::Start() {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed || state_->enabled) return;
    state_->enabled = true;
    ++state_->generation;
    state_->ScheduleLocked();
}

void Timer::Stop() {
    std::lock_guard lock(state_->mutex);
    if (!state_->enabled) return;
    state_->enabled = false;
    ++state_->generation;
    state_->scheduler->Cancel(state_->pending);
}

void Timer::Dispose() {
    Stop();
    std::unique_lock lock(state_->mutex);
    state_->disposed = true;
    // The owner is usually about to go away: let running ticks finish first,
    // except the one (if any) that is disposing its own timer.
    const int own = state_->TicksOnThisThread();
    state_->idle.wait(lock, [this, own] { return state_->running == own; });
}

bool Timer::Enabled() const {
    std::lock_guard lock(state_->mutex);
    return state_->enabled;
}

std::chrono::milliseconds Timer::Period() const { return state_->period; }

}  // namespace platform::dispatch
