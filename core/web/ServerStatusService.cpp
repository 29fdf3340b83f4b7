/*
 * Checks the service with one GET of the address the bundle gives, read anew for every check. A
 * successful answer counts even with an empty body; only a failure gives none.
 */
#include "core/web/ServerStatusService.h"

#include "core/support/Logger.h"
#include "core/web/WebRequestHelper.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"

namespace core {

ServerStatusService& ServerStatusService::Instance() {
    static ServerStatusService instance;
    return instance;
}

std::string ServerStatusService::StatusAddress() {
    return platform::Platform::Instance().Get<platform::Bundle>()->Text(kStatusAddressKey).value_or("");
}

platform::dispatch::Task<std::optional<std::string>> ServerStatusService::FetchText(
    std::chrono::milliseconds timeout) const {
    Logger::Log(kCheckingText);
    std::string failure;
    try {
        // The address is looked up inside the try, so an exception from the lookup also ends as
        // none.
        co_return co_await WebRequestHelper::Fetch(StatusAddress(), timeout);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    Logger::Log(kFailedText + failure);
    co_return std::nullopt;
}

}  // namespace core
