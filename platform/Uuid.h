#pragma once

#include <string>

namespace platform {

// Random (version 4) unique identifiers in their 36-character text form.
class Uuid {
public:
    enum class Case { Lower, Upper };
    static std::string NewText(Case letters);
};

}  // namespace platform
