#include "core/settings/SettingsStore.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
using nlohmann::json;

namespace core {

namespace {

std::mutex instanceMutex;
std::unique_ptr<SettingsStore> instance;

std::optional<std::string> OptionalText(const json& object, const char* member) {
    const auto it = object.find(member);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string("member ") + member + " is not a text");
    return it->get<std::string>();
}

std::vector<SettingEntry> EntriesFromJson(const json& list) {
    if (!list.is_array()) throw std::invalid_argument("the settings are not a list");
    std::vector<SettingEntry> entries;
    for (const auto& item : list) {
        if (!item.is_object()) throw std::invalid_argument("a setting is not an object");
        auto key = OptionalText(item, SettingsStore::kKeyMember);
        if (!key) throw std::invalid_argument("a setting has no key");
        entries.push_back({std::move(*key), OptionalText(item, SettingsStore::kValueMember),
                           OptionalText(item, SettingsStore::kExtraMember)});
    }
    return entries;
}

json TextOrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

void WriteWhole(const fs::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
                         ::fsync(fileno(file)) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        fs::remove(path, ignored);
        throw std::system_error(written ? errno : error, std::generic_category(), "cannot write " + path.string());
    }
}

}  // namespace

SettingsStore& SettingsStore::Instance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance.reset(new SettingsStore());
    return *instance;
}

void SettingsStore::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

SettingsStore::SettingsStore() : path_(platform::Files::DocumentsFolder() / kFileName) {
    platform::LogLine("SettingsStore: settings file " + path_.string());
    Load();
}

std::vector<SettingEntry> SettingsStore::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::optional<SettingEntry> SettingsStore::FindEntry(std::string_view key) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.Key == key) return entry;
    return std::nullopt;
}

std::optional<std::string> SettingsStore::GetValue(std::string_view key) const {
    auto entry = FindEntry(key);
    return entry ? entry->Value : std::nullopt;
}

int SettingsStore::GetInt(std::string_view key) const {
    const auto value = GetValue(key);
    if (!value) return 0;
    std::string_view text(*value);
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first != std::string_view::npos) text = text.substr(first, last - first + 1);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range) throw std::out_of_range("setting " + std::string(key) + " is too large");
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("setting " + std::string(key) + " is not an integer");
    return number;
}

void SettingsStore::SetValue(std::string_view key, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    bool found = false;
    for (auto& entry : entries_) {
        if (entry.Key == key) {
            entry.Value = std::move(value);
            found = true;
            break;
        }
    }
    if (!found) entries_.push_back({std::string(key), std::move(value), std::nullopt});
    SaveLocked();
}

void SettingsStore::SetInt(std::string_view key, int value) { SetValue(key, std::to_string(value)); }

void SettingsStore::Save() {
    std::lock_guard lock(mutex_);
    SaveLocked();
}

void SettingsStore::SaveLocked() {
    json list = json::array();
    for (const auto& entry : entries_)
        list.push_back({{kKeyMember, entry.Key}, {kValueMember, TextOrNull(entry.Value)},
                        {kExtraMember, TextOrNull(entry.Extra)}});
    // Bytes that are not UTF-8 are replaced rather than refusing every later save.
    const std::string text = list.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    fs::path temporary = path_;
    temporary += ".tmp";
    WriteWhole(temporary, text);
    std::error_code ec;
    fs::rename(temporary, path_, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot replace the settings file", path_, ec);
    }
}

void SettingsStore::Load() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;

    std::string text;
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream content;
        if (in) content << in.rdbuf();
        if (!in) {
            MoveAsideLocked("it cannot be read");
            return;
        }
        text = content.str();
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;  // empty: nothing was stored
    try {
        const json list = json::parse(text);
        if (list.is_null()) return;
        entries_ = EntriesFromJson(list);
    } catch (const std::exception& e) {
        entries_.clear();
        MoveAsideLocked(e.what());
    }
}

void SettingsStore::MoveAsideLocked(const std::string& reason) {
    fs::path aside = path_;
    aside += kUnreadableSuffix;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = path_;
        aside += std::string(kUnreadableSuffix) + "-" + std::to_string(n);
    }
    fs::rename(path_, aside, ec);
    if (ec)
        platform::LogLine("SettingsStore: the settings file is unreadable (" + reason + ") and could not be moved aside: " +
                          ec.message());
    else
        platform::LogLine("SettingsStore: the settings file is unreadable (" + reason + "); kept as " + aside.string());
}

}  // namespace core
