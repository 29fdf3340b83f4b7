#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform {

// A whole file read in place through a read-only mapping: its pages are read
// from the file when first touched, and a page nobody touches costs no memory.
// The file must not be cut short while mapped (replace it with a rename).
class MappedFile {
public:
    // None when the file cannot be opened or mapped, or is empty.
    static std::shared_ptr<const MappedFile> Open(const std::filesystem::path& path);

    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
    // Gives the pages of that range back to the system; they are read from the
    // file again when touched.
    void Release(std::size_t offset, std::size_t length) const;

    MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace platform
