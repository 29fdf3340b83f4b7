// The settings file as the settings store loads it at launch.
#include "core/settings/SettingsStore.h"
#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path Documents() {
    // Runs once per process, on the first input. The process id in the name keeps fuzzers running
    // side by side out of each other's files.
    static const fs::path folder = [] {
        const auto path = fs::temp_directory_path() / ("sivarond-settings-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
        platform::Files::OverrideDocumentsFolder(path);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = Documents();
    // Empties the folder so that nothing left by an earlier input affects this one.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before Load reads it.
    std::ofstream(folder / core::SettingsStore::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Load never throws: an unreadable file is set aside.
    auto& store = core::SettingsStore::Instance();
    store.Load();
    for (const auto& entry : store.Entries()) (void)store.GetValue(entry.Key);
    return 0;
}
