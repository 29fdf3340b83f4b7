#pragma once

#include "platform/graphics/Image.h"

#include <memory>
#include <string>

namespace platform {

// The social services a compose sheet posts to, as the phone numbers them.
enum class SocialService { Facebook = 0, Twitter = 1 };

// What the compose sheets need of the system: whether the user has an account
// for a service, and handing a post over to it.
class SocialSharing {
public:
    static std::shared_ptr<SocialSharing> CreateDefault();  // the desktop's
    virtual ~SocialSharing() = default;

    static const char* Name(SocialService service);

    // False without a configured account, as on a phone without one.
    virtual bool IsAvailable(SocialService service) = 0;
    // Hands the post over; gives the address of the service's page on which
    // the user finishes it (opened by the caller on the main thread).
    // Throws std::runtime_error when the picture cannot be kept. Any thread.
    virtual std::string Post(SocialService service, const std::string& text, const graphics::Image& picture) = 0;
};

}  // namespace platform
