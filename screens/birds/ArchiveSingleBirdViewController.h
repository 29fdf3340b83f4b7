#pragma once

#include "core/catalogue/BirdCollection.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/gestures/SwipeGestureRecognizer.h"
#include "platform/ui/views/TextView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace screens {

// The bird page: one catalogue bird's picture, names and description, and a
// button that plays its song. The screen that opens it hands it the bird
// with SetBird before presenting it.
class ArchiveSingleBirdViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "ArchiveSingleBirdViewController";
    // The page's scene in the storyboard.
    static constexpr const char* kStoryboardIdentifier = kClassName;
    // The segue to the share screen (the single-spotting screen's share segue uses it too).
    static constexpr const char* kShareSegueIdentifier = "ShareBird";
    // The layout's button that triggers the share segue; shown only while the
    // storyboard has that segue.
    static constexpr const char* kShareButtonName = "btnSingleBirdShare";

    static constexpr const char* kScreenName = "Bird page";
    static constexpr const char* kSoundCategory = "Bird page sound";
    static constexpr const char* kSwipeFormat = "Bird page: swipe {0}";
    static constexpr const char* kSwipeRightArgument = "right";
    static constexpr const char* kSwipeLeftArgument = "left";

    ArchiveSingleBirdViewController() = default;
    ~ArchiveSingleBirdViewController() override;

    // Called by the opening screen before it presents the page; the page reads
    // the bird once, when its view loads.
    core::BirdPtr SetBird(core::BirdPtr bird);
    const core::BirdPtr& ShownBird() const { return shownBird_; }

    void ViewDidLoad() override;
    void ViewDidAppear(bool animated) override;
    // The share segue hands the share screen this page's bird.
    void PrepareForSegue(platform::ui::Segue& segue, QObject* sender) override;

    // Actions.
    void btnSingleBirdPlaySoundAction(QObject* sender);
    void btnSingleBirdBackAction(QObject* sender);

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> btnSingleBirdBack;
    std::unique_ptr<platform::ui::Button> btnSingleBirdPlaySound;
    std::unique_ptr<platform::ui::ImageView> imgSingleBird;
    std::unique_ptr<platform::ui::Label> labelHeader;
    std::unique_ptr<platform::ui::Label> labelSingleBirdName;
    std::unique_ptr<platform::ui::TextView> textSingleBirdDesc;

    const std::shared_ptr<platform::audio::AudioPlayer>& Player() const { return player_; }
    platform::ui::SwipeGestureRecognizer* SwipeRightRecognizer() const { return swipeRight_; }
    platform::ui::SwipeGestureRecognizer* SwipeLeftRecognizer() const { return swipeLeft_; }

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    void OnSwipeRight();
    void OnSwipeLeft();
    void OnFinishedPlaying();

    core::BirdPtr shownBird_;
    std::shared_ptr<platform::audio::AudioPlayer> player_;
    // Owned by the picture's widget.
    QPointer<platform::ui::SwipeGestureRecognizer> swipeRight_;
    QPointer<platform::ui::SwipeGestureRecognizer> swipeLeft_;
};

}  // namespace screens
