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
    // Interrupted: the server was reached and its answer had begun, or the
    // connection closed, before the answer was whole.
    enum class Kind { BadUrl, BadRequest, Transport, Timeout, Status, TooLarge, Redirect, Interrupted };

    // `reached`: a connection to the server was made (a time-out then means it
    // stopped answering, not that it could not be found).
    HttpError(Kind kind, const std::string& message, long status = 0, bool reached = false);

    Kind GetKind() const noexcept { return kind_; }
    long Status() const noexcept { return status_; }
    bool Reached() const noexcept { return reached_; }

    static std::string_view KindName(Kind kind);

private:
    Kind kind_;
    long status_;
    bool reached_;
};

}  // namespace platform::net
