// The record screen: a session on the shared engine with the screen's own
// status line, the manual upload and the service check.
#include "screens/recording/RecordViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/info/SearchInfoViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "support/FakeRecorderDevices.h"
#include "support/ScreenFixture.h"

#include "StartMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using recognition::RecordingSession;
using screens::RecordViewController;
using testing_support::FakeRecorderDevices;

// Tests that never get a recognition request still rely on this path being answered, because SetUp
// registers the refusal for it before a screen can record.
constexpr const char* kIdentifyPath = "/identify";
// The default answer: well formed but without a match, so a session goes on recording through it,
// which the tests of 35 and 61 seconds depend on.
const std::string kNegative = R"({"Success": false})";
// One match is enough to make the record screen move on to the result scene.
const std::string kPositive = R"({"Success": true, "AnswerText": "answer", "Matches": [{"BirdKey": "robin", "Match": 0.9}]})";

// The record screen pushed over the start screen, as the app's menu opens it.
class RecordViewControllerTest : public testing_support::ScreenFixture {
protected:
    // The fake devices and the default answer are in place before the record screen exists, so no
    // session can start against real hardware or an unanswered address. A failed assertion here
    // ends the set-up and gtest skips the test body, so the tests may use record without checking
    // it.
    void SetUp() override {
        ScreenFixture::SetUp();
        devices = FakeRecorderDevices::Install();
        service.SetAnswer("POST", kIdentifyPath, {200, kNegative});
        auto* intro = WaitForTopScreen<screens::IntroSceneViewController>();
        ASSERT_NE(intro, nullptr);
        intro->NavigationController()->PushViewController(
            Storyboard().InstantiateViewController(RecordViewController::kClassName), false);
        record = WaitForTopScreen<RecordViewController>();
        ASSERT_NE(record, nullptr);
    }
    // Requests still under way are waited for, so that none ends after the screen is gone. A test
    // that gives up the screen sets record to null first, and then just the pending work is run.
    void TearDown() override { WaitForAnswers(); }

    // Goes second by second instead of in one jump: answers come from the test service in real
    // time while the session runs on the advanced clock, so each answer has to be in before the
    // clock moves on. A jump of 12 seconds would leave the first request open.
    void AdvanceSeconds(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            Advance(1s);
            WaitForAnswers();
        }
    }
    // The answer is complete once no request is under way, but its effect on the screen may still
    // be queued, hence RunPending afterwards. The assertion leaves this helper alone, not the
    // calling test, so a time-out marks the test as failed and the test runs on.
    void WaitForAnswers() {
        if (record) {
            ASSERT_TRUE(WaitUntil([&] { return record->Session().RequestsUnderWay() == 0; }));
        }
        RunPending();
    }
    // Status text, status picture shown, touch hint.
    std::tuple<std::string, bool, std::string> Status() const {
        return {record->statusLabel->Text(), record->statusBackground->GetImage() != nullptr,
                record->touchToRecordText->Text()};
    }
    // Gives an empty string when there is no top screen, so a comparison fails with a readable
    // message instead of following a null pointer.
    std::string TopScene() const { return TopScreen() ? TopScreen()->SceneIdentifier() : ""; }

    // Replaced in the middle of a test by the failure cases, which need devices without the damage
    // of the case before.
    std::shared_ptr<FakeRecorderDevices> devices;
    // Not owned: the navigation stack keeps the screen alive. A test that leaves the screen must
    // keep its own reference and clear this pointer.
    RecordViewController* record = nullptr;
};

