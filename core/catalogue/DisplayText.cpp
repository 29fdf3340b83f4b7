/*
 * Cuts a text down to the span between its first and last non-blank characters; blanks inside the
 * span stay.
 */
#include "core/catalogue/DisplayText.h"

namespace core {

std::string DisplayText::Of(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace core
