#pragma once

#include <optional>
#include <string>

namespace core {

// One entry of an information list.
struct InfoItem {
    std::optional<std::string> Title;
    std::optional<std::string> Text;
    std::optional<std::string> Link;
    std::optional<std::string> ImageName;
};

}  // namespace core
