/*
 * Fills one row of the candidate list and plays the bird's first sound on a player that the owning
 * screen holds, so the rows share one player. UpdateCell stores the bird, owner and row that the
 * play action and ShowPlayState read later. The play action stops the screen's current player,
 * hands over a new one and disables the button. When the sound ends, the finish handler stops the
 * player and works out the button's state again from the owner's player.
 */
#include "screens/spottings/SimpleResultTableViewCell.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/DisplayText.h"
#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/analytics/Hit.h"
#include "platform/analytics/Kit.h"
#include "platform/audio/AudioDevices.h"
#include "screens/spottings/MySpottingViewController.h"

#include <string>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

namespace {

constexpr const char* kPlayFailedLog = "Spotting: the candidate's song could not be played: ";

// The hit goes out as the analytics tracker's own sound events do, with a
// label of the name as stored.
void TrackSongEvent(const std::string& label) {
    auto tracker = platform::Platform::Instance().Get<platform::analytics::Kit>()->DefaultTracker();
    // Without a tracker the event is dropped and playback goes on as usual.
    if (!tracker) return;
    tracker->Send(platform::analytics::Hit::Event(core::AnalyticsTracker::kSoundCategory,
                                                  core::AnalyticsTracker::kCommonAction, label,
                                                  core::AnalyticsTracker::kEventValue));
}

}  // namespace

SimpleResultTableViewCell::~SimpleResultTableViewCell() { ReleaseDesignerOutlets(); }

void SimpleResultTableViewCell::UpdateCell(core::BirdPtr bird, MySpottingViewController* owner, std::int32_t row) {
    owner_ = owner;
    row_ = row;
    shownBird_ = std::move(bird);
    // With no bird the title is left alone, so the text SimpleResultTableViewSource::GetCell set
    // beforehand stays.
    if (shownBird_ && labelTitle) labelTitle->SetText(core::DisplayText::Of(shownBird_->Name().value_or("")));
    // Set both ways, because a reused cell may come from another row: rows 0 and 1 show the line,
    // row 2 hides it.
    if (imageLine) imageLine->SetHidden(row == kLastRow);
    ShowPlayState();
}

// Each gap on the way, from no bird to an empty file name, gives no path, so callers need only one
// check.
std::optional<std::string> SimpleResultTableViewCell::SongPath() const {
    if (!shownBird_) return std::nullopt;
    const auto& sounds = shownBird_->Sounds();
    if (!sounds || sounds->empty()) return std::nullopt;
    const auto& fileName = sounds->front().FileName;
    if (!fileName || fileName->empty()) return std::nullopt;
    return platform::Files::Resource(*fileName).string();
}

void SimpleResultTableViewCell::ShowPlayState() {
    MySpottingViewController* owner = owner_.data();
    const auto song = SongPath();
    // A missing owner, player or song counts as not playing and leaves the button enabled.
    const bool playing = owner && owner->Player() && song && owner->Player()->Plays(*song);
    if (btnPlaySound) btnPlaySound->SetEnabled(!playing);
}

void SimpleResultTableViewCell::btnPlaySoundAction(QObject*) {
    if (!shownBird_) return;
    // Sent before the path is looked up, so a tap on a bird without a song is counted too. A bird
    // stored as "Robin" in row 1 gives "Robin [row 1]".
    TrackSongEvent(shownBird_->Name().value_or("") + kLabelOpening + std::to_string(row_) + kLabelClosing);
    const auto path = SongPath();
    if (!path) return;

    MySpottingViewController* owner = owner_.data();
    if (!owner) return;
    owner->StopPlayer();
    std::string error;
    auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(*path, error);
    // Handed over before the null check, so the owner learns of a failed creation too.
    owner->SetPlayer(player);
    if (!player) {
        // Nothing will finish, so the button stays usable.
        core::Logger::Log(kPlayFailedLog + *path + ": " + error);
        return;
    }
    // The QPointer turns null when the cell is destroyed, so a sound that ends later is ignored.
    // The handler is set before Play so that the end cannot be missed.
    player->SetFinishedHandler([cell = QPointer<SimpleResultTableViewCell>(this)](platform::audio::AudioPlayer&, bool) {
        if (cell) cell->OnFinishedPlaying();
    });
    player->Play();
    if (btnPlaySound) btnPlaySound->SetEnabled(false);
}

void SimpleResultTableViewCell::OnFinishedPlaying() {
    // Stopping comes before ShowPlayState, which asks the owner's player whether this song still
    // plays.
    if (MySpottingViewController* owner = owner_.data()) owner->StopPlayer();
    ShowPlayState();
}

void SimpleResultTableViewCell::ReleaseDesignerOutlets() {
    btnPlaySound.reset();
    imageLine.reset();
    labelTitle.reset();
}

std::vector<platform::ui::OutletBinding> SimpleResultTableViewCell::OutletTable() {
    using Self = SimpleResultTableViewCell;
    return {
        Outlet("btnPlaySound", &Self::btnPlaySound),
        Outlet("imageLine", &Self::imageLine),
        Outlet("labelTitle", &Self::labelTitle),
    };
}

std::vector<platform::ui::ActionBinding> SimpleResultTableViewCell::ActionTable() {
    return {Action("btnPlaySoundAction", &SimpleResultTableViewCell::btnPlaySoundAction)};
}

}  // namespace screens
