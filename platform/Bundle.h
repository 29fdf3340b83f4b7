#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The app bundle's information file, resources/Info.json: version text and
// service settings. A --service launch option replaces "ServiceBaseAddress"
// (and the status address and host name that belong to it).
class Bundle {
public:
    static constexpr const char* kInfoFileName = "Info.json";
    static constexpr const char* kVersionKey = "Version";
    static constexpr const char* kServiceBaseAddressKey = "ServiceBaseAddress";
    static constexpr const char* kServiceStatusAddressKey = "ServiceStatusAddress";
    static constexpr const char* kServiceHostNameKey = "ServiceHostName";
    // Optional: a map tile server, as an http(s) URL template with {z}, {x}
    // and {y}; without it the map draws only its own ground.
    static constexpr const char* kMapTileAddressKey = "MapTileAddress";

    static std::shared_ptr<Bundle> CreateDefault();  // reads the resources folder's Info.json
    explicit Bundle(nlohmann::json info);

    std::string Version() const;
    // A text entry, or none when missing or not a text.
    std::optional<std::string> Text(const std::string& key) const;
    const nlohmann::json& Info() const { return info_; }

private:
    nlohmann::json info_;
};

}  // namespace platform
