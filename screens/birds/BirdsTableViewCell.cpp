#include "screens/birds/BirdsTableViewCell.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/DisplayText.h"
#include "core/support/AppStatics.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "screens/birds/BirdsViewController.h"

#include <QPointer>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

BirdsTableViewCell::~BirdsTableViewCell() { ReleaseDesignerOutlets(); }

void BirdsTableViewCell::UpdateCell(const core::BirdPtr& bird, BirdsViewController* owner) {
    LabelBirdName->SetText(bird && bird->Name() ? core::DisplayText::Of(*bird->Name()) : std::string());
    const auto thumbnails = core::AppStatics::Thumbnails();
    ImageBird->SetImage(thumbnails && bird ? thumbnails->FindImage(bird->Key()) : nullptr);
    // A reused row must never keep the sound of the bird it showed before.
    soundFile_.reset();
    if (bird && bird->Sounds() && !bird->Sounds()->empty()) soundFile_ = bird->Sounds()->front().FileName;
    owner_ = owner;
    // Nor the disabled button of that bird's song: the button is disabled
    // while its own bird's song plays, wherever that bird is listed now.
    const bool playing = owner && owner->Player && soundFile_ &&
                         owner->Player->Plays(platform::Files::Resource(*soundFile_).string());
    playBirdSoundButton->SetEnabled(!playing);
    if (playing) owner->PlayingButton = std::make_unique<platform::ui::Button>(playBirdSoundButton->Widget());
}

void BirdsTableViewCell::playBirdSoundButtonAction(QObject*) {
    core::AnalyticsTracker::TrackSoundEventWithName(LabelBirdName->Text());
    if (!owner_) return;
    owner_->StopPlaying();
    if (!soundFile_) return;

    std::string error;
    auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(
        platform::Files::Resource(*soundFile_).string(), error);
    if (!player) {
        platform::LogLine(error);
        return;
    }
    owner_->Player = player;
    // The row may be gone (its screen closed) before the sound ends.
    QPointer<BirdsTableViewCell> row(this);
    player->SetFinishedHandler([row](platform::audio::AudioPlayer&, bool) {
        if (row) row->OnFinishedPlaying();
    });
    player->Play();
    playBirdSoundButton->SetEnabled(false);
    owner_->PlayingButton = std::make_unique<platform::ui::Button>(playBirdSoundButton->Widget());
}

void BirdsTableViewCell::OnFinishedPlaying() {
    if (playBirdSoundButton) playBirdSoundButton->SetEnabled(true);
    if (!owner_) return;
    if (owner_->Player) owner_->Player->Stop();
    // The row that shows the bird now, when this one has been reused since.
    if (owner_->PlayingButton) owner_->PlayingButton->SetEnabled(true);
}

void BirdsTableViewCell::ReleaseDesignerOutlets() {
    ImageBird.reset();
    LabelBirdName.reset();
    playBirdSoundButton.reset();
}

std::vector<platform::ui::OutletBinding> BirdsTableViewCell::OutletTable() {
    using Self = BirdsTableViewCell;
    return {
        Outlet("ImageBird", &Self::ImageBird),
        Outlet("LabelBirdName", &Self::LabelBirdName),
        Outlet("playBirdSoundButton", &Self::playBirdSoundButton),
    };
}

std::vector<platform::ui::ActionBinding> BirdsTableViewCell::ActionTable() {
    return {Action("playBirdSoundButtonAction", &BirdsTableViewCell::playBirdSoundButtonAction)};
}

}  // namespace screens
