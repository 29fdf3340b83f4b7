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
    static constexpr long kMaxRedirects = 10;

    // The libcurl client of the network module. Without the module, a client
    // whose every request fails with the missing message.
    static std::shared_ptr<HttpClient> CreateDefault();
    virtual ~HttpClient() = default;

    // Completes on the worker pool. Any status is a response; a bad URL, a
    // transport failure, the time-out, an answer larger than the request
    // allows and a redirect that is not followed throw HttpError. Redirects
    // are followed only within the request's origin (scheme, host and port),
    // with the same method and body: a POST never turns into a GET.
    virtual dispatch::Task<HttpResponse> Send(HttpRequest request) = 0;
    // At exit: stops the I/O; requests still open and later ones fail with
    // HttpError (delivered on the worker pool).
    virtual void Shutdown() {}
};

}  // namespace platform::net
