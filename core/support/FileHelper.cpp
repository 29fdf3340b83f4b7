/*
 * Gives independent static helpers for reading, testing and deleting files, for checking where a
 * path leads, and for checking or rewriting short texts. The file system queries use error codes
 * rather than exceptions. Delete does not consult LiesInside, so a caller bound to one folder has
 * to ask first. The compiled email pattern is the one thing kept between calls.
 */
#include "core/support/FileHelper.h"

#include "core/support/Base64.h"
#include "core/support/DateCulture.h"
#include "core/support/Logger.h"

#include <re2/re2.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace core {

namespace {

// The pattern spells out lower-case letters alone, so capitals match only through this option. RE2
// logs no errors itself here; IsValidEmail asks ok() instead.
RE2::Options EmailOptions() {
    RE2::Options options;
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    return options;
}

const RE2& EmailExpression() {
    // Compiled at the first call and then shared; C++ lets only one thread initialize a local
    // static.
    static const RE2 expression(FileHelper::kEmailPattern, EmailOptions());
    return expression;
}

}  // namespace

std::optional<std::string> FileHelper::ReadFileAsBase64(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Logger::Log(0, "FileHelper: cannot read " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    // Whole groups of 3 bytes per chunk, so the chunks' Base64 texts join up.
    constexpr std::size_t kChunk = 3 * 16384;
    std::string chunk(kChunk, '\0');
    std::string text;
    while (true) {
        in.read(chunk.data(), static_cast<std::streamsize>(kChunk));
        // A file that ends within a chunk also sets the stream's fail bit, so the byte count tells
        // how much is there and bad() alone marks a read error.
        const auto filled = static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            Logger::Log(0, "FileHelper: read error in " + path.string());
            return std::nullopt;
        }
        Base64::AppendEncoded(std::string_view(chunk.data(), filled), text);
        // A short chunk is the last, so padding can occur only at the end. A file of exactly 49152
        // bytes takes a second round that reads 0 bytes.
        if (filled < kChunk) break;
    }
    return text;
}

bool FileHelper::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void FileHelper::Delete(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // Tested before ec, because a missing file may set ec as well. The link itself was examined,
    // so a link whose target is gone still gets deleted.
    if (status.type() == fs::file_type::not_found) return;
    // fs::remove would delete an empty folder, so a folder is turned into an error first.
    if (!ec && status.type() == fs::file_type::directory) ec = std::make_error_code(std::errc::is_a_directory);
    if (!ec) fs::remove(path, ec);
    if (ec) Logger::Log(0, std::string(kDeleteFailedMessage) + " (" + path.string() + "): " + ec.message());
}

bool FileHelper::LiesInside(const fs::path& path, const fs::path& folder) {
    const fs::path name = path.filename();
    if (!path.is_absolute() || name.empty() || name == "." || name == "..") return false;
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec) return false;
    // The parent folders need not all exist: weakly_canonical resolves the part that does.
    const fs::path parent = fs::weakly_canonical(path.parent_path(), ec);
    if (ec) return false;
    const fs::path relative = (parent / name).lexically_relative(base);
    // With base /a/b, the path /a/b/c/x gives c/x and passes; /a/x gives ../x and fails; /a/b
    // itself gives "." and fails.
    return !relative.empty() && *relative.begin() != "." && *relative.begin() != "..";
}

bool FileHelper::IsValidEmail(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    const RE2& expression = EmailExpression();
    return expression.ok() && RE2::FullMatch(*text, expression);
}

std::string FileHelper::FormatDateText(std::string_view text) {
    const auto value = DateCulture::Parse(text);
    if (!value) return std::string(text);
    const auto f = DateCulture::Split(*value);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", f.hour, f.minute);
    char yearText[8];
    std::snprintf(yearText, sizeof yearText, "%04d", f.year);
    // Months count from 1, the name table from 0. "2024-03-05 07:08:09" becomes "5 March 2024,
    // 07:08"; a date without a time shows 00:00.
    return std::to_string(f.day) + " " + kMonthNames[f.month - 1] + " " + yearText + ", " + time;
}

}  // namespace core
