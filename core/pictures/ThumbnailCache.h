#pragma once

#include "core/pictures/BirdThumbnail.h"
#include "core/pictures/ThumbnailBatch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace core {

// The thumbnails of one catalogue kept in a file between launches, as raw
// pixels, each read when first drawn, so that a later launch decodes no picture. The file is
// trusted only when it is whole (its length and a checksum over all of it), of
// this very format, and made for the same thumbnail size from the same
// catalogue entries (keys and picture files, in order) and the same pictures
// (each file's length and modification time): anything else reads as no cache,
// and the thumbnails are made again.
class ThumbnailCache {
public:
    static constexpr const char* kFileName = "bird-thumbnails.cache";

    // Takes the pictures' stamps now, before anything is made from them: a
    // picture that changes later no longer matches what is kept.
    ThumbnailCache(std::filesystem::path file, std::vector<ThumbnailBatch::Source> sources);

    // The kept thumbnails, one per source in order; none when the file is not
    // to be trusted for these sources.
    std::optional<std::vector<BirdThumbnail>> Read() const;
    // Replaces the file whole with these thumbnails, one per source; false when
    // it cannot be written (the next launch makes them again).
    bool Write(const std::vector<BirdThumbnail>& thumbnails) const;

private:
    struct Stamp {
        std::int64_t length = -1;  // -1: no such file
        std::int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::filesystem::path file_;
    std::vector<ThumbnailBatch::Source> sources_;
    std::vector<Stamp> stamps_;
};

}  // namespace core
