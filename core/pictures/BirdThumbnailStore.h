#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/pictures/BirdThumbnailList.h"

#include <filesystem>

namespace core {

// One thumbnail per catalogue bird, built once on first use of Instance and
// read-only afterwards. The thumbnails are made on the worker pool: Instance
// returns once they are started, and whoever reads the list before they are
// all made waits for them.
class BirdThumbnailStore {
public:
    // Starts the thumbnails on the first call (once, even when threads race; the
    // others wait for the start). An error reading the catalogue reaches that
    // caller and the next call tries again.
    static BirdThumbnailStore& Instance();

    const BirdThumbnailList Thumbnails;

    // Where the store keeps its thumbnails between launches (ThumbnailCache).
    static std::filesystem::path CacheFile();

    // One thumbnail per bird of the catalogue, in its order, being made when it
    // returns: what the store holds for the shipped catalogue. With a cache
    // file, thumbnails kept there for the same pictures are taken as they are,
    // and thumbnails made afresh are kept there for the next time.
    static BirdThumbnailList Start(const BirdCollection& catalogue, const std::filesystem::path& cacheFile = {});
    // The same, made before it returns.
    static BirdThumbnailList Build(const BirdCollection& catalogue, const std::filesystem::path& cacheFile = {});

    // Test only: the next Instance() builds again. References handed out before
    // stay valid until the process ends.
    static void ResetForTest();

private:
    BirdThumbnailStore();
};

}  // namespace core
