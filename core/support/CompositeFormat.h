#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Service URLs are a fixed format text with numbered places ({0}, {1}, ...)
// filled with the default text form of each argument. The forms never depend on
// the process locale, so a request reads the same on every machine.
class CompositeFormat {
public:
    // Fills each {n} with args[n]; "{{" and "}}" stand for single braces. A place
    // without an argument or an unbalanced brace throws std::invalid_argument.
    static std::string Apply(std::string_view format, std::initializer_list<std::string> args);

    // General format, up to 15 significant digits, '.' as separator (1E-05 for tiny values).
    static std::string Text(double value);
    static std::string Text(int32_t value);
    static std::string Text(bool value);  // True or False
    static std::string Text(const std::optional<std::string>& value);  // none is the empty text
    static std::string Text(const char* value) = delete;  // would otherwise pick the bool form

    // Escapes a text for a URL query value: every byte except letters, digits
    // and - _ . ~ becomes %XX (a blank is %20).
    static std::string EscapeQueryValue(std::string_view text);
};

}  // namespace core
