#pragma once

#include "platform/SocialSharing.h"

#include <filesystem>

namespace platform {

// The desktop's social services. Accounts: a JSON object in the user's
// configuration folder that names the user's account per service, e.g.
//   { "Facebook": "ann.lee", "Twitter": "@annlee" }
// A post saves the picture into the user's pictures folder (a Sivarond
// subfolder) and gives the service's web share page with the text, where the
// user attaches the picture and sends the post.
class DesktopSocialSharing final : public SocialSharing {
public:
    static constexpr const char* kAccountsFileName = "accounts.json";
    static constexpr const char* kPicturesSubfolder = "Sivarond";
    static constexpr const char* kPictureNamePrefix = "Sivarond-";
    static constexpr const char* kFacebookShareUrl = "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fwww.sivarond.example&quote=";
    static constexpr const char* kTwitterShareUrl = "https://twitter.com/intent/tweet?text=";

    DesktopSocialSharing(std::filesystem::path accountsFile, std::filesystem::path picturesFolder);

    bool IsAvailable(SocialService service) override;
    std::string Post(SocialService service, const std::string& text, const graphics::Image& picture) override;

private:
    std::filesystem::path accountsFile_;
    std::filesystem::path picturesFolder_;
};

}  // namespace platform
