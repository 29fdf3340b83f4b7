#pragma once

#include "platform/dispatch/Task.h"
#include "platform/graphics/Image.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/ViewController.h"
#include "recognition/RecordingSession.h"
#include "recognition/RecordingSessionHooks.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::ui {
class Segue;
}

namespace screens {

// The record screen: a second place to record a bird, on the same session
// engine as the start screen, with a manual upload of the longest recording
// and a check of the recognition service after a failed request. Leaving the
// screen stops its session.
class RecordViewController : public platform::ui::ViewController, public recognition::RecordingSessionHooks {
public:
    static constexpr const char* kClassName = "RecordViewController";

    static constexpr const char* kScreenName = "Record screen";
    static constexpr const char* kTouchHintText = "Touch the button to record a singing bird";
    static constexpr const char* kRecordStatusText = "Listening: every 4 seconds the song goes to the service";
    // After the user stopped a session that recognised nothing.
    static constexpr const char* kStoppedText = "Stopped: no bird recognised";
    static constexpr const char* kCheckButtonText = "Check the service";
    static constexpr const char* kThirdButtonText = "Cancel";
    static constexpr const char* kNewSpottingName = "Recorded bird";
    static constexpr const char* kStatusAlertMessage =
        "The recognition service does not answer at the moment. Please try again later.";
    static constexpr const char* kServiceAnswersTitle = "The service answers";
    static constexpr const char* kServiceAnswersMessage =
        "The recognition service answers now. Touch the button to record the bird again.";
    static constexpr const char* kNothingToUploadTitle = "Nothing to send";
    static constexpr const char* kNothingToUploadMessage =
        "Record a bird first: there is no recording of a second or more to send.";
    static constexpr const char* kUnreachableAction = "Unreachable";
    static constexpr const char* kResultSceneIdentifier = "ResultViewController";
    static constexpr const char* kUnwindLog = "Back on the record screen";
    static constexpr const char* kServiceAnswersLog = "The recognition service answers";
    static constexpr const char* kStatusCheckFailedLog = "The service status check failed";
    static constexpr const char* kKeepLog = "Keeping the unrecognised recording as a spotting";
    static constexpr const char* kOfferFailedLog = "Keeping the recording failed: ";
    static constexpr const char* kScreenMissingLog = "Screen missing: ";
    static constexpr const char* kNothingToUploadLog = "Upload: no recording to send";
    static constexpr const char* kMissingFrameLog = "Record screen: missing animation frame ";
    // The session as this screen runs it.
    static constexpr recognition::RecordingSession::Settings kSessionSettings{
        .restartsLocation = false,
        .slotTickNeedsRecording = false,
        .animationSecondsPerCycle = 1.6,
        .straightConsoleLines = true,
    };

    RecordViewController();
    ~RecordViewController() override;

    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    // Leaving or being covered stops the session, and answers still under
    // way (a manual upload's too) are dropped.
    void ViewWillDisappear(bool animated) override;

    // Actions.
    void backButtonAction(QObject* sender);
    void uploadButtonAction(QObject* sender);
    void recordButtonAction(QObject* sender);
    void btnSaveAction(QObject* sender);
    // Unwind segues of other screens return here.
    void UnwindToRecordView(platform::ui::Segue& segue);

    recognition::RecordingSession& Session() { return *session_; }

    // The session's steps under their own names (see RecordingSession).
    void CreateRecordingFileName();
    void StartRecording();
    void ResetRecorders();
    void StartRecorder(int32_t slot);
    void StopRecording();
    void StopRecorder(int32_t slot);
    void StartRecordingAnimation();
    void StopRecordingTimer();
    void OnSlotTimer();
    void OnSecondTick();
    void RecognizeRecorder(int32_t slot, bool manual);
    void PlayRecording();
    int32_t FindBestRecorder();
    // After a failed request: stops the session and asks what to do, with
    // `message` saying what failed; returns once the alert shows.
    void OfferSaveAsSpotting(const std::string& message) override;
    // Asks the service's status address (4-second time-out); returns at once.
    void CheckServerStatus();
    // One quarter turn of the circle.
    void OnBlinkTick();
    float RotationStep() const { return rotationStep_; }

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::ImageView> circleImage;
    std::unique_ptr<platform::ui::Button> goToAllBirdsButton;
    std::unique_ptr<platform::ui::Button> infoButton;
    std::unique_ptr<platform::ui::Button> playButton;
    std::unique_ptr<platform::ui::Button> recordButton;
    std::unique_ptr<platform::ui::ImageView> statusBackground;
    std::unique_ptr<platform::ui::Label> statusLabel;
    std::unique_ptr<platform::ui::Button> stopButton;
    std::unique_ptr<platform::ui::Label> touchToRecordText;
    std::unique_ptr<platform::ui::Button> uploadButton;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

    // The session's hooks.
    void ShowStatus(Status status) override;
    void StartFrameAnimation(double secondsPerCycle) override;
    void StopFrameAnimation() override;
    void SetNavigationEnabled(bool enabled) override;
    void PresentResult() override;
    void ShowRecordingProblem(const std::string& title, const std::string& message,
                              const std::string& button) override;
    void ShowFailure(const std::string& text) override;
    platform::dispatch::Timer& MakeTimer(std::chrono::milliseconds period, std::function<void()> handler) override;

private:
    platform::dispatch::Task<void> OfferAfterFailure(std::string message);
    // A stopped session: `text` in the status line, with the picture, the hint, the info
    // button and the upload button back.
    void ShowStopped(const std::string& text);
    platform::dispatch::Task<void> CheckServerStatusAsync();
    void RestoreStatusPicture();

    platform::graphics::ImagePtr savedStatusImage_;
    float rotationStep_ = 0.0f;
    std::unique_ptr<recognition::RecordingSession> session_;
};

}  // namespace screens
