/*
 * Stamps each hit with the tracking id, the current screen name and the wall-clock time, replacing
 * what the caller put there, then hands it to the sink.
 */
#include "platform/analytics/Tracker.h"

#include <chrono>

namespace platform::analytics {

Tracker::Tracker(std::string trackingId, Sink sink) : trackingId_(std::move(trackingId)), sink_(std::move(sink)) {}

void Tracker::SetScreenName(std::string name) {
    std::lock_guard lock(mutex_);
    screenName_ = std::move(name);
}

std::string Tracker::ScreenName() const {
    std::lock_guard lock(mutex_);
    return screenName_;
}

void Tracker::Send(Hit hit) {
    hit.trackingId = trackingId_;
    // Takes a copy under the lock, which is free again before the sink runs.
    hit.screenName = ScreenName();
    hit.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    sink_(std::move(hit));
}

}  // namespace platform::analytics
