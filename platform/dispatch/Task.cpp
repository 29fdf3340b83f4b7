/*
 * Logs the exception of a task nobody awaited through ReportFailure, so OwnerGone stays quiet here
 * too.
 */
#include "platform/dispatch/Task.h"

#include "platform/dispatch/Guard.h"

namespace platform::dispatch::detail {

void ReportUnobservedException(std::exception_ptr error) {
    ReportFailure("An asynchronous operation nobody awaited", std::move(error));
}

}  // namespace platform::dispatch::detail
