/*
 * Shows a finished recognition and lets the user compare sounds, report the right bird or keep a
 * spotting. ViewDidLoad takes the shared result, prunes it and splits it into the large best bird
 * and the table rows; ViewDidAppear then fills in the best bird and sets the buttons from the
 * current state. Sounds of the screen and its rows go through StartPlayer, which remembers one
 * player and one button. The ways to another screen stop that player first, and a new screen gets
 * its data before it is presented.
 */
#include "screens/recording/ResultViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "core/pictures/ImageTools.h"
#include "core/spottings/Spotting.h"
#include "core/support/AppStatics.h"
#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioSession.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "recognition/RecognitionState.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/recording/ReportViewController.h"
#include "screens/recording/ResultTableViewSource.h"
#include "screens/spottings/MySpottingViewController.h"

#include <algorithm>
#include <filesystem>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;
using recognition::RecognitionState;

namespace {

// The first picture of a bird, from the resources folder; none when it has none.
platform::graphics::ImagePtr FirstPicture(const core::BirdPtr& bird) {
    // The bird, its list and the file name can each be missing, and each gap ends in no picture,
    // which lets ViewDidAppear fall back to the placeholder.
    if (!bird || !bird->Images() || bird->Images()->empty()) return nullptr;
    const auto& file = bird->Images()->front().FileName;
    if (!file || file->empty()) return nullptr;
    return core::ImageTools::LoadImage(platform::Files::Resource(*file).string());
}

// The bird's first reference sound relative to the resources folder, or "".
std::string FirstSound(const core::BirdPtr& bird) {
    if (!bird || !bird->Sounds() || bird->Sounds()->empty()) return {};
    return bird->Sounds()->front().FileName.value_or(std::string());
}

}  // namespace

ResultViewController::~ResultViewController() { ReleaseDesignerOutlets(); }

void ResultViewController::ViewDidLoad() {
    ViewController::ViewDidLoad();
    platform::Platform::Instance().Get<platform::audio::AudioSession>()->SetCategory(
        platform::audio::AudioSession::Category::MediaPlayback);
    // Stays hidden until OnTipTimer finds a recording to play.
    clickPlayOwnTipButton->SetHidden(true);

    CurrentResult = RecognitionState::Instance().Result();
    // Must run before the split below. With matches X, A, B, where X is excluded, A becomes the
    // large bird and B the only row; splitting first would show X as the best.
    RemoveExcludedMatches();

    std::vector<std::shared_ptr<core::RecognitionMatch>> candidates;
    // This is a copy of the list, so erasing its first entry leaves the best match in
    // CurrentResult for BestMatch.
    if (CurrentResult && CurrentResult->Matches()) candidates = *CurrentResult->Matches();
    if (!candidates.empty()) candidates.erase(candidates.begin());

    // Made when a row first shows (CandidatePicture), not for every candidate
    // up front: a long list would hold a picture for rows nobody sees.
    CandidatePictures.assign(candidates.size(), nullptr);
    // A separate flag is needed because an empty picture can mean either not made yet or made
    // without success.
    picturesMade_.assign(candidates.size(), false);

    labelCandidates->SetHidden(candidates.empty());  // no heading over an empty list
    // The list is moved away here, so its size and emptiness have to be read in the lines above.
    resultTableView->SetSource(std::make_shared<ResultTableViewSource>(std::move(candidates), this));

    if (RecognitionState::Instance().ShouldShowTip()) {
        // The pointer only refers to the timer, so that OnTipTimer can stop it.
        TipTimer = &MakeTimer(kTipDelay, [this] { OnTipTimer(); });
        TipTimer->Start();
    }
}

platform::graphics::ImagePtr ResultViewController::CandidatePicture(std::size_t row, const core::BirdPtr& bird) {
    // Covers a row number that does not belong to the list this view was loaded with.
    if (row >= CandidatePictures.size()) return nullptr;
    // A row that scrolls back in reuses its picture.
    if (!picturesMade_[row]) {
        // Set whatever comes out, so a bird without a picture is looked up once and not at every
        // scroll.
        picturesMade_[row] = true;
        CandidatePictures[row] =
            core::ImageTools::ResizeImage(FirstPicture(bird), kCandidatePictureWidth, kCandidatePictureHeight);
    }
    return CandidatePictures[row];
}

