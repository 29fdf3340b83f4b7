#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/pictures/BirdThumbnailList.h"

#include <memory>
#include <mutex>

namespace app {

// The launch's catalogue and thumbnails, parsed and started on the worker pool
// once the first screen, which shows neither, is shown. Whoever asks for them
// first waits for that worker, or makes them itself when no worker has begun,
// so a reader never depends on a free worker or on the launch's end.
class LaunchCatalogue {
public:
    static constexpr const char* kFailureLogPrefix = "The bird catalogue could not be loaded: ";

    // Posts the work to the shared pool once the launch is over, and returns at once.
    static std::shared_ptr<LaunchCatalogue> Start();

    // None when the catalogue could not be read (said once on the console).
    std::shared_ptr<const core::BirdCollection> Catalogue();
    // Returned while its thumbnails are still being made; the list's readers wait for them.
    std::shared_ptr<const core::BirdThumbnailList> Thumbnails();

private:
    void Make();

    std::once_flag made_;
    std::shared_ptr<const core::BirdCollection> catalogue_;
    std::shared_ptr<const core::BirdThumbnailList> thumbnails_;
};

}  // namespace app
