/*
 * Shows one spotting and carries the user's edits back to the store. Each appearance fills the
 * views from the spotting, taking in a bird name handed back by the chooser, and the first fill
 * sets the baseline in kept_ that later edits are compared with. Back and the background
 * notification go through KeepChanges, which saves what differs from that baseline before GoBack
 * leaves, while delete and Close drop the spotting first. Recognize runs as a coroutine beside all
 * this and returns to the main thread before it touches the views.
 */
#include "screens/spottings/MySpottingViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "core/support/CompositeFormat.h"
#include "core/support/DateCulture.h"
#include "core/support/FileHelper.h"
#include "core/support/Logger.h"
#include "core/web/NetworkStatusMonitor.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "recognition/RecognitionState.h"
#include "recognition/RecordingSession.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/birds/ShareViewController.h"
#include "screens/spottings/SimpleResultTableViewCell.h"
#include "screens/spottings/SimpleResultTableViewSource.h"

#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <exception>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;
using recognition::RecognitionState;

namespace {

// The spotting's creation time written as a session time stamp: a
// re-recognition sends it in the stamp's place.
std::string TimeStampOf(const core::OffsetDateTime& date) {
    // std::tm counts years from 1900 and months from 0, so May 2021 becomes tm_year 121 and tm_mon
    // 4. Weekday and day of the year stay zero, so the format can rely only on the six fields set
    // here. strftime returns 0 when the text does not fit the buffer, which gives an empty stamp.
    const auto fields = core::DateCulture::Split(date.Local());
    std::tm local{};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, recognition::RecordingSession::kTimeStampFormat, &local);
    return std::string(text, length);
}

}  // namespace

std::shared_ptr<MySpottingViewController> MySpottingViewController::ForKeptRecording(
    const platform::ui::Storyboard& storyboard, const std::string& name) {
    auto screen = std::dynamic_pointer_cast<MySpottingViewController>(storyboard.InstantiateViewController(kClassName));
    if (!screen) throw std::runtime_error(std::string(kClassName) + " is another kind of screen");
    auto spotting = std::make_shared<core::Spotting>(name, "", "", std::nullopt);
    const auto position = core::AppStatics::Position();
    spotting->SetLatitude(position.latitude);
    spotting->SetLongitude(position.longitude);
    // The setter clears kept_, so the baseline is taken when this screen first appears. The
    // session path is read now, so a later recording does not change which one this screen plays
    // and sends.
    screen->SetCurrentSpotting(std::move(spotting));
    screen->SetSessionRecording(RecognitionState::Instance().RecordingPath());
    return screen;
}

MySpottingViewController::MySpottingViewController() { core::Logger::Log(""); }

MySpottingViewController::~MySpottingViewController() {
    // The registration is removed before the outlets go, so the notification centre keeps no
    // handler for a destroyed screen.
    StopObserving();
    ReleaseDesignerOutlets();
}

void MySpottingViewController::SetCurrentSpotting(std::shared_ptr<core::Spotting> spotting) {
    currentSpotting_ = std::move(spotting);
    // The old baseline belongs to the previous spotting; without this reset, HasChangesToKeep
    // would compare the new spotting with it.
    kept_.reset();
}

void MySpottingViewController::SetSessionRecording(std::optional<std::string> path) {
    sessionRecording_ = std::move(path);
}

std::optional<std::string> MySpottingViewController::OwnRecording() const {
    if (!currentSpotting_) return std::nullopt;
    // The spotting's own path wins over the session's. Once Store has given the spotting a kept
    // recording, the session path no longer matters here.
    if (currentSpotting_->RecordingPath()) return currentSpotting_->RecordingPath();
    return sessionRecording_;
}

bool MySpottingViewController::HasOwnRecording() const {
    const auto path = OwnRecording();
    // The overload with an error code reports a missing or unreachable file as false instead of
    // throwing.
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error);
}

void MySpottingViewController::StopPlayer() {
    if (player_ && player_->IsPlaying()) player_->Stop();
    // The stopped song's finished event will not come: its row's button comes back now.
    if (!resultTableView) return;
    // CellForRow may give nothing, or another kind of cell, for a row; the cast skips both.
    for (int row = 0; row < resultTableView->NumberOfRows(0); ++row)
        if (auto* cell = dynamic_cast<SimpleResultTableViewCell*>(resultTableView->CellForRow({0, row})))
            cell->ShowPlayState();
}

