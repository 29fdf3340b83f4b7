/*
 * Reads ranges of a regular file through a descriptor that is opened once and closed with the
 * object.
 */
#include "platform/FileReader.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::shared_ptr<const FileReader> FileReader::Open(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_shared<const FileReader>(descriptor, static_cast<std::uint64_t>(info.st_size));
}

bool FileReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread takes its own offset and leaves the descriptor's position alone, so concurrent
        // reads do not disturb each other.
        const ssize_t read = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) continue;
        // Zero means end of file: asking for 10 bytes at offset 95 of a 100-byte file reads 5,
        // then 0, and fails with those 5 already written.
        if (read <= 0) return false;
        done += static_cast<std::size_t>(read);
    }
    return true;
}

FileReader::~FileReader() { ::close(descriptor_); }

}  // namespace platform
