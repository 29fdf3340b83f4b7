#pragma once

#include "platform/dispatch/Task.h"

#include <chrono>
#include <string>

namespace core {

// Fetches a text from any URL, with a fixed text in place of a failure.
class RemoteTextService {
public:
    static constexpr std::chrono::milliseconds kTimeout{4000};
    static constexpr const char* kUnavailableText = "The text is not available right now.";
    static constexpr const char* kFetchingText = "Fetching a remote text";
    static constexpr const char* kFailedText = "Remote text fetch failed: ";

    static RemoteTextService& Instance();

    // The body of url, or kUnavailableText after any failure (logged).
    platform::dispatch::Task<std::string> FetchText(std::string url, std::chrono::milliseconds timeout = kTimeout) const;

private:
    RemoteTextService() = default;
};

}  // namespace core
