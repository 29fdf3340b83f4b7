/*
 * Builds hits and turns them into JSON. Only an event writes category, action, label and value; a
 * screen view leaves these members out altogether.
 */
#include "platform/analytics/Hit.h"

namespace platform::analytics {

// The field defaults already describe a screen view.
Hit Hit::ScreenView() { return Hit{}; }

Hit Hit::Event(std::string category, std::string action, std::string label, std::int64_t value) {
    Hit hit;
    hit.kind = Kind::Event;
    hit.category = std::move(category);
    hit.action = std::move(action);
    hit.label = std::move(label);
    hit.value = value;
    return hit;
}

nlohmann::json Hit::ToJson() const {
    nlohmann::json json = {
        {"type", kind == Kind::Event ? kEventType : kScreenViewType},
        {"trackingId", trackingId},
        {"screenName", screenName},
        {"time", timeMs},
    };
    if (kind == Kind::Event) {
        json["category"] = category;
        json["action"] = action;
        json["label"] = label;
        json["value"] = value;
    }
    return json;
}

}  // namespace platform::analytics
