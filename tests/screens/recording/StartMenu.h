#pragma once

#include "support/ScreenHarness.h"

#include <stdexcept>
#include <string>

namespace testing_support {

// Opens the start screen's menu and taps `item` once the menu has slid in far
// enough to be tapped; false when it never could be.
inline bool TapStartMenuItem(ScreenHarness& app, const std::string& item) {
    app.Tap("btnToggleMenu");
    return app.WaitUntil([&] {
        try {
            app.Tap(item);
            return true;
        } catch (const std::logic_error&) {
            return false;
        }
    });
}

}  // namespace testing_support
