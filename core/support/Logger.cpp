/*
 * Puts the level's prefix before the message and hands the finished line to the platform log.
 */
#include "core/support/Logger.h"

#include "platform/Log.h"

namespace core {

void Logger::Log(int level, std::string_view message) {
    if (level < 0 || level > 3) return;
    std::string line(kPrefixes[level]);
    line += message;
    platform::LogLine(line);
}

void Logger::Log(std::string_view message) { Log(0, message); }

}  // namespace core
