#include "platform/Bundle.h"

#include "platform/Files.h"
#include "platform/LaunchOptions.h"
#include "platform/Log.h"

#include <QString>
#include <QUrl>

#include <fstream>

namespace platform {

namespace {

// Another service replaces the base address, and with it the status address
// under the old base and the host name, so every check looks at the same server.
void UseService(nlohmann::json& info, std::string base) {
    try {
        base = LaunchOptions::ServiceAddress(base);
    } catch (const std::invalid_argument& e) {
        LogLine(std::string("Bundle: ") + e.what());  // the launch refuses such an option; a test may not
    }
    const auto text = [&](const char* key) {
        auto it = info.find(key);
        return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string oldBase = text(Bundle::kServiceBaseAddressKey);
    const std::string status = text(Bundle::kServiceStatusAddressKey);
    if (!oldBase.empty() && status.rfind(oldBase, 0) == 0)
        info[Bundle::kServiceStatusAddressKey] = base + status.substr(oldBase.size());
    const QString host = QUrl(QString::fromStdString(base)).host();
    if (!host.isEmpty()) info[Bundle::kServiceHostNameKey] = host.toStdString();
    info[Bundle::kServiceBaseAddressKey] = base;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::CreateDefault() {
    const auto path = Files::Resource(kInfoFileName);
    nlohmann::json info = nlohmann::json::object();
    std::ifstream in(path);
    if (!in) {
        LogLine("Bundle: cannot read " + path.string());
    } else {
        try {
            info = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            // Only the position: the parser's message quotes the file, which holds the signing key.
            LogLine("Bundle: " + path.string() + " is not valid JSON (at byte " + std::to_string(e.byte) + ")");
        } catch (const std::exception&) {
            LogLine("Bundle: cannot read " + path.string() + " as JSON");
        }
        if (!info.is_object()) info = nlohmann::json::object();
    }
    if (auto service = LaunchOptions::Current().service) UseService(info, *service);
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
