#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::net {

// A request that did not produce a response. `Status` is not raised by the
// client itself (statuses are responses); callers that treat an error status
// as a failure raise it so that every HTTP failure has one type.
class HttpError : public std::runtime_error {
public:
    // TooLarge: the answer passed the request's maxResponseBytes. Redirect: a
    // redirect the client does not follow (another origin, too many).
    enum class Kind { BadUrl, BadRequest, Transport, Timeout, Status, TooLarge, Redirect };

    HttpError(Kind kind, const std::string& message, long status = 0);

    Kind GetKind() const noexcept { return kind_; }
    long Status() const noexcept { return status_; }

    static std::string_view KindName(Kind kind);

private:
    Kind kind_;
    long status_;
};

}  // namespace platform::net
