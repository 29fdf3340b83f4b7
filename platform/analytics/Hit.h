#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace platform::analytics {

// One usage hit: a screen view or an event. The tracker that sends it fills in
// its tracking id, its current screen name and the time.
class Hit {
public:
    enum class Kind { ScreenView, Event };

    static constexpr const char* kScreenViewType = "screenview";
    static constexpr const char* kEventType = "event";

    static Hit ScreenView();
    static Hit Event(std::string category, std::string action, std::string label, std::int64_t value);

    // The hit as the collector and the outbox receive it.
    nlohmann::json ToJson() const;

    Kind kind = Kind::ScreenView;
    std::string category;
    std::string action;
    std::string label;
    std::int64_t value = 0;

    std::string trackingId;
    std::string screenName;
    std::int64_t timeMs = 0;  // since the Unix epoch
};

}  // namespace platform::analytics