void ResultViewController::RemoveExcludedMatches() {
    if (!CurrentResult || !CurrentResult->Matches()) return;
    const auto& matches = *CurrentResult->Matches();
    // A candidate without a key names no bird: there is nothing to show, play,
    // report or store for it.
    const auto excluded = [](const std::shared_ptr<core::RecognitionMatch>& match) {
        return !match || match->BirdKey().empty() || match->BirdKey() == kExcludedBirdKey;
    };
    // With nothing to take out, the screen goes on sharing the published object and no copy is
    // made.
    if (std::none_of(matches.begin(), matches.end(), excluded)) return;
    // Worker threads may be reading the published result, which is never
    // changed once published: the pruned result is published in its place.
    auto pruned = CurrentResult->Extended({});
    // The removal is finished before the new result is published, so no reader sees a half pruned
    // list.
    std::erase_if(*pruned->Matches(), excluded);
    auto& state = RecognitionState::Instance();
    // If the state has moved on to another result meanwhile, that one stays; this screen still
    // works on its own pruned list.
    if (state.Result() == CurrentResult) state.SetResult(pruned);
    CurrentResult = std::move(pruned);
}

// Relies on the pruning in ViewDidLoad: the front entry is then neither null nor without a key.
// None means there is no match to show, and callers handle that case.
std::shared_ptr<core::RecognitionMatch> ResultViewController::BestMatch() const {
    if (!CurrentResult || !CurrentResult->Matches() || CurrentResult->Matches()->empty()) return nullptr;
    return CurrentResult->Matches()->front();
}

void ResultViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);

    const auto best = BestMatch();
    // A key the catalogue does not know (any key, when the catalogue cannot be
    // read) shows as it is, over the placeholder and with no page to open.
    const auto bird = best ? core::BirdDatabase::FindBird(best->BirdKey()) : nullptr;
    auto picture = FirstPicture(bird);
    // The placeholder is loaded only when the bird has no picture, which includes the case of no
    // match at all.
    bestResultImage->SetImage(picture ? std::move(picture)
                                      : core::ImageTools::LoadImage(platform::Files::Resource(kNoBirdPicture).string()));
    bestResultButton->SetEnabled(bird != nullptr);
    labelBestHint->SetHidden(bird == nullptr);
    if (best) {
        // A bird without a name falls back to its key, as an unknown bird does.
        bestResultLabel->SetText(core::DisplayText::Of(bird && bird->Name() ? *bird->Name() : best->BirdKey()));
    } else {
        bestResultLabel->SetText(kNoMatchText);
        bestResultPlayButton->SetEnabled(false);
    }
    // Runs at each appearance, because the recording can vanish while another screen is in front.
    if (!HasOwnRecording()) ShowNoRecording();

    const auto& state = RecognitionState::Instance();
    // Read from the shared state each time, so a report marked as sent there keeps the button
    // disabled when the user comes back.
    resultReportOKButton->SetEnabled(!state.ReportSent());
    // Without a bird a spotting is still worth keeping for its recording, to be recognised later.
    saveResultButton->SetEnabled(!state.ResultSaved() && (best || HasOwnRecording()));
}

// No path counts as no recording. The error code overload does not throw, so a path that cannot be
// examined also gives false, as does a folder.
bool ResultViewController::HasOwnRecording() {
    const auto path = RecognitionState::Instance().RecordingPath();
    std::error_code ignored;
    return path && std::filesystem::is_regular_file(*path, ignored);
}

void ResultViewController::ShowNoRecording() {
    playRecordingButton->SetTitle(kNoRecordingTitle);
    playRecordingButton->SetEnabled(false);
    clickPlayOwnTipButton->SetHidden(true);
}

void ResultViewController::ViewWillDisappear(bool animated) { ViewController::ViewWillDisappear(animated); }

void ResultViewController::clickPlayOwnTipButtonAction(QObject*) { clickPlayOwnTipButton->SetHidden(true); }

void ResultViewController::bestResultButtonAction(QObject*) { ShowBirdDetail(BestMatch()); }

void ResultViewController::backButtonAction(QObject*) {
    // The screen goes away: its play button stays as it is.
    StopPlayer(false);
    // The screen that presented this one has to close it; without such a screen the tap only stops
    // the sound.
    if (auto* presenting = PresentingViewController()) presenting->DismissViewController(true);
}

void ResultViewController::bestResultPlayButtonAction(QObject*) {
    const auto best = BestMatch();
    if (!best) return;
    const auto bird = core::BirdDatabase::FindBird(best->BirdKey());
    const std::string sound = FirstSound(bird);
    // Also covers an unknown bird, for which FirstSound returns an empty string, so bird can be
    // dereferenced below.
    if (sound.empty()) return;
    // The index -1 keeps the best bird apart from the rows, which count from 0.
    core::AnalyticsTracker::TrackEventWithNameAndIndex(bird->Name().value_or(std::string()), -1);
    StartPlayer(platform::Files::Resource(sound).string(), *bestResultPlayButton, [this] {
        if (Player) Player->Stop();
        bestResultPlayButton->SetEnabled(true);
    });
}

