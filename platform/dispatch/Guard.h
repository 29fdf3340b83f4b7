#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace platform::dispatch {

// Logs that `context` ended with `error` (any exception, also one not derived
// from std::exception); OwnerGone is an expected end and stays quiet.
void ReportFailure(std::string_view context, std::exception_ptr error) noexcept;

// The one guard for every place where Qt, a worker thread or a timer calls
// into our code (actions, transition completions, life-cycle handlers, posted
// items, ticks): an exception never unwinds into the event loop or ends a
// thread, it is logged. True when `work` ended normally.
template <class Work>
bool RunGuarded(std::string_view context, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        ReportFailure(context, std::current_exception());
        return false;
    }
}

// The same for a callback that answers; `fallback` stands in when it failed.
template <class Result, class Work>
Result RunGuarded(std::string_view context, Work&& work, Result fallback) noexcept {
    RunGuarded(context, [&] { fallback = std::forward<Work>(work)(); });
    return fallback;
}

}  // namespace platform::dispatch
