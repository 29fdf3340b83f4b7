/*
 * Shows one bird and plays its song. SetBird stores the bird, ViewDidLoad copies its name, first
 * picture and description into the outlets, and PrepareForSegue passes the same bird on to the
 * share screen. A tap on the play button creates a player, kept in player_, and disables the
 * button until the finished handler calls OnFinishedPlaying. The bird has to be set before the
 * view loads, since a later SetBird changes what is played, tracked and shared but not what is on
 * the page.
 */
#include "screens/birds/ArchiveSingleBirdViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/DisplayText.h"
#include "core/support/CompositeFormat.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/audio/AudioDevices.h"
#include "platform/graphics/Image.h"
#include "platform/ui/storyboard/Scene.h"
#include "platform/ui/storyboard/Segue.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/birds/ShareViewController.h"

#include <QAbstractButton>
#include <QWidget>

#include <string>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;
using platform::ui::SwipeGestureRecognizer;

namespace {

// Both the bird and its name may be null; either case gives an empty string, so the labels and the
// analytics calls need no check of their own.
std::string DisplayName(const core::BirdPtr& bird) {
    return bird && bird->Name() ? core::DisplayText::Of(*bird->Name()) : std::string();
}

}  // namespace

ArchiveSingleBirdViewController::~ArchiveSingleBirdViewController() {
    if (player_) {
        // The handler is cleared before Stop, so that stopping cannot call back into a page that
        // is being destroyed.
        player_->SetFinishedHandler({});
        player_->Stop();
    }
    ReleaseDesignerOutlets();
}

core::BirdPtr ArchiveSingleBirdViewController::SetBird(core::BirdPtr bird) {
    shownBird_ = std::move(bird);
    return shownBird_;
}

void ArchiveSingleBirdViewController::ViewDidLoad() {
    ViewController::ViewDidLoad();
    const std::string name = DisplayName(shownBird_);
    labelSingleBirdName->SetText(name);

    // The page shows the picture at its own size, not a thumbnail of it.
    platform::graphics::ImagePtr picture;
    // Only the first image counts. With a.jpg and b.jpg the page shows a.jpg; if the first entry
    // has no file name, the picture stays null and b.jpg is not tried.
    if (shownBird_ && shownBird_->Images() && !shownBird_->Images()->empty()) {
        const auto& fileName = shownBird_->Images()->front().FileName;
        if (fileName && !fileName->empty()) picture = platform::graphics::Image::FromFile(platform::Files::Resource(*fileName));
    }
    imgSingleBird->SetImage(picture);

    textSingleBirdDesc->SetText(shownBird_ ? shownBird_->Description().value_or("") : "");
    textSingleBirdDesc->SetEditable(false);
    labelHeader->SetText(name);

    swipeRight_ = imgSingleBird->AddGestureRecognizer(std::make_unique<SwipeGestureRecognizer>(
        SwipeGestureRecognizer::Direction::Right, [this] { OnSwipeRight(); }));
    swipeLeft_ = imgSingleBird->AddGestureRecognizer(std::make_unique<SwipeGestureRecognizer>(
        SwipeGestureRecognizer::Direction::Left, [this] { OnSwipeLeft(); }));

    // The share button leads nowhere until the storyboard has the share segue.
    const platform::ui::Scene* scene = Storyboard() ? Storyboard()->FindScene(SceneIdentifier()) : nullptr;
    // Without a storyboard or a matching scene, scene is null and the button is hidden. A layout
    // that lacks the button gives null here and is left alone.
    if (auto* share = View()->findChild<QAbstractButton*>(kShareButtonName))
        share->setVisible(scene && scene->FindSegue(kShareSegueIdentifier));
}

void ArchiveSingleBirdViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
    core::AnalyticsTracker::TrackBirdEventWithName(DisplayName(shownBird_));
}

void ArchiveSingleBirdViewController::PrepareForSegue(platform::ui::Segue& segue, QObject* sender) {
    ViewController::PrepareForSegue(segue, sender);
    // The identifier is compared first, because only this segue is known to lead to a
    // ShareViewController.
    if (segue.Identifier() == kShareSegueIdentifier) segue.DestinationAs<ShareViewController>().SetCurrentBird(shownBird_);
}

