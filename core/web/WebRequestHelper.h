#pragma once

#include "platform/dispatch/Task.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The app's HTTP operations on the platform client. Every task completes on
// the worker pool.
class WebRequestHelper {
public:
    static constexpr std::chrono::milliseconds kGetTimeout{30000};
    static constexpr std::chrono::milliseconds kPostTimeout{9000};
    static constexpr const char* kPostMethod = "POST";
    static constexpr const char* kPostContentType = "application/json";
    static constexpr const char* kGetLogText = "Web request: GET ";
    static constexpr const char* kGetFailedText = "Web request failed: ";
    static constexpr const char* kPostLogText = "Web request: POST ";
    static constexpr const char* kPostAnswerText = "Web request answer: ";
    static constexpr const char* kHiddenQuery = "?(query not shown)";
    // Every answer of the service is a few kilobytes at most; a larger one
    // fails its request.
    static constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;
    // The console shows this much of an answer, whole for every usual one.
    static constexpr std::size_t kLoggedAnswerBytes = 2048;

    WebRequestHelper() = delete;

    // GET of an absolute URL: the body, or none after any failure (logged).
    static platform::dispatch::Task<std::optional<std::string>> GetText(std::string url,
                                                                       std::chrono::milliseconds timeout = kGetTimeout);

    // POST of a JSON body to the service's base address followed directly by
    // url. Failures, error statuses included, reach the caller.
    static platform::dispatch::Task<std::string> PostText(std::string url, std::string body,
                                                          std::chrono::milliseconds timeout = kPostTimeout);

    // GET that treats any status other than 2xx as an HttpError; nothing logged.
    static platform::dispatch::Task<std::string> Fetch(std::string url, std::chrono::milliseconds timeout);

    // The service's base address from the bundle ("" when not configured).
    static std::string BaseAddress();

    // A URL for the console: the query can carry keys, e-mail addresses and
    // positions, so it is left out.
    static std::string LoggableUrl(const std::string& url);
    // An answer for the console: a bounded prefix of it.
    static std::string LoggableAnswer(std::string_view answer);
};

}  // namespace core
