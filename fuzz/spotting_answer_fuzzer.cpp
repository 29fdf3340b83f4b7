// The service's answers to a spotting save and delete request.
#include "core/spottings/SpottingManager.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)core::SpottingManager::ReadSaveAnswer(text);
    } catch (const std::exception&) {
        // an unusable answer: logged, the spotting stays as it was
    }
    try {
        core::SpottingManager::ReadDeleteAnswer(text);
    } catch (const std::exception&) {
    }
    return 0;
}
