/*
 * Builds HTTP requests, sends them through the platform's client and hands back the body of a
 * successful answer. Fetch is the plain GET that throws on failure; GetText wraps it, logging the
 * request and turning exceptions into none. PostText builds its own request on the service's base
 * address and lets exceptions through to its caller. Log lines pass URLs and answers through the
 * Loggable helpers first.
 */
#include "core/web/WebRequestHelper.h"

#include "core/support/JsonText.h"
#include "core/support/Logger.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/net/HttpClient.h"

namespace core {

namespace {

using platform::net::HttpError;
using platform::net::HttpRequest;
using platform::net::HttpResponse;

// Turns an answered but refused request into an exception: a 404 becomes an HttpError of kind
// Status that carries 404 as a number besides the message.
void ThrowUnlessSuccess(const HttpResponse& response) {
    if (!response.IsSuccess())
        throw HttpError(HttpError::Kind::Status,
                        "the server answered with status " + std::to_string(response.status), response.status);
}

}  // namespace

platform::dispatch::Task<std::optional<std::string>> WebRequestHelper::GetText(std::string url,
                                                                              std::chrono::milliseconds timeout) {
    // Logged before the fetch because url is moved from there.
    Logger::Log(kGetLogText + LoggableUrl(url));
    std::string failure;
    try {
        co_return co_await Fetch(std::move(url), timeout);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    Logger::Log(kGetFailedText + failure);
    co_return std::nullopt;
}

// The strings are taken by value so that the coroutine owns them while it is suspended.
platform::dispatch::Task<std::string> WebRequestHelper::PostText(std::string url, std::string body,
                                                                 std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.method = kPostMethod;
    // Joined with no separator, so the slash between the two must come from one of them.
    request.url = BaseAddress() + url;
    request.headers = {{"Content-Type", kPostContentType}};
    request.body = std::move(body);
    request.timeout = timeout;
    request.maxResponseBytes = kMaxAnswerBytes;
    Logger::Log(kPostLogText + LoggableUrl(request.url));

    auto client = platform::Platform::Instance().Get<platform::net::HttpClient>();
    HttpResponse response = co_await client->Send(std::move(request));
    ThrowUnlessSuccess(response);
    Logger::Log(kPostAnswerText + LoggableAnswer(response.body));
    // A member is not moved implicitly on return; without std::move the body would be copied.
    co_return std::move(response.body);
}

platform::dispatch::Task<std::string> WebRequestHelper::Fetch(std::string url, std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = timeout;
    request.maxResponseBytes = kMaxAnswerBytes;
    auto client = platform::Platform::Instance().Get<platform::net::HttpClient>();
    HttpResponse response = co_await client->Send(std::move(request));
    ThrowUnlessSuccess(response);
    co_return std::move(response.body);
}

std::string WebRequestHelper::BaseAddress() {
    auto bundle = platform::Platform::Instance().Get<platform::Bundle>();
    return bundle->Text(platform::Bundle::kServiceBaseAddressKey).value_or("");
}

// Cuts at the first question mark: "/find?q=1" is logged as "/find?(query not shown)", and a URL
// without one stays whole.
std::string WebRequestHelper::LoggableUrl(const std::string& url) {
    const auto mark = url.find('?');
    if (mark == std::string::npos) return url;
    return url.substr(0, mark) + kHiddenQuery;
}

std::string WebRequestHelper::LoggableAnswer(std::string_view answer) {
    return JsonText::Excerpt(answer, kLoggedAnswerBytes);
}

}  // namespace core
