#include "platform/Bundle.h"

#include "platform/Files.h"
#include "platform/LaunchOptions.h"
#include "platform/Log.h"

#include <fstream>

namespace platform {

std::shared_ptr<Bundle> Bundle::CreateDefault() {
    const auto path = Files::Resource(kInfoFileName);
    nlohmann::json info = nlohmann::json::object();
    std::ifstream in(path);
    if (!in) {
        LogLine("Bundle: cannot read " + path.string());
    } else {
        try {
            info = nlohmann::json::parse(in);
        } catch (const std::exception& e) {
            LogLine("Bundle: " + path.string() + " is not valid JSON: " + e.what());
        }
        if (!info.is_object()) info = nlohmann::json::object();
    }
    if (auto service = LaunchOptions::Current().service) info[kServiceBaseAddressKey] = *service;
    return std::make_shared<Bundle>(std::move(info));
}

Bundle::Bundle(nlohmann::json info) : info_(std::move(info)) {}

std::string Bundle::Version() const { return Text(kVersionKey).value_or(""); }

std::optional<std::string> Bundle::Text(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace platform
