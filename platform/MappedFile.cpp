/*
 * Maps a regular file into memory read-only and unmaps it when the last owner lets go.
 */
#include "platform/MappedFile.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::shared_ptr<const MappedFile> MappedFile::Open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Stays MAP_FAILED when a check below fails, so one test covers every refusal; mmap itself
    // rejects a length of zero.
    void* data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (data == MAP_FAILED) return nullptr;
    return std::make_shared<const MappedFile>(static_cast<const std::uint8_t*>(data),
                                              static_cast<std::size_t>(info.st_size));
}

void MappedFile::Release(std::size_t offset, std::size_t length) const {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Both ends round down: with 4096-byte pages, offset 5000 and length 8000 release 4096 up to
    // 12288, so the first page goes whole and the partly covered last one stays.
    const std::size_t start = offset / page * page;
    const std::size_t end = std::min(offset + length, size_) / page * page;  // whole pages only
    if (end > start) ::madvise(const_cast<std::uint8_t*>(data_) + start, end - start, MADV_DONTNEED);
}

MappedFile::~MappedFile() { ::munmap(const_cast<std::uint8_t*>(data_), size_); }

}  // namespace platform