void ArchiveSingleBirdViewController::btnSingleBirdPlaySoundAction(QObject*) {
    const std::string name = DisplayName(shownBird_);
    // Sent on every tap, also when nothing plays.
    if (auto tracker = platform::Platform::Instance().Get<platform::analytics::Kit>()->DefaultTracker())
        tracker->Send(platform::analytics::Hit::Event(kSoundCategory, core::AnalyticsTracker::kCommonAction, name,
                                                      core::AnalyticsTracker::kEventValue));

    // Tested after the hit is sent, so a tap during playback is tracked but does not restart the
    // song.
    if (player_ && player_->IsPlaying()) return;
    if (!shownBird_ || !shownBird_->Sounds() || shownBird_->Sounds()->empty()) return;
    const auto& fileName = shownBird_->Sounds()->front().FileName;
    if (!fileName || fileName->empty()) return;

    std::string error;
    // Held in a local variable until it proves non-null, so a failure changes neither player_ nor
    // the button.
    auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(
        platform::Files::Resource(*fileName).string(), error);
    if (!player) {
        // A sound file that will not play leaves the page as it was.
        platform::LogLine(error);
        return;
    }
    player_ = std::move(player);
    // The page may be gone before the sound ends.
    std::weak_ptr<ViewController> page = weak_from_this();
    // A shared pointer here would form a cycle, with the page owning the player, the player its
    // handler and the handler the page. The locked pointer also keeps the page alive while
    // OnFinishedPlaying runs.
    player_->SetFinishedHandler([page](platform::audio::AudioPlayer&, bool) {
        if (auto alive = page.lock()) static_cast<ArchiveSingleBirdViewController&>(*alive).OnFinishedPlaying();
    });
    // Started only after the handler is set, so that even a very short sound has it in place when
    // it ends.
    player_->Play();
    btnSingleBirdPlaySound->SetEnabled(false);
}

void ArchiveSingleBirdViewController::btnSingleBirdBackAction(QObject*) {
    // The song stops even when there is no presenting screen and the page therefore stays open.
    if (player_ && player_->IsPlaying()) player_->Stop();
    if (ViewController* presenting = PresentingViewController())
        presenting->DismissViewController(true);
}

// A swipe only writes a log line, here "Bird page: swipe right"; the page keeps its bird.
void ArchiveSingleBirdViewController::OnSwipeRight() {
    platform::LogLine(core::CompositeFormat::Apply(kSwipeFormat, {kSwipeRightArgument}));
}

void ArchiveSingleBirdViewController::OnSwipeLeft() {
    platform::LogLine(core::CompositeFormat::Apply(kSwipeFormat, {kSwipeLeftArgument}));
}

void ArchiveSingleBirdViewController::OnFinishedPlaying() {
    if (player_) player_->Stop();
    // The outlet is null once ReleaseDesignerOutlets has run, hence the check.
    if (btnSingleBirdPlaySound) btnSingleBirdPlaySound->SetEnabled(true);
}

// Resetting an empty pointer does nothing, so this may run before the destructor calls it again.
void ArchiveSingleBirdViewController::ReleaseDesignerOutlets() {
    btnSingleBirdBack.reset();
    btnSingleBirdPlaySound.reset();
    imgSingleBird.reset();
    labelHeader.reset();
    labelSingleBirdName.reset();
    textSingleBirdDesc.reset();
}

// Each string is the name an outlet is looked up by, and the compiler does not compare it with the
// member beside it. Renaming a member must not change the string unless the storyboard changes
// too.
std::vector<platform::ui::OutletBinding> ArchiveSingleBirdViewController::OutletTable() {
    using Self = ArchiveSingleBirdViewController;
    return {
        Outlet("btnSingleBirdBack", &Self::btnSingleBirdBack),
        Outlet("btnSingleBirdPlaySound", &Self::btnSingleBirdPlaySound),
        Outlet("imgSingleBird", &Self::imgSingleBird),
        Outlet("labelHeader", &Self::labelHeader),
        Outlet("labelSingleBirdName", &Self::labelSingleBirdName),
        Outlet("textSingleBirdDesc", &Self::textSingleBirdDesc),
    };
}

// The same holds for the action names, which are paired with methods that take the sender.
std::vector<platform::ui::ActionBinding> ArchiveSingleBirdViewController::ActionTable() {
    using Self = ArchiveSingleBirdViewController;
    return {
        Action("btnSingleBirdPlaySoundAction", &Self::btnSingleBirdPlaySoundAction),
        Action("btnSingleBirdBackAction", &Self::btnSingleBirdBackAction),
    };
}

}  // namespace screens
