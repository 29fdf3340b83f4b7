/*
 * Downloads a text and turns a failed fetch into a fixed sentence, so a caller awaiting FetchText
 * has a string to show either way.
 */
#include "core/web/RemoteTextService.h"

#include "core/support/Logger.h"
#include "core/web/WebRequestHelper.h"

namespace core {

RemoteTextService& RemoteTextService::Instance() {
    static RemoteTextService instance;
    return instance;
}

platform::dispatch::Task<std::string> RemoteTextService::FetchText(std::string url,
                                                                   std::chrono::milliseconds timeout) const {
    Logger::Log(kFetchingText);
    // Holds the reason beyond the handlers, since e ends with its own, and lets both share one log
    // line.
    std::string failure;
    try {
        co_return co_await WebRequestHelper::Fetch(std::move(url), timeout);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    Logger::Log(kFailedText + failure);
    co_return std::string(kUnavailableText);
}

}  // namespace core
