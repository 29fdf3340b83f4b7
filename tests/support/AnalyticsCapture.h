#pragma once

#include "platform/analytics/Kit.h"
#include "platform/dispatch/VirtualScheduler.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <vector>

namespace testing_support {

// Installs an analytics kit on its own virtual clock that writes to a private
// outbox file, and obtains its default tracker, so a test can read back the
// hits that the code under test sent.
class AnalyticsCapture {
public:
    static constexpr const char* kTrackingId = "TEST-TRACKING-ID";

    AnalyticsCapture();
    ~AnalyticsCapture();  // uninstalls the kit and removes its folder
    AnalyticsCapture(const AnalyticsCapture&) = delete;
    AnalyticsCapture& operator=(const AnalyticsCapture&) = delete;

    // Lets one dispatch interval pass and returns every hit delivered so far, oldest first.
    std::vector<nlohmann::json> Hits();

    std::shared_ptr<platform::dispatch::VirtualScheduler> clock;
    std::shared_ptr<platform::analytics::Kit> kit;
    std::filesystem::path outbox;

private:
    std::filesystem::path folder_;
};

// The JSON lines of a file, or none when it does not exist.
std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& file);

// A fresh empty folder under the system's temporary folder.
std::filesystem::path MakeTempFolder(const std::string& prefix);

}  // namespace testing_support
