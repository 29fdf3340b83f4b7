/*
 * Decodes Base64 strictly, four letters to three bytes at a time, through a lookup table built at
 * compile time. Any departure from the padded form gives no result rather than a partial one.
 */
#include "Base64Decoder.h"

#include <array>
#include <cstdint>

namespace recognition_service {

namespace {

constexpr std::array<int8_t, 256> Table() {
    std::array<int8_t, 256> table{};
    // -1 marks characters outside the alphabet. '=' is among them, so padding anywhere but at the
    // very end is refused.
    for (auto& value : table) value = -1;
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto kTable = Table();

}  // namespace

std::optional<std::string> Base64Decoder::Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        const std::size_t letters = last ? 4 - padding : 4;
        uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            int value = 0;
            if (i < letters) {
                value = kTable[static_cast<unsigned char>(text[at + i])];
                if (value < 0) return std::nullopt;
            }
            // Padding counts as zero bits. "TQ==" has the values 19 and 16, making the group
            // 0x4D0000 and the single byte 'M'; "TR==" makes 0x4D1000 and is refused for its
            // leftover bits.
            group = (group << 6) | uint32_t(value);
        }
        // Bits beyond the last byte must be zero, so that one text reads one way.
        if ((letters == 2 && (group & 0xFFFF) != 0) || (letters == 3 && (group & 0xFF) != 0)) return std::nullopt;
        bytes += char(group >> 16);
        if (letters > 2) bytes += char((group >> 8) & 0xFF);
        if (letters > 3) bytes += char(group & 0xFF);
    }
    return bytes;
}

}  // namespace recognition_service
