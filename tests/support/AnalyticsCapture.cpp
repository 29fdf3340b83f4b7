/*
 * Gives the platform an analytics kit that writes to a temporary outbox file, and reads that file
 * back as JSON. The kit shares its virtual clock with the capture, so Hits moves time on by one
 * dispatch interval instead of sleeping. The destructor takes the kit out before it deletes the
 * folder.
 */
#include "AnalyticsCapture.h"

#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testing_support {

namespace {
constexpr double kIntervalSeconds = 1.0;
}

// The process id keeps parallel test runs apart, and the counter separates two calls that read the
// same clock stamp.
std::filesystem::path MakeTempFolder(const std::string& prefix) {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto folder = std::filesystem::temp_directory_path() /
                  (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                   std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

AnalyticsCapture::AnalyticsCapture()
    : clock(std::make_shared<platform::dispatch::VirtualScheduler>()), folder_(MakeTempFolder("analytics")) {
    outbox = folder_ / platform::analytics::Kit::kOutboxFileName;
    platform::analytics::Kit::Options options;
    options.outboxPath = outbox;
    options.scheduler = clock;
    kit = std::make_shared<platform::analytics::Kit>(std::move(options));
    kit->SetDispatchInterval(kIntervalSeconds);
    kit->GetTracker(kTrackingId);
    platform::Platform::Instance().Install<platform::analytics::Kit>(kit);
}

AnalyticsCapture::~AnalyticsCapture() {
    platform::Platform::Instance().Install<platform::analytics::Kit>(nullptr);
    kit.reset();
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::vector<nlohmann::json> AnalyticsCapture::Hits() {
    clock->Advance(std::chrono::milliseconds(static_cast<long>(kIntervalSeconds * 1000)));
    return ReadJsonLines(outbox);
}

}  // namespace testing_support
