/*
 * Fills a candidate row and plays its bird's sound. UpdateCell keeps the sound file, the screen
 * and the row number, which a later tap on the play button reads back. The tap hands the sound to
 * the screen's StartPlayer, so a row never has a player of its own, and OnFinishedPlaying enables
 * the button again at the end.
 */
#include "screens/recording/ResultTableViewCell.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/DisplayText.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/analytics/Hit.h"
#include "platform/analytics/Kit.h"
#include "platform/analytics/Tracker.h"
#include "screens/recording/ResultViewController.h"

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

ResultTableViewCell::~ResultTableViewCell() { ReleaseDesignerOutlets(); }

void ResultTableViewCell::UpdateCell(const std::string& name, float /*match*/,
                                     const platform::graphics::ImagePtr& picture, const std::string& soundFile,
                                     ResultViewController* owner, int32_t row) {
    labelBirdName->SetText(core::DisplayText::Of(name));
    imgBird->SetImage(picture);
    // A reused row still holds the values of its earlier candidate, so all of them are
    // overwritten, an empty sound included.
    SoundFile = soundFile;
    Owner = owner;
    Row = row;
}

void ResultTableViewCell::btnPlaySoundAction(QObject*) {
    // The sound is empty for a bird without sounds and for a key the catalogue does not know; the
    // tap then does nothing.
    if (SoundFile.empty() || !Owner) return;
    if (auto tracker = platform::Platform::Instance().Get<platform::analytics::Kit>()->DefaultTracker()) {
        // Row counts from 0 below the best bird, so the second match of the answer is reported
        // with index 0.
        tracker->Send(platform::analytics::Hit::Event(
            core::AnalyticsTracker::kSoundCategory, core::AnalyticsTracker::kCommonAction,
            labelBirdName->Text() + core::AnalyticsTracker::kIndexOpening + std::to_string(Row) +
                core::AnalyticsTracker::kIndexClosing,
            core::AnalyticsTracker::kEventValue));
    }
    // The row may be reused or gone by the time the sound ends.
    QPointer<ResultTableViewCell> self(this);
    Owner->StartPlayer(platform::Files::Resource(SoundFile).string(), *btnPlaySound, [self] {
        if (self) self->OnFinishedPlaying();
    });
}

void ResultTableViewCell::OnFinishedPlaying() {
    // Owner turns null by itself once the screen is destroyed, so a late call only touches the
    // button.
    if (Owner && Owner->Player) Owner->Player->Stop();
    btnPlaySound->SetEnabled(true);
}

void ResultTableViewCell::ReleaseDesignerOutlets() {
    btnPlaySound.reset();
    imgBird.reset();
    labelBirdName.reset();
    labelPercentageHit.reset();
    prgsbarResultMatch.reset();
}

std::vector<platform::ui::OutletBinding> ResultTableViewCell::OutletTable() {
    using Self = ResultTableViewCell;
    return {
        Outlet("btnPlaySound", &Self::btnPlaySound),
        Outlet("imgBird", &Self::imgBird),
        Outlet("labelBirdName", &Self::labelBirdName),
        Outlet("labelPercentageHit", &Self::labelPercentageHit),
        Outlet("prgsbarResultMatch", &Self::prgsbarResultMatch),
    };
}

std::vector<platform::ui::ActionBinding> ResultTableViewCell::ActionTable() {
    return {Action("btnPlaySoundAction", &ResultTableViewCell::btnPlaySoundAction)};
}

}  // namespace screens
