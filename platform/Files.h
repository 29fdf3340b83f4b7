#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The app's two folders. Documents: --documents, else $XDG_DATA_HOME/sivarond
// (~/.local/share/sivarond). Resources: --resources, else `resources` beside the program.
// Back-end modules: --modules, else beside the program.
class Files {
public:
    static std::filesystem::path DocumentsFolder();  // created when missing
    static std::filesystem::path ResourcesFolder();
    static std::filesystem::path Resource(const std::string& relative);
    static std::filesystem::path ModulesFolder();

    // Per-user configuration folder outside the documents folder (device data).
    static std::filesystem::path ConfigFolder();  // created when missing
    // Per-user folder for data that can be fetched again (map tiles):
    // $XDG_CACHE_HOME/sivarond (~/.cache/sivarond).
    static std::filesystem::path CachesFolder();  // created when missing

    // Test only: overrides a folder (empty path: back to the default).
    static void OverrideDocumentsFolder(const std::filesystem::path& folder);
    static void OverrideResourcesFolder(const std::filesystem::path& folder);
    static void OverrideCachesFolder(const std::filesystem::path& folder);
};

}  // namespace platform
