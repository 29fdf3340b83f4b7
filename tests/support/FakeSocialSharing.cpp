/*
 * Setters, queries and Post share one mutex, so a test can change the answers while another thread
 * posts. Post does not look at the available services; only IsAvailable reports them.
 */
#include "support/FakeSocialSharing.h"

#include <stdexcept>

namespace testing_support {

void FakeSocialSharing::SetAvailable(std::set<platform::SocialService> services) {
    std::lock_guard lock(mutex_);
    available_ = std::move(services);
}

void FakeSocialSharing::SetPictureCannotBeKept(bool cannot) {
    std::lock_guard lock(mutex_);
    pictureCannotBeKept_ = cannot;
}

std::vector<FakeSocialSharing::SharedPost> FakeSocialSharing::Posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

bool FakeSocialSharing::IsAvailable(platform::SocialService service) {
    std::lock_guard lock(mutex_);
    return available_.count(service) > 0;
}

std::string FakeSocialSharing::Post(platform::SocialService service, const std::string& text,
                                    const platform::graphics::Image& picture) {
    std::lock_guard lock(mutex_);
    if (pictureCannotBeKept_) throw std::runtime_error("the picture could not be saved");
    // Reached only when nothing was thrown, so a failed post leaves no record. Of the picture only
    // the size is kept.
    posts_.push_back({service, text, picture.Width(), picture.Height()});
    return kPageAddress + text;
}

}  // namespace testing_support
