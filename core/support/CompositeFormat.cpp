/*
 * Builds text from a format and ready-made strings. The Text overloads turn values into strings,
 * EscapeQueryValue prepares one for a query, and Apply puts them in place. Apply does not escape,
 * so a query value must go through EscapeQueryValue first.
 */
#include "core/support/CompositeFormat.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace core {

std::string CompositeFormat::Apply(std::string_view format, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(format.size() + 64);
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw std::invalid_argument("format: unbalanced '}'");
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // Doubled braces are tested before a place, so "{{{0}}}" with the argument 7 gives "{7}".
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        const auto close = format.find('}', i + 1);
        if (close == std::string_view::npos) throw std::invalid_argument("format: unbalanced '{'");
        const auto digits = format.substr(i + 1, close - i - 1);
        size_t index = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The number must fill the whole place: "{}", "{ 0}" and "{0:N}" are refused.
        if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
            throw std::invalid_argument("format: bad place '{" + std::string(digits) + "}'");
        if (index >= args.size()) throw std::invalid_argument("format: no argument for place " + std::string(digits));
        out += args.begin()[index];
        // Goes on after the closing brace. The inserted argument is not scanned again, so braces
        // in it stay as they are.
        i = close;
    }
    return out;
}

std::string CompositeFormat::Text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives 0.3, not 0.30000000000000004. The
    // longest result is far shorter than the buffer, so the error code is not looked at.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    std::string text(buffer, end);
    for (auto& ch : text)
        if (ch == 'e') ch = 'E';
    // Negative zero would otherwise keep its sign.
    if (text == "-0") text = "0";
    return text;
}

std::string CompositeFormat::Text(int32_t value) { return std::to_string(value); }

std::string CompositeFormat::Text(bool value) { return value ? "True" : "False"; }

std::string CompositeFormat::Text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

std::string CompositeFormat::EscapeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes above 0x7F would be negative and index outside kHex. The
        // UTF-8 bytes C3 A9 become %C3%A9.
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '_' || b == '.' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

}  // namespace core
