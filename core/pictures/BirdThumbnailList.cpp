/*
 * Serves thumbnails from its own vector or from a shared batch, waiting for the batch before any
 * item is read.
 */
#include "core/pictures/BirdThumbnailList.h"

#include "core/pictures/ThumbnailBatch.h"

namespace core {

BirdThumbnailList::BirdThumbnailList(std::shared_ptr<ThumbnailBatch> batch) : batch_(std::move(batch)) {}

const std::vector<BirdThumbnail>& BirdThumbnailList::Items() const {
    if (!batch_) return items_;
    batch_->Wait();
    return batch_->Items();
}

std::vector<BirdThumbnail>& BirdThumbnailList::Items() {
    // The wait comes before the copy because workers may still be writing the items; dropping the
    // batch afterwards makes later changes private to this list.
    if (batch_) {
        batch_->Wait();
        items_ = batch_->Items();
        batch_.reset();
    }
    return items_;
}

platform::graphics::ImagePtr BirdThumbnailList::FindImage(std::optional<std::string_view> key) const {
    if (!key) return nullptr;
    for (const BirdThumbnail& thumbnail : Items()) {
        if (thumbnail.Key() && *thumbnail.Key() == *key) return thumbnail.Image();
    }
    return nullptr;
}

bool BirdThumbnailList::IsComplete() const { return !batch_ || batch_->Done(); }

}  // namespace core
