#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// File helpers and two text checks shared by several screens.
class FileHelper {
public:
    static constexpr const char* kDeleteFailedMessage = "FileHelper: could not delete a file";
    // Case-insensitive; a local part, an at sign and a dotted domain name.
    static constexpr const char* kEmailPattern =
        R"([a-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(@([a-z0-9]([a-z0-9-]*[a-z0-9])?\.)+[a-z]([a-z0-9-]*[a-z0-9])+)";
    // FormatDateText's output: "d MMMM yyyy, HH:mm" with English month names.
    static constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                                    "May",     "June",     "July",      "August",
                                                    "September", "October", "November", "December"};

    // The file's bytes as standard Base64 (with padding, no line breaks), or
    // none after logging why the file could not be read.
    static std::optional<std::string> ReadFileAsBase64(const std::filesystem::path& path);
    static bool Exists(const std::filesystem::path& path);
    // Failures are logged, never thrown; a missing file is not a failure.
    static void Delete(const std::filesystem::path& path);
    // Whether the absolute path names an entry inside the folder (at any depth)
    // once dot components and symbolic links of its folders are resolved, so
    // that neither ".." nor a linked folder leads out. The last component is
    // not followed: deleting a link deletes the link, which lies inside.
    static bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder);
    // False for none and the empty text. The pattern runs on RE2, whose match
    // time grows linearly with the text, so it always finishes; should RE2 give
    // up (its memory budget), the text counts as not valid.
    static bool IsValidEmail(const std::optional<std::string>& text);
    // A text that reads as a date and time (see DateCulture::Parse) comes back
    // as "d MMMM yyyy, HH:mm"; any other text comes back unchanged.
    static std::string FormatDateText(std::string_view text);
};

}  // namespace core
