#pragma once

#include "platform/graphics/Image.h"

#include <optional>
#include <string>

namespace core {

// The small catalogue-row picture of one bird.
class BirdThumbnail {
public:
    static constexpr float kWidth = 194;
    static constexpr float kHeight = 160;
    static constexpr const char* kFailureMessage = "Could not make a bird thumbnail: ";
    static constexpr const char* kUnknownError = "unknown error";

    BirdThumbnail() = default;
    // Loads the picture file (relative to the resources folder) and shrinks it.
    // A picture that cannot be made leaves Image none; the thumbnail is made all the same.
    BirdThumbnail(std::optional<std::string> key, const std::optional<std::string>& pictureFileName);
    // A thumbnail made before, with its picture as it was made.
    static BirdThumbnail Made(std::optional<std::string> key, platform::graphics::ImagePtr image);

    const platform::graphics::ImagePtr& Image() const { return image_; }
    const std::optional<std::string>& Key() const { return key_; }

private:
    platform::graphics::ImagePtr image_;
    std::optional<std::string> key_;
};

}  // namespace core
