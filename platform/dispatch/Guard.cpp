/*
 * Rethrows the stored exception to sort it by type; OwnerGone is itself a std::exception, so its
 * handler must come first to keep it out of the log.
 */
#include "platform/dispatch/Guard.h"

#include "platform/Log.h"
#include "platform/dispatch/OwnerGone.h"

#include <string>

namespace platform::dispatch {

void ReportFailure(std::string_view context, std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const OwnerGone&) {
    } catch (const std::exception& e) {
        LogLine(std::string(context) + " failed: " + e.what());
    } catch (...) {
        LogLine(std::string(context) + " failed with an exception that is not a std::exception");
    }
}

}  // namespace platform::dispatch
