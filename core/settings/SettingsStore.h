#pragma once

#include "core/settings/SettingEntry.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// The process-wide key/value store of texts, kept as one indented JSON file in
// the documents folder and rewritten on every change. Safe to use from any
// thread.
class SettingsStore {
public:
    static constexpr const char* kFileName = "Settings.json";
    // An unreadable settings file is moved aside under this suffix (then -2,
    // -3, ...) so the next change does not overwrite what it held; a file
    // read in part (items that are no setting left out) is copied there.
    static constexpr const char* kUnreadableSuffix = ".unreadable";
    // What the user is told (platform::UserNotices), followed by the kept file's path
    // or why it could not be kept.
    static constexpr const char* kUnreadableTitle = "Settings could not be read";
    static constexpr const char* kMovedAsideText =
        "The settings file is damaged. The app has started with fresh settings; the profile may need to be "
        "entered again. The old file is kept as ";
    static constexpr const char* kNotMovedAsideText =
        "The settings file is damaged, and the app has started with fresh settings. The old file could not be "
        "set aside: ";
    static constexpr const char* kCopiedAsideText =
        "Part of the settings file could not be read and is left out. A copy of the whole file is kept as ";
    static constexpr const char* kReplacedText =
        "Some characters in the settings file could not be read and were replaced. A copy of the whole file is kept "
        "as ";
    static constexpr const char* kKeyMember = "Key";
    static constexpr const char* kValueMember = "Value";
    static constexpr const char* kExtraMember = "Extra";

    static SettingsStore& Instance();
    // Test only: the next Instance() reads the file of the current documents folder.
    static void ResetForTest();

    std::filesystem::path FilePath() const { return path_; }
    std::vector<SettingEntry> Entries() const;  // in the order keys were first added

    std::optional<SettingEntry> FindEntry(std::string_view key) const;
    std::optional<std::string> GetValue(std::string_view key) const;
    // 0 when the value is none; otherwise the value as a decimal integer.
    // Throws std::invalid_argument or std::out_of_range when it is not one.
    int GetInt(std::string_view key) const;

    // Update or append, then rewrite the file. A failed write throws; the
    // new value stays in memory either way.
    void SetValue(std::string_view key, std::optional<std::string> value);
    void SetInt(std::string_view key, int value);
    // Several SetValue in order, with one rewrite of the file for them all.
    void SetValues(std::vector<std::pair<std::string, std::optional<std::string>>> values);

    // Rewrites the file atomically (a temporary file beside it, then a rename).
    void Save();
    // Refills the entries from the file; a missing or unreadable one gives none.
    // A value that is not text reads as its JSON text; an item that is no
    // setting (not an object, or without a key) is left out and the rest kept.
    void Load();

private:
    SettingsStore();

    void SetLocked(std::string_view key, std::optional<std::string> value);
    void SaveLocked();
    std::filesystem::path AsidePathLocked() const;
    void MoveAsideLocked(const std::string& reason);
    // `told`: what the user is told, followed by the copy's path.
    void CopyAsideLocked(const std::string& reason, const char* told);

    mutable std::mutex mutex_;
    std::filesystem::path path_;
    std::vector<SettingEntry> entries_;
};

}  // namespace core
