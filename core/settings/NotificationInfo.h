#pragma once

#include <optional>
#include <string>

namespace core {

// A message for the start screen's banner.
struct NotificationInfo {
    static constexpr const char* kImagePrefix = "notification-";
    static constexpr const char* kImageExtension = ".png";
    // Only links to our own pages are opened from the banner.
    static constexpr const char* kLinkMarker = "sivarond";

    NotificationInfo() = default;
    NotificationInfo(std::string text, std::string type, std::optional<std::string> url);

    // kImagePrefix + the type's display form in lower case + kImageExtension.
    std::string GetTypeImageName() const;
    // Whether the link, in lower case, contains kLinkMarker; false without a link.
    bool LinkContainsMarker() const;

    std::string Text;
    std::string Type;
    std::optional<std::string> Url;
    int DurationMs = 0;
    bool Pending = true;
};

}  // namespace core
