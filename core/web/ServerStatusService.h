#pragma once

#include "platform/Bundle.h"
#include "platform/dispatch/Task.h"

#include <chrono>
#include <optional>
#include <string>

namespace core {

// Asks the recognition service's status address whether the service answers.
class ServerStatusService {
public:
    static constexpr const char* kStatusAddressKey = platform::Bundle::kServiceStatusAddressKey;
    static constexpr std::chrono::milliseconds kTimeout{4000};
    static constexpr const char* kCheckingText = "Checking the service status";
    static constexpr const char* kFailedText = "Service status check failed: ";

    static ServerStatusService& Instance();

    // The status text, or none after any failure (logged).
    platform::dispatch::Task<std::optional<std::string>> FetchText(std::chrono::milliseconds timeout = kTimeout) const;

    // From the bundle ("" when not configured).
    static std::string StatusAddress();

private:
    ServerStatusService() = default;
};

}  // namespace core
