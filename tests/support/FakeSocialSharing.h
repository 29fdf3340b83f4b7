#pragma once

#include "platform/SocialSharing.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// Social services double: the services the test gives an account, and a
// record of every post handed over (from any thread).
class FakeSocialSharing final : public platform::SocialSharing {
public:
    struct SharedPost {
        platform::SocialService service;
        std::string text;
        int pictureWidth = 0;
        int pictureHeight = 0;
    };
    static constexpr const char* kPageAddress = "https://share.test/post?text=";

    void SetAvailable(std::set<platform::SocialService> services);
    // Post then throws as when the picture cannot be kept, and records nothing.
    void SetPictureCannotBeKept(bool cannot);
    std::vector<SharedPost> Posts() const;

    bool IsAvailable(platform::SocialService service) override;
    // Gives kPageAddress followed by the text as it stands.
    std::string Post(platform::SocialService service, const std::string& text,
                     const platform::graphics::Image& picture) override;

private:
    mutable std::mutex mutex_;
    std::set<platform::SocialService> available_;
    bool pictureCannotBeKept_ = false;
    std::vector<SharedPost> posts_;
};

}  // namespace testing_support
