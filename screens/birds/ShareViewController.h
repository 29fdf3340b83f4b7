#pragma once

#include "core/catalogue/BirdCollection.h"
#include "platform/SocialSharing.h"
#include "platform/graphics/Image.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace screens {

// A bird's picture and name as a card that the user posts, with a short
// text, to a social service through its compose sheet. Opened by a segue from
// the bird page and the single-spotting screen, which hand it their bird.
class ShareViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "ShareViewController";
    static constexpr const char* kScreenName = "Share";
    static constexpr const char* kFacebookScreenName = "Share on Facebook";
    static constexpr const char* kTwitterScreenName = "Share on Twitter";
    // Followed by the bird's name.
    static constexpr const char* kShareText = "I heard this bird sing and Sivarond told me who it was: ";
    static constexpr const char* kInstagramText = "Birdsong recognised with Sivarond #birdsong #birding";
    static constexpr const char* kOpenUrlPrefix = "https://www.sivarond.example/share?text=";

    static constexpr const char* kFacebookUnavailableLog = "Share: no Facebook account";
    static constexpr const char* kTwitterUnavailableLog = "Share: no Twitter account";
    static constexpr const char* kFacebookAlertTitle = "No Facebook account";
    static constexpr const char* kFacebookAlertMessage =
        "Add your Facebook account to the accounts of this computer to share birds there.";
    static constexpr const char* kTwitterAlertTitle = "No Twitter account";
    static constexpr const char* kTwitterAlertMessage =
        "Add your Twitter account to the accounts of this computer to share birds there.";
    static constexpr const char* kAlertButton = "OK";
    static constexpr const char* kSmsLog = "Share: text messages are not offered";
    static constexpr const char* kSmsAlertTitle = "No text messages";
    static constexpr const char* kSmsAlertMessage =
        "This computer cannot send text messages. Share the bird through one of the other services.";
    static constexpr const char* kPostFailedTitle = "Not posted";
    static constexpr const char* kPostFailedMessage =
        "The picture for the post could not be saved, so nothing was posted. Check that your Pictures folder "
        "can be written to and has room, then try again.";
    static constexpr const char* kComposeResultLog = "Share: compose sheet closed: ";
    static constexpr const char* kFillFailedLog = "Share: the bird could not be shown: ";

    ShareViewController() = default;
    ~ShareViewController() override;

    // The bird to share; set by the opener before the screen appears.
    void SetCurrentBird(core::BirdPtr bird) { currentBird_ = std::move(bird); }
    const core::BirdPtr& CurrentBird() const { return currentBird_; }

    void ViewWillAppear(bool animated) override;

    // Actions.
    void btnBackAction(QObject* sender);
    void btnShareFacebookAction(QObject* sender);
    void btnShareTwitterAction(QObject* sender);
    void btnShareInstagramAction(QObject* sender);
    void btnShareSMSAction(QObject* sender);

    // The view's picture at the main screen's scale; transparent where the
    // view is not opaque (a view is opaque when its background colour is).
    static platform::graphics::ImagePtr TakeSnapshot(platform::ui::View& view);
    // The main screen's scale: device pixels per point of the window.
    static double MainScreenScale();

    void ShareOnFacebook(platform::graphics::ImagePtr picture, const std::string& text);
    void ShareOnTwitter(platform::graphics::ImagePtr picture, const std::string& text);
    void OpenUrlIfPossible(const std::string& text);

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::ImageView> imageBird;
    std::unique_ptr<platform::ui::Label> labelBirdName;
    std::unique_ptr<platform::ui::View> ViewShareOutlet;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    void Share(platform::SocialService service, const char* screenName, const char* unavailableLog,
               const char* alertTitle, const char* alertMessage, platform::graphics::ImagePtr picture,
               const std::string& text);
    std::string BirdName() const;

    core::BirdPtr currentBird_;
};

}  // namespace screens
