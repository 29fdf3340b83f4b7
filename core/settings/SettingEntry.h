#pragma once

#include <optional>
#include <string>

namespace core {

// One stored key/value pair of the settings store. Keys compare exactly.
struct SettingEntry {
    std::string Key;
    std::optional<std::string> Value;
    std::optional<std::string> Extra;  // never set by the app; kept for the file's form

    bool operator==(const SettingEntry&) const = default;
};

}  // namespace core
