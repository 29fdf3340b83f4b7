#pragma once

#include "platform/dispatch/Task.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <memory>

namespace platform::net {

// Sends HTTP requests without a thread per request.
class HttpClient {
public:
    static std::shared_ptr<HttpClient> CreateDefault();  // the libcurl client
    virtual ~HttpClient() = default;

    // Completes on the worker pool. Any status is a response; a bad URL, a
    // transport failure or the time-out throw HttpError.
    virtual dispatch::Task<HttpResponse> Send(HttpRequest request) = 0;
};

}  // namespace platform::net