void ResultViewController::playRecordingButtonAction(QObject*) {
    auto& state = RecognitionState::Instance();
    clickPlayOwnTipButton->SetHidden(true);
    // Done before playback is tried, so the tap resets the counter even if the sound does not
    // start.
    state.SetTipCounter(0);
    core::AnalyticsTracker::TrackFixedEvent1();
    const bool started = StartPlayer(state.RecordingPath().value_or(std::string()), *playRecordingButton, [this] {
        if (Player) Player->Stop();
        playRecordingButton->SetEnabled(true);
    });
    // Only a playback that started counts, since the report screen relies on this number. After a
    // failure with the file still there, the button stays enabled for another try; with the file
    // gone, it is switched off.
    if (started)
        ++OwnPlayCount;
    else if (!HasOwnRecording())
        ShowNoRecording();
}

void ResultViewController::SelectResult(const platform::ui::IndexPath& indexPath) {
    if (!CurrentResult || !CurrentResult->Matches()) return;
    // The best match is not in the table, so row 0 opens match 1. With four matches, row 2 opens
    // match 3, and row 3 gives index 4 and is refused.
    const auto index = static_cast<std::size_t>(indexPath.Row) + 1;
    // The negative check is needed besides the upper limit: row -1 would wrap around to index 0
    // and open the best match.
    if (indexPath.Row < 0 || index >= CurrentResult->Matches()->size()) return;
    ShowBirdDetail((*CurrentResult->Matches())[index]);
}

void ResultViewController::ShowBirdDetail(const std::shared_ptr<core::RecognitionMatch>& match) {
    if (!match) return;
    // Comes before the lookup, so the sound stops even when the key is unknown and no page opens.
    StopPlayer(true);
    const auto bird = core::BirdDatabase::FindBird(match->BirdKey());
    if (!bird) {
        core::Logger::Log(kUnknownBirdLog + match->BirdKey());
        return;
    }
    // The cast gives null both when no screen was made and when the scene is of another class;
    // either way this screen stays in front.
    auto page = std::dynamic_pointer_cast<ArchiveSingleBirdViewController>(InstantiateScreen(kBirdPageScene));
    if (!page) return;
    page->SetBird(bird);
    PresentViewController(std::move(page), true);
}

void ResultViewController::resultReportOKButtonAction(QObject*) {
    core::Logger::Log(kReportLog);
    StopPlayer(true);
    auto report = std::dynamic_pointer_cast<ReportViewController>(InstantiateScreen(kReportScene));
    if (!report) return;
    // Hands over the plays made here, so that a user who has already heard the recording is not
    // made to hear it again before sending.
    report->AddPlayCount(OwnPlayCount);
    PresentViewController(std::move(report), true);
}

void ResultViewController::saveResultAction(QObject*) {
    core::Logger::Log(kSaveLog);
    SaveSpotting();
}

void ResultViewController::SaveSpotting() {
    StopPlayer(true);
    auto screen = std::dynamic_pointer_cast<MySpottingViewController>(InstantiateScreen(kSpottingScene));

    std::shared_ptr<core::Spotting> spotting;
    if (auto best = BestMatch()) {
        const auto bird = core::BirdDatabase::FindBird(best->BirdKey());
        // The key is stored even when the catalogue does not know it; only the name is then left
        // out.
        spotting = std::make_shared<core::Spotting>(bird ? bird->Name() : std::nullopt, std::string(),
                                                    best->BirdKey(), std::nullopt);
    } else {
        // Without a match the spotting still carries the position, the result and, through the
        // screen, the recording.
        spotting = std::make_shared<core::Spotting>();
    }
    const auto position = core::AppStatics::Position();
    spotting->SetLatitude(position.latitude);
    spotting->SetLongitude(position.longitude);
    // The spotting gets a result object of its own instead of sharing the screen's pointer;
    // without a current result it gets an empty one, so the spotting is not handed a null.
    spotting->SetResult(std::make_shared<core::RecognitionResult>(
        CurrentResult ? core::RecognitionResult(*CurrentResult) : core::RecognitionResult()));

    // Nothing is stored in this method: without the screen the new spotting is simply dropped.
    if (!screen) return;
    screen->SetCurrentSpotting(std::move(spotting));
    screen->SetSessionRecording(RecognitionState::Instance().RecordingPath());
    PresentViewController(std::move(screen), true);
}

void ResultViewController::OnTipTimer() {
    // The button is changed on the main thread. Both conditions are tested when the posted work
    // runs, as the outlets may have been released or the recording removed since the timer fired.
    platform::dispatch::MainThread::Post(platform::dispatch::MainThread::Owner(this), [this] {
        if (clickPlayOwnTipButton && HasOwnRecording()) clickPlayOwnTipButton->SetHidden(false);
    });
    // One firing is enough; if the timer went on, it would bring back a tip the user has tapped
    // away.
    if (TipTimer) TipTimer->Stop();
}

