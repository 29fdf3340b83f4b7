// The recognition service's answer, read as the recognition request reads it,
// then written back as the spotting store writes it.
#include "core/results/RecognitionResult.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto result = core::RecognitionResult::FromJsonText(text);
        if (!result) return 0;
        const nlohmann::json back = *result;
        (void)back.dump();
        (void)result->Extended({})->BestMatch();
    } catch (const std::exception&) {
        // a malformed answer: the request fails with this error
    }
    return 0;
}
