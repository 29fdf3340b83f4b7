#pragma once

#include <string>
#include <string_view>

namespace core {

// The four-level console log. Levels 0 to 3 each write one line with their own
// prefix; any other level writes nothing.
class Logger {
public:
    static constexpr std::string_view kPrefixes[4] = {"[Sivarond] ", "[Sivarond:1] ", "[Sivarond:2] ",
                                                      "[Sivarond:ERROR] "};

    static void Log(int level, std::string_view message);
    static void Log(std::string_view message);
};

}  // namespace core