// ---- life cycle ----

void MySpottingViewController::ViewDidLoad() {
    CallBackUIViewController::ViewDidLoad();
    // The same recognition animation as the start screen's.
    imageCircleImage->SetAnimationImages(IntroSceneViewController::LoadCircleFrames());
    textDescription->SetTextColor(kRestingTextColor);
    // The resting card shows whole lines, none cut at its lower edge.
    textDescription->FitWholeLines();
}

void MySpottingViewController::ViewWillAppear(bool animated) {
    CallBackUIViewController::ViewWillAppear(animated);
    // Taken before any editing raises the panel; MoveDescription brings the panel back to this
    // height.
    restingCenter_ = ViewDescriptionText->Center();
    ObserveNotification();
    core::AnalyticsTracker::TrackScreen(kScreenName);
    if (!currentSpotting_) return;
    // The fill throws on a chosen name the catalogue lacks or a bird without a picture. The screen
    // still appears then, with whatever was set before the throw.
    try {
        FillFromSpotting();
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kFillFailedLog) + e.what());
    }
    // Taken once, after the first fill has dropped a key the catalogue lacks.
    if (!kept_) kept_ = Current();
}

void MySpottingViewController::FillFromSpotting() {
    core::Spotting& spotting = *currentSpotting_;
    const auto& catalogue = core::BirdDatabase::Instance();
    core::BirdPtr bird;
    // A name handed back by the chooser takes precedence over the stored key. It marks the
    // spotting unsaved, and since kept_ is not taken again on this appearance, the new bird also
    // counts as a change when the user leaves.
    if (const auto chosen = CallBackValue()) {
        labelBirdName->SetText(*chosen);
        bird = catalogue.GetBirdByName(*chosen);
        if (!bird) throw std::runtime_error("the catalogue has no bird named " + *chosen);
        spotting.SetBirdKey(bird->Key());
        spotting.SetSaved(false);
        // Used up here, so the next appearance reads the spotting's key instead of applying the
        // same choice again and marking the spotting unsaved once more.
        SetCallBackValue(std::nullopt);
    } else {
        bird = catalogue.GetBird(spotting.BirdKey());
    }

    // Asked once, because the answer decides three things below: whether to check the network,
    // which offer to show, and whether playing is possible.
    const bool hasRecording = HasOwnRecording();
    if (bird) {
        spotting.SetBirdKey(bird->Key());
        labelBirdName->SetText(core::DisplayText::Of(bird->Name().value_or("")));
        ShowPicture(*bird);
        imageBird->SetHidden(false);
        btnShowBirdDetail->SetHidden(false);
        btnShareOutlet->SetEnabled(true);
        ViewRecognize->SetHidden(true);
        ViewRecognizeOffline->SetHidden(true);
    } else {
        btnShareOutlet->SetEnabled(false);
        btnShowBirdDetail->SetHidden(true);
        spotting.SetBirdKey(std::nullopt);
        labelBirdName->SetText("");
        imageBird->SetHidden(true);
        // Without a recording the service has nothing to hear, reachable or not.
        const bool offline = hasRecording && !ServiceReachable();
        // Exactly one of the two offers shows. With a recording and no reachable host, offline is
        // true and the offline box appears; in the other cases the first box does, also without a
        // recording, when it carries the hint set below.
        ViewRecognize->SetHidden(offline);
        ViewRecognizeOffline->SetHidden(!offline);
    }
    if (!hasRecording) {
        // Nothing to play or to send: the offer asks for the bird instead,
        // alone in the middle of its box.
        labelRecognizeHint->SetText(kNothingToRecogniseText);
        auto hint = labelRecognizeHint->Frame();
        hint.Y = 0;
        hint.Height = ViewRecognize->Bounds().Height;
        labelRecognizeHint->SetFrame(hint);
        btnRecognize->SetHidden(true);
        btnPlayOwnSound->SetEnabled(false);
    }

    // Hidden until ViewDidAppear calls ShowResults, which shows it again if the spotting has a
    // result.
    ViewResultDetails->SetHidden(true);
    const auto& description = spotting.Description();
    imagePencilEditOutlet->SetHidden(description && !description->empty());
    labelTitle->SetText(spotting.DateText2());
    textDescription->SetText(description.value_or(""));
    textDescription->ScrollToTop();
    // The handler holds the screen weakly and checks the outlet too, since ReleaseDesignerOutlets
    // can empty it while the screen lives.
    textDescription->SetBeginEditingHandler([screen = QPointer<MySpottingViewController>(this)] {
        if (screen && screen->textDescription) screen->EditingStarted(*screen->textDescription);
    });
}

