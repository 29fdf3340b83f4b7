#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Parses JSON text that comes from outside (service answers, files). The
// nesting depth is bounded: turning a value back into text, comparing or
// copying it recurses once per level, so an answer nested 100,000 levels deep
// would otherwise overflow the stack long after it was read.
class JsonText {
public:
    // Containers inside containers, the outermost counting as 1. Every answer
    // the service sends stays far below this.
    static constexpr int kMaxDepth = 64;
    // Error messages quote at most this much of the text.
    static constexpr std::size_t kMaxQuotedBytes = 160;

    JsonText() = delete;

    // The value of text; throws std::runtime_error for text that is not JSON
    // or that nests more than maxDepth containers.
    static nlohmann::json Parse(std::string_view text, int maxDepth = kMaxDepth);

    // At most maxBytes of text, cut at a character boundary, with a note of
    // the full length when cut: a bounded quote of outside text for the console.
    static std::string Excerpt(std::string_view text, std::size_t maxBytes = kMaxQuotedBytes);
};

}  // namespace core
