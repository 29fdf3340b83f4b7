/*
 * Works out where the app keeps its files. Documents and resources come from the first that is set
 * of an override, a launch option and a default. The overrides are shared by all threads under one
 * mutex, and each call works out its answer anew, so a changed override or option counts from the
 * next call.
 */
#include "platform/Files.h"

#include "platform/LaunchOptions.h"


#include <cstdlib>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex overrideMutex;
std::optional<fs::path> documentsOverride;
std::optional<fs::path> resourcesOverride;
std::optional<fs::path> cachesOverride;

// An empty variable counts as unset. With XDG_CACHE_HOME unset and HOME=/home/u, ".cache" gives
// /home/u/.cache; without HOME it gives /tmp/.cache.
fs::path XdgFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && *value) return fs::path(value);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / fallbackUnderHome;
}

fs::path ProgramFolder() {
    std::error_code ec;
    // The link leads to the running program, so the result depends on the working directory only
    // when the link cannot be read.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path Ensure(fs::path folder) {
    std::error_code ec;
    // With an error code passed, a folder that cannot be created does not throw; the path is
    // returned either way.
    fs::create_directories(folder, ec);
    return folder;
}

}  // namespace

fs::path Files::DocumentsFolder() {
    {
        std::lock_guard lock(overrideMutex);
        if (documentsOverride) return Ensure(*documentsOverride);
    }
    if (auto option = LaunchOptions::Current().documents) return Ensure(fs::path(*option));
    return Ensure(XdgFolder("XDG_DATA_HOME", ".local/share") / "sivarond");
}

fs::path Files::ResourcesFolder() {
    {
        std::lock_guard lock(overrideMutex);
        if (resourcesOverride) return *resourcesOverride;
    }
    if (auto option = LaunchOptions::Current().resources) return fs::path(*option);
    return ProgramFolder() / "resources";
}

fs::path Files::Resource(const std::string& relative) { return ResourcesFolder() / relative; }

fs::path Files::ModulesFolder() {
    if (auto option = LaunchOptions::Current().modules) return fs::path(*option);
    return ProgramFolder();
}

fs::path Files::ConfigFolder() { return Ensure(XdgFolder("XDG_CONFIG_HOME", ".config") / "sivarond"); }

fs::path Files::CachesFolder() {
    {
        std::lock_guard lock(overrideMutex);
        if (cachesOverride) return Ensure(*cachesOverride);
    }
    return Ensure(XdgFolder("XDG_CACHE_HOME", ".cache") / "sivarond");
}

void Files::OverrideDocumentsFolder(const fs::path& folder) {
    std::lock_guard lock(overrideMutex);
    documentsOverride = folder.empty() ? std::nullopt : std::optional<fs::path>(folder);
}

void Files::OverrideResourcesFolder(const fs::path& folder) {
    std::lock_guard lock(overrideMutex);
    resourcesOverride = folder.empty() ? std::nullopt : std::optional<fs::path>(folder);
}

void Files::OverrideCachesFolder(const fs::path& folder) {
    std::lock_guard lock(overrideMutex);
    cachesOverride = folder.empty() ? std::nullopt : std::optional<fs::path>(folder);
}

}  // namespace platform
