#include "core/support/JsonText.h"

#include <stdexcept>

namespace core {

nlohmann::json JsonText::Parse(std::string_view text, int maxDepth) {
    // The parser itself keeps its nesting on the heap; the callback sees the
    // number of enclosing containers before each new one is opened.
    const auto bounded = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw std::runtime_error("JSON text nested deeper than " + std::to_string(maxDepth) + " levels");
        return true;
    };
    try {
        return nlohmann::json::parse(text, bounded);
    } catch (const nlohmann::json::exception& e) {
        // The parser's message quotes the token it failed in, which can be
        // the whole text (an unterminated string).
        throw std::runtime_error(Excerpt(e.what()));
    }
}

std::string JsonText::Excerpt(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace core
