#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/results/RecognitionResult.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/ProgressView.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/ViewController.h"
#include "recognition/RecognitionState.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::dispatch {
class Timer;
}

namespace core {
class Spotting;
}

namespace screens {

// The answer of a successful recognition: the best bird large, the other
// candidates as rows below, the sounds to compare with the own recording, and
// the ways on to the bird page, the report screen and a new spotting. It works
// on the recognition state's current result, so the report screen and a saved
// spotting see the same candidates.
class ResultViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "ResultViewController";
    // Candidates under this key are no bird and are never shown.
    static constexpr const char* kExcludedBirdKey = recognition::RecognitionState::kNoBirdKey;
    static constexpr const char* kNoMatchText = "No bird found";
    // In the picture frame when the best bird has no picture of its own.
    static constexpr const char* kNoBirdPicture = "SpottingPlaceholder.png";
    // The own recording's button once there is no recording to play.
    static constexpr const char* kNoRecordingTitle = "No recording";
    static constexpr const char* kScreenName = "Result";
    static constexpr const char* kSaveLog = "Result: saving the recognition as a spotting";
    static constexpr const char* kReportLog = "Result: opening the report";
    static constexpr const char* kScreenMissingLog = "Result: screen missing: ";
    static constexpr const char* kUnknownBirdLog = "Result: no bird in the catalogue for key ";
    static constexpr const char* kPlayerFailedLog = "Result: cannot play: ";
    // Scenes opened from here.
    static constexpr const char* kBirdPageScene = "ArchiveSingleBirdViewController";
    static constexpr const char* kReportScene = "ReportViewController";
    static constexpr const char* kSpottingScene = "MySpottingViewController";
    static constexpr int kCandidatePictureWidth = 194;
    static constexpr int kCandidatePictureHeight = 160;
    static constexpr std::chrono::milliseconds kTipDelay{2000};

    ResultViewController() = default;
    ~ResultViewController() override;

    void ViewDidLoad() override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

    // Actions.
    void clickPlayOwnTipButtonAction(QObject* sender);
    void bestResultButtonAction(QObject* sender);
    void backButtonAction(QObject* sender);
    void bestResultPlayButtonAction(QObject* sender);
    void playRecordingButtonAction(QObject* sender);
    void resultReportOKButtonAction(QObject* sender);
    void saveResultAction(QObject* sender);

    // Takes out the candidates that name no bird, wherever they stand: those
    // under kExcludedBirdKey and those without a key.
    void RemoveExcludedMatches();
    // The bird page of the candidate in that row.
    void SelectResult(const platform::ui::IndexPath& indexPath);
    void ShowBirdDetail(const std::shared_ptr<core::RecognitionMatch>& match);
    void SaveSpotting();
    void OnTipTimer();

    // Stops the sound that plays now; its button is enabled again when asked.
    void StopPlayer(bool enablePlayingButton);
    // Stops the sound that plays now (enabling its button), plays `path` and
    // disables `button` until `finished` or another playback stops it. False,
    // with the button left as it was, when the file does not play.
    bool StartPlayer(const std::string& path, platform::ui::Button& button, std::function<void()> finished);

    // The result whose candidates the screen shows; fixed when the view loads.
    std::shared_ptr<core::RecognitionResult> CurrentResult;
    // Per candidate, in candidate order: its bird's first picture at the
    // candidate size once its row has shown, otherwise none.
    std::vector<platform::graphics::ImagePtr> CandidatePictures;
    // The picture of that candidate row (its bird's), made the first time it is asked for.
    platform::graphics::ImagePtr CandidatePicture(std::size_t row, const core::BirdPtr& bird);
    // The one sound of the screen and its rows, and the button that started it.
    std::shared_ptr<platform::audio::AudioPlayer> Player;
    std::unique_ptr<platform::ui::Button> PlayingButton;
    platform::dispatch::Timer* TipTimer = nullptr;
    // How often the own recording was started here; each report screen starts from it.
    int32_t OwnPlayCount = 0;

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> backButton;
    std::unique_ptr<platform::ui::Button> bestResultButton;
    std::unique_ptr<platform::ui::ImageView> bestResultImage;
    std::unique_ptr<platform::ui::Label> bestResultLabel;
    std::unique_ptr<platform::ui::Label> labelBestHint;
    std::unique_ptr<platform::ui::Button> bestResultPlayButton;
    std::unique_ptr<platform::ui::ProgressView> bestResultPrgBar;
    std::unique_ptr<platform::ui::Button> clickPlayOwnTipButton;
    std::unique_ptr<platform::ui::Label> labelBestPercentageHit;
    std::unique_ptr<platform::ui::Label> labelCandidates;
    std::unique_ptr<platform::ui::Button> playRecordingButton;
    std::unique_ptr<platform::ui::Button> resultReportOKButton;
    std::unique_ptr<platform::ui::TableView> resultTableView;
    std::unique_ptr<platform::ui::Button> saveResultButton;
    std::unique_ptr<platform::ui::TableView> simpleResultTableView;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    std::vector<bool> picturesMade_;
    // The first entry of the current result's matches, or none.
    std::shared_ptr<core::RecognitionMatch> BestMatch() const;
    // The session's own recording is still on disk (the recording test empties its folder).
    static bool HasOwnRecording();
    // Says on its button that there is no own recording to play, which stays so.
    void ShowNoRecording();
    // A new screen of that scene, or none (logged) when the storyboard has none.
    std::shared_ptr<platform::ui::ViewController> InstantiateScreen(const char* scene) const;
};

}  // namespace screens
