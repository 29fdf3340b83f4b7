#pragma once

#include "core/pictures/BirdThumbnail.h"

#include <optional>
#include <string_view>
#include <vector>

namespace core {

// The thumbnails of the catalogue, in catalogue order.
class BirdThumbnailList {
public:
    BirdThumbnailList() = default;

    const std::vector<BirdThumbnail>& Items() const { return items_; }
    std::vector<BirdThumbnail>& Items() { return items_; }

    // The picture of the first thumbnail whose key equals the key exactly; none
    // when there is none, or when it has no picture.
    platform::graphics::ImagePtr FindImage(std::optional<std::string_view> key) const;

private:
    std::vector<BirdThumbnail> items_;
};

}  // namespace core
