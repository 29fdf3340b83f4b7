#include "platform/net/ReachabilityProbe.h"

#include "platform/dispatch/MainThread.h"

namespace platform::net {

ReachabilityProbe::~ReachabilityProbe() { StopWatching(); }

std::optional<std::uint32_t> ReachabilityProbe::Flags() { return ReadFlags(); }

void ReachabilityProbe::Watch(ChangeHandler onChange) {
    const auto baseline = ReadFlags();
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
    if (timer_) return;
    last_ = baseline;
    // The timer may tick while the probe goes away: hold it only weakly.
    std::weak_ptr<ReachabilityProbe> weak = weak_from_this();
    timer_ = std::make_unique<dispatch::Timer>(kPollPeriod, [weak] {
        if (auto self = weak.lock()) self->Poll();
    });
    timer_->Start();
}

void ReachabilityProbe::StopWatching() {
    std::unique_ptr<dispatch::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::move(timer_);
    }
    // Disposed outside the lock: a running tick may still need it.
    timer.reset();
}

void ReachabilityProbe::Poll() {
    const auto flags = ReadFlags();
    ChangeHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (!timer_ || flags == last_) return;
        last_ = flags;
        handler = onChange_;
    }
    if (handler) {
        dispatch::MainThread::Post([handler, value = flags.value_or(0)] { handler(value); });
    }
}

}  // namespace platform::net
