#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::net {

// The final response (after the redirects followed); any status, error
// statuses included.
struct HttpResponse {
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    bool IsSuccess() const { return status >= 200 && status < 300; }
};

}  // namespace platform::net
