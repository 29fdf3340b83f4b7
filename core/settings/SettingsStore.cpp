/*
 * Keeps an ordered list of text entries in memory and mirrors it in one JSON file. Loading passes
 * the bytes through a blank check, a repair of unreadable bytes, the JSON parse and a reading item
 * by item; a file that fails as a whole is moved aside and leaves the list empty, while a partial
 * loss is copied aside and the rest used. A change runs the other way, from SetLocked in memory to
 * SaveLocked, which writes the whole list afresh. The entries are guarded by mutex_, which is not
 * recursive, so methods ending in Locked expect it held and must not take it again.
 */
#include "core/settings/SettingsStore.h"

#include "core/support/JsonText.h"
#include "platform/UserNotices.h"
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

// Guards the creation and reset of the instance, not its contents. The constructor runs Load under
// this lock, so nothing reached from there may ask for Instance() again.
std::mutex instanceMutex;
std::unique_ptr<SettingsStore> instance;

// A member that is not text (a number, say, from an edit by hand) is read as
// its JSON text rather than costing the whole file.
std::optional<std::string> OptionalText(const json& object, const char* member) {
    const auto it = object.find(member);
    // A missing member and a null one both read as none, so an item whose key is null counts as
    // having no key.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // The number 42 becomes the text 42, and the next save writes it as a JSON string.
    return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

struct ReadEntries {
    std::vector<SettingEntry> entries;
    std::size_t skipped = 0;  // items that are not a setting: no object, or no key
};

// Order and duplicates stay as they are in the file. Lookups stop at the first match, so the first
// of two equal keys is the one in effect.
ReadEntries EntriesFromJson(const json& list) {
    ReadEntries read;
    for (const auto& item : list) {
        auto key = item.is_object() ? OptionalText(item, SettingsStore::kKeyMember) : std::nullopt;
        if (!key) {
            ++read.skipped;
            continue;
        }
        read.entries.push_back({std::move(*key), OptionalText(item, SettingsStore::kValueMember),
                                OptionalText(item, SettingsStore::kExtraMember)});
    }
    return read;
}

// Bytes inside a JSON text that no JSON reader takes: a sequence that is not
// UTF-8 (text saved in another encoding, a damaged byte) or a control byte.
// Each becomes U+FFFD, so that they cost the text they stand in and not the
// whole file. Bytes outside texts are left alone: there they are damage to
// the file's structure. Returns how many were replaced.
std::size_t ReplaceUnreadableBytes(std::string& text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    std::size_t replaced = 0;
    // A quote after a backslash must not end the text: in "a\"b" the backslash sets escaped, the
    // quote after it only clears the flag, and the last quote closes the text.
    bool inText = false, escaped = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
    const auto sequence = [&](std::size_t at) -> std::size_t {
        const unsigned char lead = bytes[at];
        std::size_t length = 0;
        // The narrower bounds also refuse overlong forms (E0 followed by less than A0, F0 by less
        // than 90) and values above U+10FFFF (F4 followed by more than 8F).
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else
            return 0;
        // The length is tested first, so a sequence cut short by the end of the text is not read
        // past it.
        if (size - at < length || bytes[at + 1] < low || bytes[at + 1] > high) return 0;
        for (std::size_t i = 2; i < length; ++i)
            if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF) return 0;
        return length;
    };
    std::size_t copied = 0;  // bytes of text up to here are in out, or need not be
    // Sound stretches are copied only when damage is met. For a quote, a, FF, b and a quote, the
    // byte at 2 is no lead byte: bytes 0 and 1 go to out with the replacement, copied becomes 3,
    // and the rest follows after the loop.
    for (std::size_t at = 0; at < size;) {
        const unsigned char byte = bytes[at];
        if (!inText || byte < 0x80) {
            if (inText && byte < 0x20) {
                out.append(text, copied, at - copied).append(kReplacement);
                copied = at + 1;
                ++replaced;
                escaped = false;
            } else if (inText && escaped) {
                escaped = false;
            } else if (byte == '\\' && inText) {
                escaped = true;
            } else if (byte == '"') {
                inText = !inText;
            }
            ++at;
            continue;
        }
        escaped = false;
        if (const std::size_t length = sequence(at)) {
            at += length;
            continue;
        }
        // One replacement for the lead byte and the continuation bytes that follow it.
        std::size_t end = at + 1;
        while (end < size && bytes[end] >= 0x80 && bytes[end] <= 0xBF && end - at < 4) ++end;
        out.append(text, copied, at - copied).append(kReplacement);
        // Both move past the whole damaged run, so E2 82 before a closing quote costs one
        // replacement, and the quote is still seen as the end of the text.
        copied = at = end;
        ++replaced;
    }
    if (replaced == 0) return 0;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
    return replaced;
}

// None is written as null, which OptionalText reads back as none, so it stays distinct from an
// empty text.
json TextOrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Leaves either the whole text on disk or an exception and no partial file, as far as the removal
// succeeds. The fsync comes before the caller's rename, so that the final name is not given to
// data still waiting to be written.
void WriteWhole(const fs::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
                         ::fsync(fileno(file)) == 0;
    // fclose may change errno, so the cause of a failed write is saved first. The file is closed
    // even after a failure, to release the handle.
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
    // The constructor is private, which std::make_unique could not call.
    if (!instance) instance.reset(new SettingsStore());
    return *instance;
}

// References handed out earlier dangle after this, so no caller may still be using one.
void SettingsStore::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

SettingsStore::SettingsStore() : path_(platform::Files::DocumentsFolder() / kFileName) {
    platform::LogLine("SettingsStore: settings file " + path_.string());
    Load();
}

// Returns a copy, so the caller can walk it without the lock and sees no later change.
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
    // None means either a missing key or a key stored without a value; FindEntry tells the two
    // apart.
    return entry ? entry->Value : std::nullopt;
}

