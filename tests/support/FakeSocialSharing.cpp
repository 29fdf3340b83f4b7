#include "support/FakeSocialSharing.h"

namespace testing_support {

void FakeSocialSharing::SetAvailable(std::set<platform::SocialService> services) {
    std::lock_guard lock(mutex_);
    available_ = std::move(services);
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
    posts_.push_back({service, text, picture.Width(), picture.Height()});
    return kPageAddress + text;
}

}  // namespace testing_support
