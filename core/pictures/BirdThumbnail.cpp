/*
 * Makes a bird's row picture from a file, turning an exception on the way into a log line and an
 * empty image, so the caller still gets a thumbnail with its key. Made skips the loading and wraps
 * a picture that already exists.
 */
#include "core/pictures/BirdThumbnail.h"

#include "core/pictures/ImageTools.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <exception>

namespace core {

BirdThumbnail::BirdThumbnail(std::optional<std::string> key, const std::optional<std::string>& pictureFileName)
    : key_(std::move(key)) {
    // Having no file name is not a failure, so nothing is logged.
    if (!pictureFileName) return;
    try {
        const auto picture = ImageTools::LoadImage(platform::Files::Resource(*pictureFileName).string());
        image_ = ImageTools::ResizeImage(picture, kWidth, kHeight);
    } catch (const std::exception& error) {
        platform::LogLine(std::string(kFailureMessage) + error.what());
        image_ = nullptr;
    } catch (...) {
        platform::LogLine(std::string(kFailureMessage) + kUnknownError);
        image_ = nullptr;
    }
}

BirdThumbnail BirdThumbnail::Made(std::optional<std::string> key, platform::graphics::ImagePtr image) {
    BirdThumbnail thumbnail;
    thumbnail.key_ = std::move(key);
    thumbnail.image_ = std::move(image);
    return thumbnail;
}

}  // namespace core
