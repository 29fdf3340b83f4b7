#pragma once

#include <stdexcept>
#include <string>

namespace recognition_service {

// A request the service refuses: the HTTP status and a plain-text reason.
class RequestError : public std::runtime_error {
public:
    static constexpr int kBadRequest = 400;
    static constexpr int kForbidden = 403;
    static constexpr int kPayloadTooLarge = 413;
    static constexpr int kUnprocessable = 422;  // well-formed, but the sound cannot be used

    RequestError(int status, const std::string& reason) : std::runtime_error(reason), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

}  // namespace recognition_service