TEST_F(RecordViewControllerTest, StatusLineOfA35SecondSession) {
    using S = std::tuple<std::string, bool, std::string>;
    EXPECT_EQ(Status(), (S{"", false, RecordViewController::kTouchHintText}));
    EXPECT_FALSE(record->infoButton->Enabled());
    EXPECT_TRUE(record->uploadButton->Enabled());

    Tap(*record->recordButton);
    EXPECT_EQ(Status(), (S{"", false, ""}));
    EXPECT_TRUE(record->uploadButton->Hidden());
    EXPECT_TRUE(record->circleImage->IsAnimating());
    EXPECT_EQ(record->circleImage->AnimationDuration(), 1.6);
    EXPECT_EQ(record->circleImage->AnimationRepeatCount(), 0);

    const std::string shown = RecordViewController::kRecordStatusText;
    // The listening text first comes at 10 seconds, is taken away for the last second of each ten
    // and returns on the next: shown at 10, blank at 19, shown at 20. The picture stays once it
    // has appeared, so at 19 the text is empty and the picture is still there.
    const std::vector<std::pair<int, S>> moments = {
        {9, {"", false, ""}},     {10, {shown, true, ""}}, {19, {"", true, ""}}, {20, {shown, true, ""}},
        {29, {"", true, ""}},     {30, {shown, true, ""}}, {35, {shown, true, ""}}};
    int now = 0;
    for (const auto& [second, status] : moments) {
        // Moments are counted from the start of the session, so the clock moves by the difference:
        // from 20 to 29 that is 9 seconds.
        AdvanceSeconds(second - now);
        now = second;
        SCOPED_TRACE(second);
        EXPECT_EQ(Status(), status);
        // The information button stays disabled for the first ten seconds of a running session and
        // is enabled together with the first listening text.
        EXPECT_EQ(record->infoButton->Enabled(), second >= 10);
    }

    Tap(*record->recordButton);
    EXPECT_EQ(Status(), (S{RecordViewController::kStoppedText, true, RecordViewController::kTouchHintText}));
    EXPECT_FALSE(record->circleImage->IsAnimating());
    EXPECT_FALSE(record->uploadButton->Hidden());
    EXPECT_TRUE(record->uploadButton->Enabled());
    // Recordings last 12 seconds and the three slots start 4 seconds apart, so they end at 12, 16,
    // 20, 24, 28 and 32 seconds: six requests within 35. The stop adds none for the unfinished
    // recordings.
    EXPECT_EQ(service.RequestCount(), 6u);
    // No fresh fix was asked for: the requests carry the position the app has.
    for (const auto& request : service.Requests()) EXPECT_EQ(request.Param("lat"), "0");
}

// The (i) button, once enabled, opens the information page that the start
// screen's menu opens, and leaving that page comes back here.
TEST_F(RecordViewControllerTest, TheInfoButtonOpensTheInformationPageOnceEnabled) {
    // Starting and stopping at once shows that the end of a session enables the button too,
    // without the ten seconds a running one needs.
    Tap(*record->recordButton);
    Tap(*record->recordButton);
    ASSERT_TRUE(record->infoButton->Enabled());

    Tap(*record->infoButton);
    auto* information = WaitForTopScreen<screens::SearchInfoViewController>();
    ASSERT_NE(information, nullptr);
    Tap("btnExit");
    // Comparing pointers proves that the same record screen is uncovered again and no second one
    // was built.
    EXPECT_EQ(WaitForTopScreen<RecordViewController>(), record);
}

TEST_F(RecordViewControllerTest, TheTimeLimitEndsTheSessionLikeAStop) {
    using S = std::tuple<std::string, bool, std::string>;
    Tap(*record->recordButton);
    // One second-wise run to 61 passes the limit without a tap on the record button; the refusals
    // answered on the way must not end the session earlier with another text.
    AdvanceSeconds(61);
    EXPECT_FALSE(record->Session().IsRecording());
    EXPECT_EQ(Status(), (S{RecordingSession::kTimeLimitText, true, RecordViewController::kTouchHintText}));
    EXPECT_FALSE(record->uploadButton->Hidden());
    EXPECT_TRUE(record->uploadButton->Enabled());
}

