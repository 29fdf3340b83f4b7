#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform {

// A file open for reading at any offset, from any thread. Unlike a mapping of
// it, a file that another process cuts short or rewrites meanwhile gives a
// short or different read, never a crash.
class FileReader {
public:
    // None when the file cannot be opened or is not a regular file.
    static std::shared_ptr<const FileReader> Open(const std::filesystem::path& path);

    // The length when it was opened.
    std::uint64_t Size() const { return size_; }
    // Fills `bytes` from `offset`; false when the file no longer holds them all.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

    FileReader(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

private:
    int descriptor_;
    std::uint64_t size_;
};

}  // namespace platform
