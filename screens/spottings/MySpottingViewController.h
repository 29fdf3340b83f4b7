#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/spottings/Spotting.h"
#include "platform/NotificationCenter.h"
#include "platform/dispatch/Task.h"
#include "platform/graphics/Color.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/Point.h"
#include "platform/ui/views/Rect.h"
#include "platform/ui/storyboard/Segue.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TextView.h"
#include "platform/ui/views/View.h"
#include "recognition/RecordingSession.h"
#include "screens/CallBackUIViewController.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/recording/IntroSceneViewController.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {
class AudioPlayer;
}

namespace screens {

// One spotting: its bird's picture and name, its date, description and short
// candidate list. The user plays their own recording, edits the description,
// picks another bird in the bird chooser, opens the bird page or the share
// screen, saves or deletes the spotting and, while its bird is unknown, sends
// the recording to the recognition service again. Openers set CurrentSpotting
// before the screen appears; the chooser hands the chosen name back through
// CallBackValue.
class MySpottingViewController : public CallBackUIViewController {
public:
    static constexpr const char* kClassName = "MySpottingViewController";
    static constexpr const char* kScreenName = "Spotting";
    // Storyboard identifiers of the screens this one opens.
    static constexpr const char* kSelectBirdScene = SelectBirdViewController::kClassName;
    static constexpr const char* kBirdPageScene = ArchiveSingleBirdViewController::kStoryboardIdentifier;
    static constexpr const char* kShareSegue = ArchiveSingleBirdViewController::kShareSegueIdentifier;

    static constexpr double kAnimationCycleSeconds = 1.0;
    // Shown in place of the bird after a negative re-recognition (resources).
    static constexpr const char* kUnknownBirdPicture = "MySpottingUnknownBird.png";
    static constexpr const char* kNotRecognisedText = "No bird was recognised in this recording.";
    // Told when the request fails, above what failed as the recording screens word it.
    static constexpr const char* kRecognizeFailedTitle = "Not recognised again";
    // Said when the user asks to recognise a spotting that has no recording.
    static constexpr const char* kNoRecordingTitle = "No recording";
    static constexpr const char* kNoRecordingMessage =
        "This spotting has no recording of its own, so there is nothing to recognise. Choose its bird instead.";
    // What a spotting without a recording shows in place of the offer to recognise it.
    static constexpr const char* kNothingToRecogniseText = "No bird chosen yet. Choose the bird you saw.";
    // The name a recording kept for later recognition goes by.
    static constexpr const char* kKeptSpottingName = IntroSceneViewController::kKeptSpottingName;

    // A new screen of this scene from `storyboard` for a recording kept for
    // later recognition: a spotting named `name`, without a bird, at the
    // current position; saving it keeps the session's recording. Throws when
    // the storyboard has no such scene.
    static std::shared_ptr<MySpottingViewController> ForKeptRecording(const platform::ui::Storyboard& storyboard,
                                                                      const std::string& name);

    // How long the unknown-bird check waits for the service host's
    // reachability before it counts the host as unreachable: the check runs on
    // a worker, so a slow name lookup cannot freeze the window.
    static constexpr std::chrono::milliseconds kReachabilityWait{500};

    // Raising and lowering the description.
    static constexpr double kMoveSeconds = 0.5;
    static constexpr double kRestingAlpha = 0.2;
    static constexpr double kEditingAlpha = 1.0;
    static constexpr platform::graphics::Color kRestingTextColor{255, 255, 255, 255};
    static constexpr platform::graphics::Color kEditingTextColor{28, 44, 34, 255};

    // Which platform notification closes the screen: leaving it open in the
    // background would keep a recording or a bird's song playing.
    static constexpr const char* kObservedNotification = platform::NotificationCenter::kApplicationDidEnterBackground;

    // Told when the store could not save the spotting, with the cause after
    // the message.
    static constexpr const char* kNotSavedTitle = "Spotting not saved";
    static constexpr const char* kNotSavedMessage = "The spotting could not be saved. ";

    static constexpr const char* kBackLog = "Spotting: back";
    static constexpr const char* kKeepOnLeavingLog = "Spotting: leaving with changes, they are saved";
    static constexpr const char* kChooseBirdLog = "Spotting: choose another bird";
    static constexpr const char* kBirdPageLog = "Spotting: bird page";
    static constexpr const char* kPlayLog = "Spotting: play own recording";
    static constexpr const char* kShowResultLog = "Spotting: candidates";
    static constexpr const char* kShareLog = "Spotting: share";
    static constexpr const char* kRecognizeLog = "Spotting: recognise again";
    static constexpr const char* kRecognizePathLog = "Spotting: recognising again: ";
    static constexpr const char* kRecognizeFailedLog = "Spotting: recognising again failed: ";
    static constexpr const char* kPlayFailedLog = "Spotting: own recording could not be played: ";
    static constexpr const char* kFillFailedLog = "Spotting: the screen could not be filled: ";
    static constexpr const char* kOpenFailedLog = "Spotting: could not open ";
    static constexpr const char* kMoveLogStart = "Spotting: description moves from centre x ";
    static constexpr const char* kMoveLogMiddle = " to height ";
    static constexpr const char* kNotificationLog = "Spotting: closing on ";
    // As the recording screens write it.
    static constexpr const char* kNegativeLog = recognition::RecordingSession::kNegativeLog;

    MySpottingViewController();
    ~MySpottingViewController() override;