// A session stopped by the user, then the longest recording sent by hand.
TEST_F(RecordViewControllerTest, TheUploadSendsTheLongestRecordingOnceAndUsesTheAnswerAfterTheStop) {
    Tap(*record->recordButton);
    AdvanceSeconds(14);
    Tap(*record->recordButton);  // slots 0, 1, 2 last ran 2, 10 and 6 seconds
    // Slot 0's first 12 seconds made this request; the stop itself sends nothing. The assertion
    // also guards the index used further down.
    ASSERT_EQ(service.RequestCount(), 1u);

    // Changed after the stop, so the request of the session was refused and the match can come
    // from the manual upload alone.
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive});
    const int starts = record->Session().StartCount(1);
    Tap(*record->uploadButton);
    // Disabled as soon as it is tapped, before the answer is in, so a second tap cannot send the
    // same recording twice.
    EXPECT_FALSE(record->uploadButton->Enabled());
    WaitForAnswers();

    ASSERT_EQ(service.RequestCount(), 2u);
    EXPECT_EQ(service.Requests()[1].Param("upload"), "-1");
    // Slot 1 holds the longest recording, 10 seconds against 2 and 6. The fallback to an empty
    // string turns a missing path into a failed search instead of an exception.
    EXPECT_NE(recognition::RecognitionState::Instance().RecordingPath().value_or("").find("Slot1-Start1_"),
              std::string::npos);
    EXPECT_EQ(record->Session().StartCount(1), starts);  // not restarted
    // A match found after the session has ended still opens the result scene.
    EXPECT_EQ(TopScene(), RecordViewController::kResultSceneIdentifier);
}

