#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {

void LogLine(std::string_view text) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace platform
