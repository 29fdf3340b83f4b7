/*
 * Publishes a matching catalogue and thumbnail list through AppStatics, from the shipped database
 * or from a list of birds. The returned reference does not own the catalogue, so it is valid only
 * while a shared owner keeps that object alive.
 */
#include "support/TestCatalogue.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"
#include "core/support/AppStatics.h"

#include <memory>

namespace testing_support {

const core::BirdCollection& TestCatalogue::InstallShipped() {
    auto catalogue = std::make_shared<const core::BirdCollection>(core::BirdDatabase::Instance().Collection);
    core::AppStatics::SetCatalogue(catalogue);
    core::AppStatics::SetThumbnails(
        std::make_shared<const core::BirdThumbnailList>(core::BirdThumbnailStore::Instance().Thumbnails));
    return *catalogue;
}

const core::BirdCollection& TestCatalogue::Install(core::BirdList birds) {
    auto catalogue = std::make_shared<core::BirdCollection>();
    catalogue->SetBirds(std::move(birds));
    // Build reads the filled collection, so SetBirds has to run first.
    core::AppStatics::SetThumbnails(
        std::make_shared<const core::BirdThumbnailList>(core::BirdThumbnailStore::Build(*catalogue)));
    core::AppStatics::SetCatalogue(catalogue);
    return *catalogue;
}

}  // namespace testing_support