bool MySpottingViewController::ServiceReachable() {
    // Shared between the caller and the worker. After a timeout the caller returns while the
    // worker may still be running, so neither can keep this on its own stack; the last holder
    // frees it.
    struct Answer {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<bool> reachable;
    };
    auto answer = std::make_shared<Answer>();
    const std::string host = core::NetworkStatusMonitor::HostName();
    platform::dispatch::ThreadPool::Shared().Post([answer, host] {
        const bool reachable = core::NetworkStatusMonitor::CanReachHost(host);
        std::lock_guard lock(answer->mutex);
        answer->reachable = reachable;
        answer->arrived.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // Blocks the calling thread for at most kReachabilityWait. The predicate covers an answer that
    // came before the wait began as well as spurious wake-ups. If a lookup takes two seconds, the
    // wait ends after 500 ms, the method returns false, and the late answer is written to an
    // object nobody reads any more.
    answer->arrived.wait_for(lock, kReachabilityWait, [&] { return answer->reachable.has_value(); });
    return answer->reachable.value_or(false);
}

void MySpottingViewController::ShowPicture(const core::Bird& bird) {
    const auto& images = bird.Images();
    // Checked from the outside in, so that front() is not called on an empty list. Both callers,
    // FillFromSpotting and Recognize, run inside a try that catches this.
    if (!images || images->empty() || !images->front().FileName)
        throw std::runtime_error("no picture for " + bird.Key().value_or(""));
    imageBird->SetImage(platform::graphics::Image::FromFile(platform::Files::Resource(*images->front().FileName)));
}

void MySpottingViewController::ViewDidAppear(bool animated) {
    CallBackUIViewController::ViewDidAppear(animated);
    ShowResults();
}

void MySpottingViewController::ViewWillDisappear(bool animated) {
    CallBackUIViewController::ViewWillDisappear(animated);
    // Registered again by the next appearance; a screen under another one (or
    // gone) does not close on the notification.
    StopObserving();
}

void MySpottingViewController::ObserveNotification() {
    // Keeps at most one registration, even if the screen appears twice without disappearing in
    // between.
    StopObserving();
    notificationObserver_ = platform::NotificationCenter::Default().AddObserver(
        kObservedNotification, [screen = QPointer<MySpottingViewController>(this)](const std::string& name) {
            // Closing touches views, so it is moved to the main thread. The screen goes along as
            // owner because the posted body uses it without a check of its own.
            platform::dispatch::MainThread::Post(QPointer<const QObject>(screen.data()), [screen, name] {
                core::Logger::Log(kNotificationLog + name);
                screen->CloseScreen(name);
            });
        });
}

void MySpottingViewController::StopObserving() {
    // Zero means not registered, which makes repeated calls harmless: disappearing, registering
    // anew and destruction all come through here.
    if (notificationObserver_ == 0) return;
    platform::NotificationCenter::Default().RemoveObserver(notificationObserver_);
    notificationObserver_ = 0;
}

void MySpottingViewController::PrepareForSegue(platform::ui::Segue& segue, QObject* sender) {
    CallBackUIViewController::PrepareForSegue(segue, sender);
    if (segue.Identifier() != kShareSegue) return;
    // A spotting without a known bird leaves the share screen's bird unset. Other segues have
    // returned above, so the cast to the share screen applies to its own segue only.
    auto bird = core::BirdDatabase::Instance().GetBird(currentSpotting_ ? currentSpotting_->BirdKey() : std::nullopt);
    auto& share = segue.DestinationAs<ShareViewController>();  // another kind is a storyboard fault
    if (bird) share.SetCurrentBird(bird);
}

// ---- results and description ----

void MySpottingViewController::ShowResults() {
    // An empty result still counts as a result: it takes this branch and shows the details box
    // with no candidates. Without a result the table is emptied and the box's visibility is left
    // to the caller.
    if (currentSpotting_ && currentSpotting_->Result()) {
        resultTableView->SetSource(std::make_shared<SimpleResultTableViewSource>(
            SimpleResultTableViewSource::ListOf(currentSpotting_->Result()), this));
        resultTableView->ReloadData();
        ViewResultDetails->SetHidden(false);
    } else {
        resultTableView->SetSource(std::make_shared<SimpleResultTableViewSource>(nullptr, this));
        resultTableView->ReloadData();
    }
}

void MySpottingViewController::EditingStarted(platform::ui::TextView& textView) {
    // Must come before the move, because MoveDescription works out the raised position from this
    // frame's height.
    editingFrame_ = textView.Frame();
    MoveDescription(-1);
}

void MySpottingViewController::MoveDescription(std::int32_t mode) {
    double alpha = kRestingAlpha;
    platform::graphics::Color color = kRestingTextColor;
    // A centre position: the panel's lower edge ends up as far above the window's bottom as the
    // text view is high. In a window 800 high, with a text of 200 and a panel of 240, the centre
    // is 800 - 200 - 120 = 480, so the panel spans 360 to 600 and leaves 200 below it.
    const double raised = platform::ui::Window::kHeight - editingFrame_.Height - ViewDescriptionText->Bounds().Height / 2;
    double target = 0;
    if (mode == -1) {
        color = kEditingTextColor;
        btnEditDone->SetHidden(false);
        imagePencilEditOutlet->SetHidden(true);
        alpha = kEditingAlpha;
        target = raised;
    } else {
        btnEditDone->SetHidden(true);
        target = restingCenter_.Y;
    }
    // The present x is used for the target too, so the panel moves only vertically.
    const double x = ViewDescriptionText->Center().X;
    core::Logger::Log(kMoveLogStart + core::CompositeFormat::Text(x) + kMoveLogMiddle +
                      core::CompositeFormat::Text(target));
    // The block borrows local variables by reference, so it has to run before this method returns
    // and must not be stored for later.
    platform::ui::ViewAnimation::Animate(kMoveSeconds, platform::ui::AnimationCurve::EaseIn, [&] {
        textDescription->SetTextColor(color);
        ViewDescriptionTextBackground->SetAlpha(alpha);
        ViewDescriptionText->SetCenter({x, target});
    });
}

void MySpottingViewController::EndDescriptionEditing() {
    DismissKeyboard();
    // At rest the note reads from its start, not from where the typing ended.
    textDescription->ScrollToTop();
    // Any value but -1 lowers the panel.
    MoveDescription(1);
}

void MySpottingViewController::DismissKeyboard() {
    platform::ui::View(View()).EndEditing();
}

// ---- recognition animation ----

void MySpottingViewController::StartRecognitionAnimation() {
    imageCircleImage->SetAnimationRepeatCount(0);
    imageCircleImage->SetAnimationDuration(kAnimationCycleSeconds);
    imageCircleImage->StartAnimating();
}

void MySpottingViewController::StopRecognitionAnimation() { imageCircleImage->StopAnimating(); }

void MySpottingViewController::RunOnMainThread() {
    // Posted rather than called, so the stop runs as a separate step on the main thread after the
    // work that asked for it.
    platform::dispatch::MainThread::Post(QPointer<const QObject>(this), [this] { StopRecognitionAnimation(); });
}

// ---- actions ----

void MySpottingViewController::btnBackAction(QObject*) {
    core::Logger::Log(kBackLog);
    // Leaving keeps the user's changes; a save that fails keeps the user here, told why.
    if (KeepChanges()) GoBack();
}

void MySpottingViewController::btnChooseBirdAction(QObject*) {
    core::Logger::Log(kChooseBirdLog);
    if (!currentSpotting_) return;
    // The next appearance refills the text view from the spotting, so a note still being typed
    // would be lost on return from the chooser without this copy. It still differs from kept_, so
    // it remains a change to save.
    currentSpotting_->SetDescription(textDescription->Text());
    std::shared_ptr<SelectBirdViewController> chooser;
    try {
        chooser = std::dynamic_pointer_cast<SelectBirdViewController>(
            Storyboard()->InstantiateViewController(kSelectBirdScene));
    } catch (const platform::ui::StoryboardError& e) {
        core::Logger::Log(std::string(kOpenFailedLog) + kSelectBirdScene + ": " + e.what());
        return;
    }
    // A missing scene arrives as an exception above; a scene of another type arrives here as null
    // from the cast.
    if (!chooser) {
        core::Logger::Log(std::string(kOpenFailedLog) + kSelectBirdScene + ": another kind of screen");
        return;
    }
    chooser->SetSelectedBird(labelBirdName->Text());
    // The chooser answers through this screen's CallBackValue, which FillFromSpotting reads when
    // the screen appears again.
    chooser->SetCaller(this);
    PresentViewController(std::move(chooser), true);
}

void MySpottingViewController::btnShowBirdDetailAction(QObject*) {
    core::Logger::Log(kBirdPageLog);
    if (!currentSpotting_) return;
    if (auto bird = core::BirdDatabase::Instance().GetBird(currentSpotting_->BirdKey())) OpenBirdPage(bird);
}

void MySpottingViewController::OpenBirdPage(const core::BirdPtr& bird) {
    std::shared_ptr<platform::ui::ViewController> page;
    try {
        page = Storyboard()->InstantiateViewController(kBirdPageScene);
    } catch (const platform::ui::StoryboardError& e) {
        core::Logger::Log(std::string(kOpenFailedLog) + kBirdPageScene + ": " + e.what());
        return;
    }
    auto* birdPage = dynamic_cast<ArchiveSingleBirdViewController*>(page.get());
    if (!birdPage) {
        core::Logger::Log(std::string(kOpenFailedLog) + kBirdPageScene + ": another kind of screen");
        return;
    }
    // birdPage only borrows the object that page owns, so the bird is set before ownership moves
    // on to the presentation.
    birdPage->SetBird(bird);
    PresentViewController(std::move(page), true);
}

void MySpottingViewController::btnPlayOwnSoundAction(QObject*) {
    try {
        core::Logger::Log(kPlayLog);
        core::AnalyticsTracker::TrackFixedEvent1();
        const auto path = OwnRecording();
        // Stops a candidate's song as well, since the rows share player_, and frees their buttons
        // before the own recording starts.
        StopPlayer();
        if (path) {
            std::string error;
            auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(*path, error);
            // Assigned before the null check, so a failed creation leaves no old player behind.
            player_ = player;
            if (!player) throw std::runtime_error(error);
            // Set before Play, so that even a very short recording finds its handler in place. The
            // weak pointer covers a player that outlives the screen.
            player->SetFinishedHandler([screen = QPointer<MySpottingViewController>(this)](platform::audio::AudioPlayer&, bool) {
                if (screen) screen->OnPlaybackFinished();
            });
            player->Play();
        }
    } catch (const std::exception&) {
        core::Logger::Log(kPlayFailedLog + (currentSpotting_ ? currentSpotting_->RecordingPath().value_or("") : ""));
    }
}

// The player has already ended, so StopPlayer has nothing to stop here; it is called for the rows,
// whose play buttons it restores.
void MySpottingViewController::OnPlaybackFinished() { StopPlayer(); }

void MySpottingViewController::btnSaveAction(QObject*) { Store(); }

bool MySpottingViewController::Store() {
    if (!currentSpotting_) return true;
    auto& state = RecognitionState::Instance();
    // Before the recording is kept: its first call clears kept recordings
    // that no stored spotting names.
    auto& manager = core::SpottingManager::Instance();
    // A note typed since the last save is a change, ended with Done or not.
    const std::string text = textDescription->Text();
    // The saved flag alone does not notice typing. If kept_ holds "two birds" and the view now
    // reads "two birds, one nest", the flag is cleared here, so the early return below does not
    // skip the save.
    if (kept_ && text != kept_->description) currentSpotting_->SetSaved(false);
    currentSpotting_->SetDescription(text);
    // Only a spotting without a path of its own takes over the session's recording, so saving
    // again does not keep it a second time.
    if (!currentSpotting_->RecordingPath()) currentSpotting_->SetRecordingPath(state.KeepRecording(sessionRecording_));
    // Nothing has changed since the last save. This counts as success, so that KeepChanges lets
    // the user leave.
    if (currentSpotting_->Saved()) return true;
    // The result screen offers saving again while nothing is stored.
    std::string why;
    // On failure kept_ stays as it was, so the changes are still pending and the next attempt to
    // leave tries again. The alert is not awaited; the caller learns of the failure from the
    // return value.
    if (!manager.Save(currentSpotting_, &why)) {
        platform::dispatch::FireAndForget(
            ShowAlert(kNotSavedTitle, kNotSavedMessage + why, {RecognitionState::kReportAcceptedText}));
        return false;
    }
    state.SetResultSaved(true);
    // What was just stored is the new baseline; otherwise leaving after a save would save the same
    // content again.
    kept_ = Current();
    return true;
}

MySpottingViewController::Kept MySpottingViewController::Current() const {
    Kept now;
    if (!currentSpotting_) return now;
    // The text view holds what the user sees, including typing not yet copied to the spotting. The
    // spotting's own text is used only when the outlet is empty.
    now.description = textDescription ? textDescription->Text() : currentSpotting_->Description().value_or("");
    now.birdKey = currentSpotting_->BirdKey();
    now.result = currentSpotting_->Result();
    return now;
}

bool MySpottingViewController::HasChangesToKeep() const {
    if (!currentSpotting_) return false;
    const Kept now = Current();
    // An id of 0 marks a spotting never stored. For a stored one, a missing baseline counts as
    // changed, so doubt leads to a save. Results are compared by pointer: a new result object is a
    // change even if its content is the same.
    if (currentSpotting_->Id() != 0)
        return !kept_ || now.description != kept_->description || now.birdKey != kept_->birdKey ||
               now.result != kept_->result;
    // Never stored: kept unless it is as blank as the add button made it.
    return !now.description.empty() || (now.birdKey && !now.birdKey->empty()) || now.result || OwnRecording();
}

bool MySpottingViewController::KeepChanges() {
    if (!HasChangesToKeep()) return true;
    core::Logger::Log(kKeepOnLeavingLog);
    // Store returns early for a spotting marked saved, and a changed bird or result does not by
    // itself clear that mark.
    currentSpotting_->SetSaved(false);
    return Store();
}

void MySpottingViewController::btnShowResultAction(QObject*) { core::Logger::Log(kShowResultLog); }

void MySpottingViewController::btnRecognizeAction(QObject*) {
    core::Logger::Log(kRecognizeLog);
    core::AnalyticsTracker::TrackFixedEvent15();
    // Asks only whether a path is known. This also ensures there is a spotting, since OwnRecording
    // gives none without one.
    const auto path = OwnRecording();
    if (!path) {
        platform::dispatch::FireAndForget(
            ShowAlert(kNoRecordingTitle, kNoRecordingMessage, {recognition::RecordingSession::kCommonButtonText}));
        return;
    }
    // Started before the request, as Recognize only ever stops it. The task is not awaited, so
    // Recognize reports its own failures.
    StartRecognitionAnimation();
    (void)Recognize(*path);
}

// The path is taken by value because the coroutine goes on after the button's handler, and its
// local path, are gone.
platform::dispatch::Task<void> MySpottingViewController::Recognize(std::string path) {
    // The spotting answered for, even when the screen lets go of it meanwhile.
    const std::shared_ptr<core::Spotting> spotting = currentSpotting_;
    if (!spotting) co_return;
    const QPointer<const QObject> owner(this);
    // C++ does not allow co_await inside a catch handler, so the exception is carried out of it
    // and handled after the try.
    std::exception_ptr failure;
    try {
        core::Logger::Log(kRecognizePathLog + path);
        const std::string dateText = TimeStampOf(spotting->Date());
        const auto audio = core::FileHelper::ReadFileAsBase64(path);
        bool positive = false;
        // Without audio nothing is sent, positive stays false and the negative branch runs.
        if (audio) {
            auto& state = RecognitionState::Instance();
            positive = co_await state.RequestRecognition(*audio, spotting->Latitude(), spotting->Longitude(), 0,
                                                         core::UserSettings::Instance().UniqueId(), dateText);
            // The request may finish on another thread, and everything after this touches views
            // and members. If the screen has gone meanwhile, the OwnerGone handler below ends the
            // coroutine.
            co_await platform::dispatch::MainThread::Resume(owner);
        }
        if (positive) {
            const auto result = RecognitionState::Instance().Result();
            if (result) {
                spotting->SetSaved(false);
                spotting->SetResult(result);
            }
            ShowResults();
            ViewRecognize->SetHidden(true);
            ViewResultDetails->SetHidden(false);
            ViewRecognizeOffline->SetHidden(true);
            const auto best = result ? result->BestMatch() : nullptr;
            const bool hasBird = spotting->BirdKey() && !spotting->BirdKey()->empty();
            // Without a candidate there is no bird to take: the spotting stays
            // without one, and there is nothing to share.
            btnShareOutlet->SetEnabled(hasBird || best);
            // A bird the user already has is kept; the best candidate only fills an empty place.
            // If the catalogue does not know the candidate, its key is stored but name and picture
            // stay as they are.
            if (!hasBird && best) {
                spotting->SetBirdKey(best->BirdKey());
                if (auto bird = core::BirdDatabase::Instance().GetBird(best->BirdKey())) {
                    labelBirdName->SetText(bird->Name().value_or(""));
                    ShowPicture(*bird);
                }
            }
            // Looked up again because the key may have just been set; the bird page can open only
            // for a bird the catalogue knows.
            btnShowBirdDetail->SetHidden(!core::BirdDatabase::Instance().GetBird(spotting->BirdKey()));
        } else {
            core::Logger::Log(kNegativeLog);
            labelRecognizeText->SetText(kNotRecognisedText);
            imageBird->SetImage(platform::graphics::Image::FromFile(platform::Files::Resource(kUnknownBirdPicture)));
            // An empty result, not none: ShowResults then shows an empty list, and the new object
            // differs from the one in kept_, so leaving the screen saves the outcome.
            spotting->SetResult(std::make_shared<core::RecognitionResult>());
            labelBirdName->SetText(kKeptSpottingName);
            ShowResults();
            ViewRecognize->SetHidden(true);
            ViewResultDetails->SetHidden(false);
            ViewRecognizeOffline->SetHidden(true);
            btnShareOutlet->SetEnabled(false);
        }
        imageBird->SetHidden(false);
        RunOnMainThread();
    } catch (const platform::dispatch::OwnerGone&) {
        // Passed on before the general handler can take it for a failed request: the code after
        // the try uses this screen, which no longer exists.
        throw;
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kRecognizeFailedLog) + e.what());
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A failed request changes nothing of the spotting; the user learns what failed.
    co_await platform::dispatch::MainThread::Resume(owner);
    // Already on the main thread here, so the animation is stopped directly, before the alert
    // appears.
    StopRecognitionAnimation();
    platform::dispatch::FireAndForget(ShowAlert(kRecognizeFailedTitle,
                                                recognition::RecordingSession::DescribeFailure(failure) + ".",
                                                {recognition::RecordingSession::kCommonButtonText}));
}

void MySpottingViewController::btnShareAction(QObject*) { core::Logger::Log(kShareLog); }

void MySpottingViewController::btnDeleteAction(QObject*) {
    if (currentSpotting_) core::SpottingManager::Instance().Delete(currentSpotting_);
    // With no spotting left, KeepChanges has nothing to save, so a later closing cannot write the
    // deleted spotting back.
    currentSpotting_.reset();
    StopPlayer();
    GoBack();
}

void MySpottingViewController::btnEditDoneAction(QObject*) {
    EndDescriptionEditing();
    // Marks the spotting for saving even if the text is unchanged; the text itself is copied when
    // Store runs.
    if (currentSpotting_) currentSpotting_->SetSaved(false);
}

// ---- closing ----

void MySpottingViewController::Close(const std::string&) {
    // Dropped before leaving, so unsaved changes are given up here, unlike in CloseScreen.
    currentSpotting_.reset();
    StopPlayer();
    GoBack();
}

void MySpottingViewController::CloseScreen(const std::string&) {
    DismissKeyboard();
    // The sound stops before the save is tried, so it is silent even when a failed save keeps the
    // screen open.
    StopPlayer();
    if (KeepChanges()) GoBack();
}

void MySpottingViewController::GoBack() {
    auto* navigation = NavigationController();
    // Popping needs this screen to be on top of a stack with another one beneath it. A screen that
    // was presented, or is the only one in its stack, is dismissed instead.
    if (navigation && !PresentingViewController() && navigation->TopViewController() == this &&
        navigation->ViewControllers().size() > 1)
        navigation->PopViewController(true);
    else
        DismissViewController(true);
}

// ---- outlets and actions ----

void MySpottingViewController::ReleaseDesignerOutlets() {
    // Afterwards the outlets are null, which StopPlayer, Current and the editing handler check
    // for. An outlet added to the class needs a line here and an entry in OutletTable.
    btnEditDone.reset();
    btnSelectedBird.reset();
    btnShareOutlet.reset();
    btnShowBirdDetail.reset();
    imageBird.reset();
    imageCircleImage.reset();
    imagePencilEditOutlet.reset();
    labelBirdName.reset();
    labelRecognizeHint.reset();
    labelRecognizeText.reset();
    btnPlayOwnSound.reset();
    btnRecognize.reset();
    labelTitle.reset();
    resultTableView.reset();
    textDescription.reset();
    ViewDescriptionText.reset();
    ViewDescriptionTextBackground.reset();
    ViewRecognize.reset();
    ViewRecognizeOffline.reset();
    ViewResultDetails.reset();
}

std::vector<platform::ui::OutletBinding> MySpottingViewController::OutletTable() {
    using Self = MySpottingViewController;
    // Pairs each name with its member for the storyboard, so the strings have to match the
    // storyboard's names exactly; the compiler checks only the members.
    return {
        Outlet("btnEditDone", &Self::btnEditDone),
        Outlet("btnPlayOwnSound", &Self::btnPlayOwnSound),
        Outlet("btnRecognize", &Self::btnRecognize),
        Outlet("btnSelectedBird", &Self::btnSelectedBird),
        Outlet("btnShareOutlet", &Self::btnShareOutlet),
        Outlet("btnShowBirdDetail", &Self::btnShowBirdDetail),
        Outlet("imageBird", &Self::imageBird),
        Outlet("imageCircleImage", &Self::imageCircleImage),
        Outlet("imagePencilEditOutlet", &Self::imagePencilEditOutlet),
        Outlet("labelBirdName", &Self::labelBirdName),
        Outlet("labelRecognizeHint", &Self::labelRecognizeHint),
        Outlet("labelRecognizeText", &Self::labelRecognizeText),
        Outlet("labelTitle", &Self::labelTitle),
        Outlet("resultTableView", &Self::resultTableView),
        Outlet("textDescription", &Self::textDescription),
        Outlet("ViewDescriptionText", &Self::ViewDescriptionText),
        Outlet("ViewDescriptionTextBackground", &Self::ViewDescriptionTextBackground),
        Outlet("ViewRecognize", &Self::ViewRecognize),
        Outlet("ViewRecognizeOffline", &Self::ViewRecognizeOffline),
        Outlet("ViewResultDetails", &Self::ViewResultDetails),
    };
}

std::vector<platform::ui::ActionBinding> MySpottingViewController::ActionTable() {
    using Self = MySpottingViewController;
    // Names the buttons' handlers for the storyboard in the same way. Renaming a method here does
    // not rename its string, and the two must be kept in step with the scene.
    return {
        Action("btnBackAction", &Self::btnBackAction),
        Action("btnChooseBirdAction", &Self::btnChooseBirdAction),
        Action("btnShowBirdDetailAction", &Self::btnShowBirdDetailAction),
        Action("btnPlayOwnSoundAction", &Self::btnPlayOwnSoundAction),
        Action("btnSaveAction", &Self::btnSaveAction),
        Action("btnShowResultAction", &Self::btnShowResultAction),
        Action("btnRecognizeAction", &Self::btnRecognizeAction),
        Action("btnShareAction", &Self::btnShareAction),
        Action("btnDeleteAction", &Self::btnDeleteAction),
        Action("btnEditDoneAction", &Self::btnEditDoneAction),
    };
}

}  // namespace screens
