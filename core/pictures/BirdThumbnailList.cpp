#include "core/pictures/BirdThumbnailList.h"

namespace core {

platform::graphics::ImagePtr BirdThumbnailList::FindImage(std::optional<std::string_view> key) const {
    if (!key) return nullptr;
    for (const BirdThumbnail& thumbnail : items_) {
        if (thumbnail.Key() && *thumbnail.Key() == *key) return thumbnail.Image();
    }
    return nullptr;
}

}  // namespace core
