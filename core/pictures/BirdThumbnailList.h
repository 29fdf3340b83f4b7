#pragma once

#include "core/pictures/BirdThumbnail.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace core {

class ThumbnailBatch;

// The thumbnails of the catalogue, in catalogue order. A list whose thumbnails
// are still being made (BirdThumbnailStore) is whole for every reader: Items
// and FindImage wait until the last one is made. Copies share the thumbnails;
// a copy that is changed through Items gets its own.
class BirdThumbnailList {
public:
    BirdThumbnailList() = default;
    // The thumbnails the batch makes.
    explicit BirdThumbnailList(std::shared_ptr<ThumbnailBatch> batch);
    explicit BirdThumbnailList(std::vector<BirdThumbnail> items) : items_(std::move(items)) {}

    const std::vector<BirdThumbnail>& Items() const;
    std::vector<BirdThumbnail>& Items();

    // The picture of the first thumbnail whose key equals the key exactly; none
    // when there is none, or when it has no picture.
    platform::graphics::ImagePtr FindImage(std::optional<std::string_view> key) const;

    // Whether every thumbnail is made, without waiting.
    bool IsComplete() const;

private:
    std::vector<BirdThumbnail> items_;
    std::shared_ptr<ThumbnailBatch> batch_;  // while the items are the batch's
};

}  // namespace core
