#include "platform/ui/views/ResourcePicture.h"

#include "platform/Files.h"
#include "platform/dispatch/ThreadPool.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform::ui {

graphics::ImagePtr ResourcePicture(const QString& relative) {
    // Every build of a layout (a table's cells) names the same files: while a
    // picture is in use, the next build shares it rather than decoding it again.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const graphics::Image>> shown;
    const std::string path = Files::Resource(relative.toStdString()).string();
    std::lock_guard lock(mutex);
    auto& kept = shown[path];
    if (auto picture = kept.lock()) return picture;
    graphics::ImagePtr picture = graphics::Image::FromFileWhenUsed(path);
    if (picture) dispatch::ThreadPool::Shared().Post([picture] { picture->Native(); });
    kept = picture;
    return picture;
}

}  // namespace platform::ui