// No session has run on this screen, so there is no recording to choose from.
TEST_F(RecordViewControllerTest, WithNothingToSendTheUploadTellsTheUserAndStaysAvailable) {
    Tap(*record->uploadButton);
    ASSERT_TRUE(WaitForAlert());
    EXPECT_EQ(ShownAlert()->texts.front(), RecordViewController::kNothingToUploadTitle);
    PressAlertButton(0);
    EXPECT_TRUE(record->uploadButton->Enabled());
    RunPending();
    // Checked after the pending work has run, so a request started late by the closed alert would
    // be counted as well.
    EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(RecordViewControllerTest, AFailedRequestAsksWhatToDoAndTheCheckTellsWhenTheServiceIsSilent) {
    service.SetAnswer("POST", kIdentifyPath, {500, "busy"});
    // The status address answers only after the check's 4-second time-out.
    service.SetAnswer("GET", "/status", {200, "up", "text/plain", 6000ms});
    Tap(*record->recordButton);
    AdvanceSeconds(12);

    // The error arrives with the first request, at 12 seconds, and stops the session by itself.
    ASSERT_TRUE(WaitForAlert());
    // The message is put together from the cause, the status in brackets and the question, so the
    // number the service gave reaches the user.
    EXPECT_EQ(ShownAlert(), (Alert{{RecordingSession::kOfferAlertTitle,
                                    std::string(RecordingSession::kErrorAnswerText) + " (status 500). " +
                                        RecordingSession::kKeepQuestion},
                                   {RecordViewController::kCheckButtonText, RecordingSession::kKeepButtonText,
                                    RecordViewController::kThirdButtonText}}));
    EXPECT_FALSE(record->Session().IsRecording());
    // The first button starts the service check. No alert may be up while that check is still
    // waiting for its answer.
    PressAlertButton(0);
    EXPECT_FALSE(ShownAlert());

    // The wait is in real time and longer than both the time-out of 4 seconds and the late answer
    // after 6, so a check that wrongly waited for the answer would show the other alert and fail
    // here.
    ASSERT_TRUE(WaitForAlert(8000ms));
    EXPECT_EQ(ShownAlert(), (Alert{{RecordingSession::kOfferAlertTitle, RecordViewController::kStatusAlertMessage},
                                   {RecordingSession::kCommonButtonText}}));
    PressAlertButton(0);
    bool unreachable = false;
    // Looks through all hits because others come before it. The default value covers hits that
    // carry no action, such as screen views.
    for (const auto& hit : analytics.Hits())
        unreachable = unreachable || hit.value("action", "") == RecordViewController::kUnreachableAction;
    EXPECT_TRUE(unreachable);
}

// A session that cannot record, or cannot read what it recorded, says what
// failed where the time limit would be, and the alert gives the real cause.
TEST_F(RecordViewControllerTest, AFailureOfTheRecordingItselfSaysWhatFailed) {
    namespace fs = std::filesystem;
    // Taken once and used for damaging the folder, for clearing it and for the path expected in
    // the storage message.
    const auto folder = recognition::SoundRecorder::RecordingsFolder();
    // Each case breaks one thing either before the start or during the session. The null entry
    // becomes an empty function, which the loop tests before calling.
    const struct {
        const char* name;
        std::function<void()> breakIt;  // before the record button
        std::function<void()> breakLater;  // 11 seconds into the session
        std::string status;
        std::string message;  // its start
    } cases[] = {
        {"no microphone", [&] { devices->RemoveMicrophone(); }, nullptr, RecordingSession::kNoMicrophoneStatus,
         RecordingSession::kNoMicrophoneMessage},
        {"documents folder not writable", [&] { std::ofstream(folder) << "a file where the folder belongs"; },
         nullptr, RecordingSession::kStorageStatus, RecordingSession::kStorageMessage + folder.string() + " ("},
        {"recording gone", nullptr,
         [&] {
             // At 11 seconds slot 0 is still in its first recording. It is stopped first so that
             // the file is no longer being written when the folder is removed.
             record->Session().Recorder(0)->StopRecording();
             fs::remove_all(folder);
         },
         RecordingSession::kUnreadableStatus, RecordingSession::kUnreadableMessage},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        // Brings back the microphone that the first case took away. The case functions reach the
        // devices through the fixture, so they act on this new set.
        devices = FakeRecorderDevices::Install();
        // Also removes the plain file that the second case puts in the folder's place, so the
        // third case can record again.
        fs::remove_all(folder);
        if (failure.breakIt) failure.breakIt();
        Tap(*record->recordButton);
        if (failure.breakLater) {
            // 11 seconds and then one more: the recording is gone just before second 12, when slot
            // 0 ends and its file has to be read for the request.
            AdvanceSeconds(11);
            failure.breakLater();
            AdvanceSeconds(1);
        }
        ASSERT_TRUE(WaitForAlert());
        const auto alert = PressAlertButton(0);
        ASSERT_EQ(alert.texts.size(), 2u);
        EXPECT_EQ(alert.texts[0], RecordingSession::kProblemTitle);
        // A search from the end limited to position 0 is a test for the beginning. The storage
        // message goes on after the bracket with a reason that depends on the system, so it is not
        // compared.
        EXPECT_EQ(alert.texts[1].rfind(failure.message, 0), 0u) << alert.texts[1];
        EXPECT_FALSE(record->Session().IsRecording());
        EXPECT_EQ(Status(), std::make_tuple(failure.status, true, std::string(RecordViewController::kTouchHintText)));
        // Ten seconds is when a living session would show its listening text, so a failed session
        // that kept its timer running would overwrite the status here.
        AdvanceSeconds(10);
        EXPECT_EQ(record->statusLabel->Text(), failure.status) << "no listening text comes back";
    }
    EXPECT_EQ(service.RequestCount(), 0u);
}

// Any answer of the status address counts, an empty one too.
TEST_F(RecordViewControllerTest, AServiceThatAnswersTheCheckIsToldAsAnswering) {
    // A good status with a body that is no valid answer leads to the same question as an error
    // status.
    service.SetAnswer("POST", kIdentifyPath, {200, "not an answer"});
    service.SetAnswer("GET", "/status", {200, "", "text/plain"});
    // Arranged in advance, because the alert comes up while the clock is being moved. Button 0
    // starts the check.
    AnswerNextAlert(0);
    Tap(*record->recordButton);
    AdvanceSeconds(12);
    ASSERT_EQ(AnsweredAlerts().size(), 1u);
    // The count covers both addresses: one recognition request and one status request.
    ASSERT_TRUE(service.WaitForRequests(2));
    ASSERT_TRUE(WaitForAlert());
    EXPECT_EQ(ShownAlert(), (Alert{{RecordViewController::kServiceAnswersTitle,
                                    RecordViewController::kServiceAnswersMessage},
                                   {RecordingSession::kCommonButtonText}}));
    PressAlertButton(0);
    EXPECT_FALSE(record->Session().IsRecording());
}

TEST_F(RecordViewControllerTest, LeavingTheScreenStopsTheSessionSilently) {
    // The answer would open the result scene, and its delay keeps it on the way while the user
    // leaves.
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive, "application/json", 300ms});
    Tap(*record->recordButton);
    // Moves the clock directly, since AdvanceSeconds would wait for the answer and the screen
    // would then no longer be left with a request open.
    Advance(12s);
    ASSERT_TRUE(service.WaitForRequests(1));
    const auto status = Status();
    // Keeps the screen alive after it is popped, so its state can be read. The status was taken
    // before because Status needs record.
    const auto held = std::static_pointer_cast<RecordViewController>(record->shared_from_this());
    record = nullptr;

    Tap("backButton");
    ASSERT_NE(WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);
    EXPECT_FALSE(held->Session().IsRecording());
    EXPECT_FALSE(held->circleImage->IsAnimating());
    EXPECT_EQ(std::make_tuple(held->statusLabel->Text(), held->statusBackground->GetImage() != nullptr,
                              held->touchToRecordText->Text()),
              status);
    // Lets the late answer arrive and be handled before checking that it changed nothing.
    ASSERT_TRUE(WaitUntil([&] { return held->Session().RequestsUnderWay() == 0; }));
    RunPending();
    // Slots 1 and 2 would have finished at 16 and 20 seconds, both within these eight, so a
    // session still running would show as more than one request.
    Advance(8s);
    EXPECT_EQ(service.RequestCount(), 1u);
    EXPECT_FALSE(ShownAlert());
    EXPECT_EQ(TopScene(), "IntroScene");
}

