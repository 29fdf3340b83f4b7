#pragma once

#include <string_view>

namespace platform {

// The platform layer's own console line (the app's Logger lives above it).
void LogLine(std::string_view text);

}  // namespace platform
