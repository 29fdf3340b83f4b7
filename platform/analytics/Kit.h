#pragma once

#include "platform/analytics/Tracker.h"
#include "platform/dispatch/Scheduler.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::dispatch {
class Timer;
}

namespace platform::analytics {

// The usage-analytics kit. Trackers queue their hits here; at every dispatch
// interval the queue goes out in the background as one batch: posted as JSON to
// the collector when Info.json names one, otherwise appended to the outbox file
// (one JSON line per hit). A batch that cannot be delivered stays queued for the
// next interval; the queue is bounded and drops its oldest hits first.
class Kit {
public:
    static constexpr const char* kCollectorUrlKey = "AnalyticsCollectorUrl";
    static constexpr const char* kOutboxFileName = "AnalyticsOutbox.jsonl";
    static constexpr const char* kBatchMember = "hits";
    static constexpr double kDefaultDispatchIntervalSeconds = 120.0;
    static constexpr std::size_t kDefaultMaxQueuedHits = 1000;
    static constexpr std::chrono::milliseconds kCollectorTimeout{15000};
    // How long an orderly exit waits for a batch under way and for the last one.
    static constexpr std::chrono::milliseconds kExitWait{3000};

    struct Options {
        std::optional<std::string> collectorUrl;  // none: the outbox file
        std::filesystem::path outboxPath;         // empty: kOutboxFileName in the documents folder
        std::size_t maxQueuedHits = kDefaultMaxQueuedHits;
        std::shared_ptr<dispatch::Scheduler> scheduler;  // none: the platform's
    };

    // Reads the collector address from the bundle's Info.json.
    static std::shared_ptr<Kit> CreateDefault();

    Kit();
    explicit Kit(Options options);
    ~Kit();
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // Seconds between dispatches; zero or less stops automatic dispatch.
    void SetDispatchInterval(double seconds);
    double DispatchInterval() const;

    // The tracker for `trackingId`, made on first request. The first tracker
    // obtained becomes the default tracker.
    std::shared_ptr<Tracker> GetTracker(const std::string& trackingId);
    // None until a tracker has been obtained.
    std::shared_ptr<Tracker> DefaultTracker() const;

    // At an orderly exit: dispatching stops, and what is still queued goes out
    // at once; the call returns once it is delivered. What the collector has
    // not taken within kExitWait goes to the outbox file instead, so that no
    // recorded hit is lost. Hits sent afterwards stay queued.
    void Flush();

private:
    struct State;

    void RestartTimerLocked();

    std::shared_ptr<State> state_;
    std::shared_ptr<dispatch::Scheduler> scheduler_;
    mutable std::mutex mutex_;
    double interval_ = kDefaultDispatchIntervalSeconds;
    std::unique_ptr<dispatch::Timer> timer_;
    std::map<std::string, std::shared_ptr<Tracker>> trackers_;
    std::shared_ptr<Tracker> defaultTracker_;
};

}  // namespace platform::analytics
