#pragma once

#include "platform/analytics/Hit.h"

#include <functional>
#include <mutex>
#include <string>

namespace platform::analytics {

// Sends hits for one tracking id. The screen-name field stays set for the hits
// that follow. Safe to use from any thread; Send only queues the hit.
class Tracker {
public:
    using Sink = std::function<void(Hit)>;

    Tracker(std::string trackingId, Sink sink);

    const std::string& TrackingId() const { return trackingId_; }
    void SetScreenName(std::string name);
    std::string ScreenName() const;

    void Send(Hit hit);

private:
    const std::string trackingId_;
    const Sink sink_;
    mutable std::mutex mutex_;
    std::string screenName_;
};

}  // namespace platform::analytics
