#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

// One HTTP exchange to send. The client takes it over whole: pass it with
// std::move, and the body is never copied on its way out.
struct HttpRequest {
    // Far more than any answer the app expects; a larger one is an error.
    static constexpr std::size_t kDefaultMaxResponseBytes = 4 * 1024 * 1024;

    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // absolute http(s) URL
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{30000};  // for the whole exchange, redirects included
    // The largest answer body accepted; the transfer stops as soon as it is passed.
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
};

}  // namespace platform::net
