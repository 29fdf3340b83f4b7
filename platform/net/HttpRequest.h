#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

// One HTTP exchange to send: the client copies nothing it does not need.
struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // absolute http(s) URL
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{30000};  // for the whole exchange
};

}  // namespace platform::net