// Trims blanks, drops one plus sign and demands that the rest be a number to its end. " +42" gives
// 42, while "12a" stops before the a and throws std::invalid_argument.
int SettingsStore::GetInt(std::string_view key) const {
    const auto value = GetValue(key);
    if (!value) return 0;
    std::string_view text(*value);
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first != std::string_view::npos) text = text.substr(first, last - first + 1);
    // std::from_chars takes a minus sign but no plus. "+-5" keeps its plus and is refused, instead
    // of being read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range) throw std::out_of_range("setting " + std::string(key) + " is too large");
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("setting " + std::string(key) + " is not an integer");
    return number;
}

void SettingsStore::SetValue(std::string_view key, std::optional<std::string> value) {
    // Held over both the change and the write, so that two threads never write the one temporary
    // file at once.
    std::lock_guard lock(mutex_);
    SetLocked(key, std::move(value));
    SaveLocked();
}

void SettingsStore::SetValues(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
    std::lock_guard lock(mutex_);
    // When a key comes twice, the later value stands.
    for (auto& [key, value] : values) SetLocked(key, std::move(value));
    SaveLocked();
}

// Replaces the value alone: an existing entry keeps its place and its Extra, and a new key goes to
// the end without one.
void SettingsStore::SetLocked(std::string_view key, std::optional<std::string> value) {
    for (auto& entry : entries_) {
        if (entry.Key == key) {
            entry.Value = std::move(value);
            return;
        }
    }
    entries_.push_back({std::string(key), std::move(value), std::nullopt});
}

void SettingsStore::SetInt(std::string_view key, int value) { SetValue(key, std::to_string(value)); }

void SettingsStore::Save() {
    std::lock_guard lock(mutex_);
    SaveLocked();
}

// The settings file itself is touched only by the rename, so a failure before it leaves the
// previous contents in place.
void SettingsStore::SaveLocked() {
    // Made an array from the start, so that a store without entries is written as [] and not as
    // null.
    json list = json::array();
    for (const auto& entry : entries_)
        list.push_back({{kKeyMember, entry.Key}, {kValueMember, TextOrNull(entry.Value)},
                        {kExtraMember, TextOrNull(entry.Extra)}});
    // Bytes that are not UTF-8 are replaced rather than refusing every later save.
    const std::string text = list.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    // The suffix is added to the full name, giving Settings.json.tmp in the same folder. A rename
    // within one file system replaces the old file in a single step.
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
    // Cleared before anything can fail, so each early return below leaves an empty store.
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
    // Returning here keeps a blank file from reaching the parser, which would refuse it and have
    // it moved aside as damaged.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;  // empty: nothing was stored
    // Only the text in memory is repaired. The file keeps its bytes until the next save, so the
    // copy made below still holds the original.
    const std::size_t replaced = ReplaceUnreadableBytes(text);
    // The reasons logged quote no byte of the file: it may hold anything.
    json list;
    try {
        // Bounded in depth: a value that is not text is turned back into text below.
        list = JsonText::Parse(text);
    } catch (const std::exception&) {
        MoveAsideLocked("it is not JSON, or nests too deep");
        return;
    }
    if (list.is_null()) return;
    if (!list.is_array()) {
        MoveAsideLocked("it does not hold a list");
        return;
    }
    auto read = EntriesFromJson(list);
    // When items were skipped and bytes replaced as well, only the skipped items are reported; one
    // copy of the file serves for both.
    entries_ = std::move(read.entries);
    // The next save would drop the items that are no setting: keep the file as it is.
    if (read.skipped != 0)
        CopyAsideLocked(std::to_string(read.skipped) + " of its items are no setting and were left out",
                        kCopiedAsideText);
    else if (replaced != 0)
        CopyAsideLocked(std::to_string(replaced) + " characters in its texts are not UTF-8 and were replaced",
                        kReplacedText);
}

// With Settings.json.unreadable and Settings.json.unreadable-2 present, this gives
// Settings.json.unreadable-3.
fs::path SettingsStore::AsidePathLocked() const {
    fs::path aside = path_;
    aside += kUnreadableSuffix;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = path_;
        aside += std::string(kUnreadableSuffix) + "-" + std::to_string(n);
    }
    return aside;
}

void SettingsStore::MoveAsideLocked(const std::string& reason) {
    const fs::path aside = AsidePathLocked();
    std::error_code ec;
    fs::rename(path_, aside, ec);
    if (ec) {
        platform::LogLine("SettingsStore: the settings file is unreadable (" + reason + ") and could not be moved aside: " +
                          ec.message());
        platform::UserNotices::Instance().Post({kUnreadableTitle, kNotMovedAsideText + ec.message()});
    } else {
        platform::LogLine("SettingsStore: the settings file is unreadable (" + reason + "); kept as " + aside.string());
        platform::UserNotices::Instance().Post({kUnreadableTitle, kMovedAsideText + aside.string()});
    }
}

// Copies instead of moving, because the entries that were read stay in use and the file stays in
// place until the next save.
void SettingsStore::CopyAsideLocked(const std::string& reason, const char* told) {
    const fs::path aside = AsidePathLocked();
    std::error_code ec;
    fs::copy_file(path_, aside, ec);
    if (ec)
        platform::LogLine("SettingsStore: the settings file is read in part (" + reason + ") and could not be copied: " +
                          ec.message());
    else {
        platform::LogLine("SettingsStore: the settings file is read in part (" + reason + "); a copy is kept as " +
                          aside.string());
        // Posted only when the copy exists, since the message ends with its path.
        platform::UserNotices::Instance().Post({kUnreadableTitle, told + aside.string()});
    }
}

}  // namespace core
