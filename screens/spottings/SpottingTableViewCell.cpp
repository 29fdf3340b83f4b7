/*
 * Shows one spotting of the list and plays its recording through the Player and PlayingButton that
 * the owning screen keeps for its rows. UpdateCell must run first, since it stores the sound file
 * and owner that the play action reads. A tap on a row that has both stops a sound still running,
 * enables that sound's button and starts a new player. When the recording ends, the handler stops
 * the screen's player and enables this row's button.
 */
#include "screens/spottings/SpottingTableViewCell.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/ImageTools.h"
#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/analytics/Hit.h"
#include "platform/analytics/Kit.h"
#include "platform/analytics/Tracker.h"
#include "platform/audio/AudioDevices.h"
#include "screens/spottings/SpottingsViewController.h"

#include <stdexcept>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

SpottingTableViewCell::~SpottingTableViewCell() { ReleaseDesignerOutlets(); }

// The picture and both labels are used without a check, so they must be wired before this is
// called.
void SpottingTableViewCell::UpdateCell(const std::string& birdKey, const std::string& title,
                                       const std::string& description, const std::string& soundFile,
                                       SpottingsViewController* owner) {
    labelTitle->SetText(title);
    const auto bird = core::BirdDatabase::Instance().GetBird(birdKey);
    platform::graphics::ImagePtr picture;
    // The bird's first image is used. An unknown bird, no images, a missing file name or a failed
    // load all leave the picture null and lead to the placeholder.
    if (bird && bird->Images() && !bird->Images()->empty() && bird->Images()->front().FileName) {
        picture = core::ImageTools::LoadImage(platform::Files::Resource(*bird->Images()->front().FileName).string());
        imageBird->SetTransformRotation(0);
    }
    if (!picture)
        picture = core::ImageTools::LoadImage(platform::Files::Resource(kPlaceholderPicture).string());
    // Set on every call, so a reused row does not keep the picture of its former bird.
    imageBird->SetImage(picture);
    labelDescription->SetText(description);
    // Empty for a spotting without a recording, which makes the play action stop after its log and
    // event.
    SoundFile = soundFile;
    Owner = owner;
}

void SpottingTableViewCell::playBirdSoundButtonAction(QObject*) {
    core::Logger::Log(kPlayLog);
    // Sent before the check for a sound file, so taps on rows without a recording are counted as
    // well.
    if (auto tracker = platform::Platform::Instance().Get<platform::analytics::Kit>()->DefaultTracker())
        tracker->Send(platform::analytics::Hit::Event(core::AnalyticsTracker::kSoundCategory,
                                                      core::AnalyticsTracker::kCommonAction, kSoundLabel,
                                                      core::AnalyticsTracker::kEventValue));
    if (SoundFile.empty() || !Owner) return;
    try {
        // The running sound may belong to another row, so its button is reached through the
        // screen's PlayingButton and not through this cell.
        if (Owner->Player && Owner->Player->IsPlaying()) {
            Owner->Player->Stop();
            if (Owner->PlayingButton) Owner->PlayingButton->SetEnabled(true);
        }
        std::string error;
        auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(SoundFile, error);
        // Thrown to reach the catch below, which logs the reason. Owner->Player still holds the
        // former player then, as it is replaced only after this check.
        if (!player) throw std::runtime_error(error);
        Owner->Player = player;
        // The row may be reused or gone by the time the recording ends.
        QPointer<SpottingTableViewCell> self(this);
        player->SetFinishedHandler([self](platform::audio::AudioPlayer&, bool) {
            if (self) self->OnFinishedPlaying();
        });
        if (!player->Play()) throw std::runtime_error("playback did not start");
        // Set only once playback has started. The screen gets a Button object of its own over the
        // same widget, so it need not point into the cell.
        Owner->PlayingButton = std::make_unique<platform::ui::Button>(playBirdSoundButton->Widget());
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kPlayFailedLog) + e.what());
    }
}

void SpottingTableViewCell::OnFinishedPlaying() {
    // The screen or its player may be gone by now; the row's button is enabled either way.
    if (Owner && Owner->Player) Owner->Player->Stop();
    playBirdSoundButton->SetEnabled(true);
}

void SpottingTableViewCell::ReleaseDesignerOutlets() {
    imageBird.reset();
    labelTitle.reset();
    labelDescription.reset();
    playBirdSoundButton.reset();
}

std::vector<platform::ui::OutletBinding> SpottingTableViewCell::OutletTable() {
    using Self = SpottingTableViewCell;
    return {
        Outlet("imageBird", &Self::imageBird),
        Outlet("labelTitle", &Self::labelTitle),
        Outlet("labelDescription", &Self::labelDescription),
        Outlet("playBirdSoundButton", &Self::playBirdSoundButton),
    };
}

std::vector<platform::ui::ActionBinding> SpottingTableViewCell::ActionTable() {
    return {Action("playBirdSoundButtonAction", &SpottingTableViewCell::playBirdSoundButtonAction)};
}

}  // namespace screens
