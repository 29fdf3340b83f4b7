#pragma once

#include "platform/Log.h"

#include <exception>
#include <string>
#include <string_view>

namespace platform::ui {

// Runs app code (a view's handler or completion) from Qt's event dispatch,
// where an exception must not unwind: it is logged with `what` instead.
template <class Handler>
void CallGuarded(std::string_view what, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        LogLine("ui: " + std::string(what) + " failed: " + e.what());
    } catch (...) {
        LogLine("ui: " + std::string(what) + " failed");
    }
}

// The same for a handler that answers: `fallback` when it failed.
template <class Result, class Handler>
Result CallGuarded(std::string_view what, Handler&& handler, Result fallback) {
    CallGuarded(what, [&] { fallback = handler(); });
    return fallback;
}

}  // namespace platform::ui
