#pragma once

#include <string>

namespace core {

// The app's version text, from the bundle's Info.json.
class AppInfo {
public:
    static std::string GetVersion();
};

}  // namespace core
