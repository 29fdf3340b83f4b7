#pragma once

#include <string>
#include <string_view>

namespace core {

// Device texts and the installation id maker. Callers make an instance.
class DeviceInfo {
public:
    // Stands in for a vendor identifier the platform cannot give yet, so an
    // installation id keeps its length and form.
    static constexpr const char* kUnknownDeviceId = "00000000-0000-0000-0000-000000000000";
    static constexpr const char* kSystemPrefix = "Linux ";
    static constexpr const char* kPlatformName = "Linux";

    DeviceInfo() = default;

    // [prefix] + new GUID + [device id when withDevice] + [suffix]; an empty
    // prefix or suffix adds nothing.
    std::string CreateUniqueId(bool withDevice, std::string_view prefix = {}, std::string_view suffix = {}) const;
    // The vendor identifier: 36 upper-case hex characters in 8-4-4-4-12 groups.
    std::string GetDeviceId() const;
    // A new random GUID: 36 lower-case hex characters in 8-4-4-4-12 groups.
    std::string NewGuidString() const;
    // The device's idiom.
    std::string GetDeviceProperty() const;
    // kSystemPrefix followed by the system version.
    std::string GetSystemDescription() const;
    std::string GetPlatformName() const;
};

}  // namespace core