void ResultViewController::StopPlayer(bool enablePlayingButton) {
    // When nothing plays, the buttons are left alone even if enabling was asked for.
    if (!Player || !Player->IsPlaying()) return;
    Player->Stop();
    if (enablePlayingButton && PlayingButton) PlayingButton->SetEnabled(true);
}

bool ResultViewController::StartPlayer(const std::string& path, platform::ui::Button& button,
                                       std::function<void()> finished) {
    // Comes first so that two sounds never overlap. If a row plays and the user taps the own
    // recording, the row's button is enabled here and the recording's button is disabled below.
    // The old sound stays stopped even if the new one cannot be made.
    StopPlayer(true);
    std::string error;
    auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(path, error);
    // Player and PlayingButton are still those of the earlier sound at this point, and the new
    // button has not been touched.
    if (!player) {
        core::Logger::Log(kPlayerFailedLog + error);
        return false;
    }
    // The player belongs to this screen, so the handler never outlives it.
    player->SetFinishedHandler([finished = std::move(finished)](platform::audio::AudioPlayer&, bool) { finished(); });
    Player = std::move(player);
    Player->Play();
    button.SetEnabled(false);
    // A wrapper of its own around the same widget, because the caller's Button may belong to a row
    // whose outlets are released before the sound is stopped.
    PlayingButton = std::make_unique<platform::ui::Button>(button.Widget());
    return true;
}

std::shared_ptr<platform::ui::ViewController> ResultViewController::InstantiateScreen(const char* scene) const {
    try {
        // A storyboard that lacks the scene reports it by throwing, while a screen without a
        // storyboard falls through to the last log line. Callers get null in both cases and need
        // no handler of their own.
        if (auto storyboard = Storyboard()) return storyboard->InstantiateViewController(scene);
    } catch (const platform::ui::StoryboardError& error) {
        core::Logger::Log(std::string(kScreenMissingLog) + scene + " (" + error.what() + ")");
        return nullptr;
    }
    core::Logger::Log(std::string(kScreenMissingLog) + scene);
    return nullptr;
}

// Afterwards the outlets are null, so code that can still run late has to test them, as the posted
// tip work does.
void ResultViewController::ReleaseDesignerOutlets() {
    backButton.reset();
    bestResultButton.reset();
    bestResultImage.reset();
    bestResultLabel.reset();
    labelBestHint.reset();
    bestResultPlayButton.reset();
    bestResultPrgBar.reset();
    clickPlayOwnTipButton.reset();
    labelBestPercentageHit.reset();
    labelCandidates.reset();
    playRecordingButton.reset();
    resultReportOKButton.reset();
    resultTableView.reset();
    saveResultButton.reset();
    simpleResultTableView.reset();
}

std::vector<platform::ui::OutletBinding> ResultViewController::OutletTable() {
    using Self = ResultViewController;
    // The texts are the names used for wiring, so a renamed outlet must be changed here and in the
    // storyboard together.
    return {
        Outlet("backButton", &Self::backButton),
        Outlet("bestResultButton", &Self::bestResultButton),
        Outlet("bestResultImage", &Self::bestResultImage),
        Outlet("bestResultLabel", &Self::bestResultLabel),
        Outlet("labelBestHint", &Self::labelBestHint),
        Outlet("bestResultPlayButton", &Self::bestResultPlayButton),
        Outlet("bestResultPrgBar", &Self::bestResultPrgBar),
        Outlet("clickPlayOwnTipButton", &Self::clickPlayOwnTipButton),
        Outlet("labelBestPercentageHit", &Self::labelBestPercentageHit),
        Outlet("labelCandidates", &Self::labelCandidates),
        Outlet("playRecordingButton", &Self::playRecordingButton),
        Outlet("resultReportOKButton", &Self::resultReportOKButton),
        Outlet("resultTableView", &Self::resultTableView),
        Outlet("saveResultButton", &Self::saveResultButton),
        Outlet("simpleResultTableView", &Self::simpleResultTableView),
    };
}

std::vector<platform::ui::ActionBinding> ResultViewController::ActionTable() {
    using Self = ResultViewController;
    // Row taps are not listed, since they arrive through the table source and SelectResult.
    return {
        Action("clickPlayOwnTipButtonAction", &Self::clickPlayOwnTipButtonAction),
        Action("bestResultButtonAction", &Self::bestResultButtonAction),
        Action("backButtonAction", &Self::backButtonAction),
        Action("bestResultPlayButtonAction", &Self::bestResultPlayButtonAction),
        Action("playRecordingButtonAction", &Self::playRecordingButtonAction),
        Action("resultReportOKButtonAction", &Self::resultReportOKButtonAction),
        Action("saveResultAction", &Self::saveResultAction),
    };
}

}  // namespace screens
