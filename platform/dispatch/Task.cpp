#include "platform/dispatch/Task.h"

#include "platform/Log.h"

#include <stdexcept>

namespace platform::dispatch::detail {

void ReportUnobservedException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        LogLine(std::string("Unobserved exception in an asynchronous operation: ") + e.what());
    } catch (...) {
        LogLine("Unobserved exception in an asynchronous operation");
    }
}

}  // namespace platform::dispatch::detail