    // The spotting shown; set by the opener before the screen appears.
    void SetCurrentSpotting(std::shared_ptr<core::Spotting> spotting);
    const std::shared_ptr<core::Spotting>& CurrentSpotting() const { return currentSpotting_; }
    // The session's recording that the spotting was made from, set by the
    // openers that make a spotting from the session (the result screen, a
    // kept failed recording). Until a save keeps it, it is the recording that
    // a spotting without one of its own plays and sends; a spotting opened
    // without it (added by hand, or from the list) is never given another.
    void SetSessionRecording(std::optional<std::string> path);

    // The one sound the screen plays (its own recording or a candidate's
    // song); the candidate rows stop and replace it too.
    const std::shared_ptr<platform::audio::AudioPlayer>& Player() const { return player_; }
    void SetPlayer(std::shared_ptr<platform::audio::AudioPlayer> player) { player_ = std::move(player); }
    // Stops the player when it plays; no candidate row stays disabled for a song that no longer plays.
    void StopPlayer();

    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void PrepareForSegue(platform::ui::Segue& segue, QObject* sender) override;

    // Actions.
    void btnBackAction(QObject* sender);
    void btnChooseBirdAction(QObject* sender);
    void btnShowBirdDetailAction(QObject* sender);
    void btnPlayOwnSoundAction(QObject* sender);
    void btnSaveAction(QObject* sender);
    void btnShowResultAction(QObject* sender);
    void btnRecognizeAction(QObject* sender);
    void btnShareAction(QObject* sender);
    void btnDeleteAction(QObject* sender);
    void btnEditDoneAction(QObject* sender);

    // textDescription's begin-editing handler.
    void EditingStarted(platform::ui::TextView& textView);

    void ShowResults();
    // Presents the bird page for `bird`.
    void OpenBirdPage(const core::BirdPtr& bird);
    // −1 raises the description for editing; any other value lowers it.
    void MoveDescription(std::int32_t mode);
    void EndDescriptionEditing();
    void DismissKeyboard();
    void StartRecognitionAnimation();
    void StopRecognitionAnimation();
    // Posts StopRecognitionAnimation to the main thread.
    void RunOnMainThread();
    platform::dispatch::Task<void> Recognize(std::string path);
    void OnPlaybackFinished();
    void Close(const std::string& argument);
    void CloseScreen(const std::string& argument);

    platform::ui::Point RestingCenter() const { return restingCenter_; }
    platform::ui::Rect EditingFrame() const { return editingFrame_; }

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> btnEditDone;
    std::unique_ptr<platform::ui::Button> btnPlayOwnSound;
    std::unique_ptr<platform::ui::Button> btnRecognize;
    std::unique_ptr<platform::ui::Button> btnSelectedBird;
    std::unique_ptr<platform::ui::Button> btnShareOutlet;
    std::unique_ptr<platform::ui::Button> btnShowBirdDetail;
    std::unique_ptr<platform::ui::ImageView> imageBird;
    std::unique_ptr<platform::ui::ImageView> imageCircleImage;
    std::unique_ptr<platform::ui::ImageView> imagePencilEditOutlet;
    std::unique_ptr<platform::ui::Label> labelBirdName;
    std::unique_ptr<platform::ui::Label> labelRecognizeHint;
    std::unique_ptr<platform::ui::Label> labelRecognizeText;
    std::unique_ptr<platform::ui::Label> labelTitle;
    std::unique_ptr<platform::ui::TableView> resultTableView;
    std::unique_ptr<platform::ui::TextView> textDescription;
    std::unique_ptr<platform::ui::View> ViewDescriptionText;
    std::unique_ptr<platform::ui::ImageView> ViewDescriptionTextBackground;
    std::unique_ptr<platform::ui::View> ViewRecognize;
    std::unique_ptr<platform::ui::View> ViewRecognizeOffline;
    std::unique_ptr<platform::ui::View> ViewResultDetails;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    void FillFromSpotting();
    // What the store holds of the spotting (or held when the screen opened it):
    // leaving keeps what differs from it.
    struct Kept {
        std::string description;
        std::optional<std::string> birdKey;
        std::shared_ptr<core::RecognitionResult> result;
    };
    Kept Current() const;
    // Whether leaving now would lose something the user has: a changed
    // spotting, or a new one that holds more than a blank row would.
    bool HasChangesToKeep() const;
    // Saves the spotting when leaving would lose something; false when that
    // save failed (the user is told, and stays).
    bool KeepChanges();
    // Stores the spotting as the save button does; false, with the user told
    // why, when the store could not.
    bool Store();
    // The spotting's own recording, or the session's it was made from; none
    // when it has neither.
    std::optional<std::string> OwnRecording() const;
    // Whether OwnRecording names a file that is there to play or send.
    bool HasOwnRecording() const;
    // Whether the service host can be reached, waiting at most kReachabilityWait.
    static bool ServiceReachable();
    void ShowPicture(const core::Bird& bird);
    void ObserveNotification();
    void StopObserving();
    // Leaves the screen the way it came: dismissed when presented, popped when pushed.
    void GoBack();

    std::shared_ptr<core::Spotting> currentSpotting_;
    std::optional<std::string> sessionRecording_;
    std::optional<Kept> kept_;
    std::shared_ptr<platform::audio::AudioPlayer> player_;
    platform::NotificationCenter::ObserverToken notificationObserver_ = 0;
    platform::ui::Point restingCenter_;
    platform::ui::Rect editingFrame_;
};

}  // namespace screens
