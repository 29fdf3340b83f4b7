#include "platform/net/HttpClient.h"

#include "platform/BackEndModule.h"
#include "platform/dispatch/TaskCompletionSource.h"
#include "platform/dispatch/ThreadPool.h"

namespace platform::net {

namespace {

// Stands in for the client when the network module cannot be loaded.
class MissingHttpClient final : public HttpClient {
public:
    explicit MissingHttpClient(std::string reason) : reason_(std::move(reason)) {}

    // Fails on the worker pool, as the real client's failures do.
    dispatch::Task<HttpResponse> Send(HttpRequest) override {
        dispatch::TaskCompletionSource<HttpResponse> failure;
        dispatch::ThreadPool::Shared().Post([failure, reason = reason_]() mutable {
            failure.SetException(std::make_exception_ptr(HttpError(HttpError::Kind::Transport, reason)));
        });
        return failure.GetTask();
    }

private:
    std::string reason_;
};

}  // namespace

std::shared_ptr<HttpClient> HttpClient::CreateDefault() {
    using Maker = HttpClient*();
    std::string error;
    if (auto* make = BackEndModule::Load<Maker>(BackEndModule::kNetwork, error))
        return std::shared_ptr<HttpClient>(make());
    return std::make_shared<MissingHttpClient>(std::move(error));
}

}  // namespace platform::net
