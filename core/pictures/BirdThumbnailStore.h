#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/pictures/BirdThumbnailList.h"

namespace core {

// One thumbnail per catalogue bird, built once on first use of Instance and
// read-only afterwards.
class BirdThumbnailStore {
public:
    // Builds the thumbnails on the first call (once, even when threads race; the
    // others wait). An error reading the catalogue reaches that caller and the
    // next call tries again.
    static BirdThumbnailStore& Instance();

    const BirdThumbnailList Thumbnails;

    // One thumbnail per bird of the catalogue, in its order: what the store holds
    // for the shipped catalogue.
    static BirdThumbnailList Build(const BirdCollection& catalogue);

    // Test only: the next Instance() builds again. References handed out before
    // stay valid until the process ends.
    static void ResetForTest();

private:
    BirdThumbnailStore();
};

}  // namespace core
