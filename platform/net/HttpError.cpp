/*
 * Builds the text and the fields of an HTTP failure, with the kind's fixed name leading the
 * message.
 */
#include "platform/net/HttpError.h"

namespace platform::net {

// Interrupted implies a connection, so reached_ becomes true even when the caller left the
// argument at false.
HttpError::HttpError(Kind kind, const std::string& message, long status, bool reached)
    : std::runtime_error(std::string(KindName(kind)) + ": " + message), kind_(kind), status_(status),
      reached_(reached || kind == Kind::Interrupted) {}

std::string_view HttpError::KindName(Kind kind) {
    switch (kind) {
        case Kind::BadUrl: return "bad URL";
        case Kind::BadRequest: return "bad request";
        case Kind::Transport: return "transport failure";
        case Kind::Timeout: return "time-out";
        case Kind::Status: return "HTTP error status";
        case Kind::TooLarge: return "answer too large";
        case Kind::Redirect: return "redirect not followed";
        case Kind::Interrupted: return "answer broken off";
    }
    // Only a value outside the enumerators gets here.
    return "HTTP error";
}

}  // namespace platform::net