TEST_F(RecordViewControllerTest, TheRotationStepTurnsTheCircleAQuarterAtATime) {
    // The step counts in units of pi: 0.5 is 90 degrees and 1.5 is 270. The fourth tick goes back
    // to 0 instead of 2, so the value stays below a full turn, and the fifth begins the next
    // round.
    const std::vector<float> steps = {0.5f, 1.0f, 1.5f, 0.0f, 0.5f};
    for (float expected : steps) {
        // Called directly, so the order of the steps is tested without depending on the timer's
        // interval.
        record->OnBlinkTick();
        RunPending();
        EXPECT_EQ(record->RotationStep(), expected);
        EXPECT_NEAR(record->circleImage->TransformRotation(), 3.1415927 * expected, 1e-6);
    }
}

}  // namespace

namespace {

// The way to the record screen: the start screen's menu.
class RecordScreenNavigationTest : public testing_support::ScreenFixture {};

// Starts from the plain fixture, because the other one pushes the record screen itself and would
// bypass the menu.
TEST_F(RecordScreenNavigationTest, TheStartScreensMenuLeadsToTheRecordScreenAndItsBackButtonReturns) {
    auto* intro = WaitForTopScreen<screens::IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(testing_support::TapStartMenuItem(*this, "btnMenuRecordScreen"));
    auto* record = WaitForTopScreen<RecordViewController>();
    ASSERT_NE(record, nullptr);
    // The shared navigation controller shows that the menu pushes the screen onto the stack rather
    // than presenting it, which is what the back button relies on.
    EXPECT_EQ(record->NavigationController(), intro->NavigationController());

    Tap("backButton");
    EXPECT_EQ(WaitForTopScreen<screens::IntroSceneViewController>(), intro);
}

}  // namespace
