// The start screen's record button: what the user sees of a recording session.
#include "screens/recording/IntroSceneViewController.h"

#include "core/spottings/Spotting.h"
#include "core/support/AppStatics.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/ui/NavigationController.h"
#include "screens/recording/RecordViewController.h"
#include "screens/spottings/MySpottingViewController.h"
#include "support/FakeRecorderDevices.h"
#include "support/ScreenFixture.h"

#include "StartMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using recognition::RecordingSession;
using screens::IntroSceneViewController;
using testing_support::FakeRecorderDevices;
using Answer = testing_support::TestRecognitionService::Answer;

constexpr const char* kIdentifyPath = "/identify";
// A negative answer is a valid one: the session goes on recording and asking, as the 35-second
// test shows. SetUp makes it the default, so a test that needs another outcome sets its own answer
// before time advances.
const std::string kNegative = R"({"Success": false})";

// Status 200 and a readable body, but the transfer ends early. The session must therefore report
// the broken connection by the transfer itself, as neither the status nor the text reveals it.
Answer CutShort(const std::string& body) {
    Answer answer{200, body};
    answer.cutShort = true;
    return answer;
}
const std::string kPositive = R"({"Success": true, "AnswerText": "answer", "Matches": [{"BirdKey": "robin", "Match": 0.9}]})";

class IntroSceneSessionTest : public testing_support::ScreenFixture {
protected:
    // The base fixture comes first because it brings up the window that the wait below looks into.
    // The fake devices and the default answer are in place before any test can tap the record
    // button.
    void SetUp() override {
        ScreenFixture::SetUp();
        devices = FakeRecorderDevices::Install();
        service.SetAnswer("POST", kIdentifyPath, {200, kNegative});
        intro = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro, nullptr);
    }
    // A test may end with a session still recording or a request still open, so its answers are
    // let in here while the service and the screen exist.
    void TearDown() override { WaitForAnswers(); }

    // Whole seconds of virtual time; after each, the answers that came are handled.
    void AdvanceSeconds(int seconds) {
        // The clock is virtual but the service answers in real time. Going second by second lets
        // each answer take effect before the next second passes; one leap of 35 seconds would run
        // the session's timers ahead of the answers they depend on.
        for (int second = 0; second < seconds; ++second) {
            Advance(1s);
            WaitForAnswers();
        }
    }
    void WaitForAnswers() {
        // The screen is looked up afresh because an answer may have put another one on top. In
        // that case no request is waited for and only pending work runs, so a test that covers the
        // start screen must wait on its session directly.
        if (auto* screen = TopScreenAs<IntroSceneViewController>()) {
            ASSERT_TRUE(WaitUntil([&] { return screen->Session().RequestsUnderWay() == 0; }));
        }
        RunPending();
    }
    std::string TopScene() const { return TopScreen() ? TopScreen()->SceneIdentifier() : ""; }
    // The text and whether its background shows belong together: idle is the idle text with false,
    // while a running session and a failure message both come with true.
    std::pair<std::string, bool> Status() const {
        return {intro->statusInfoLabel->Text(), !intro->statusBackgroundImage->Hidden()};
    }

    std::shared_ptr<FakeRecorderDevices> devices;
    IntroSceneViewController* intro = nullptr;
};

// Follows one session by the clock, from the tap that starts it to the tap that ends it. Every
// answer is negative, so nothing but the second tap stops it, and the status line changes with
// time alone.
TEST_F(IntroSceneSessionTest, StatusLineAndControlsOfA35SecondSession) {
    EXPECT_EQ(Status(), std::make_pair(std::string(IntroSceneViewController::kIdleStatusText), false));
    Tap("btnRecord");
    EXPECT_EQ(Status(), std::make_pair(std::string(IntroSceneViewController::kRecordingStatusText), true));
    EXPECT_FALSE(intro->btnMySpottingsOutlet->Enabled());
    EXPECT_FALSE(intro->btnBirdIndexOutlet->Enabled());
    EXPECT_TRUE(intro->circleImage->IsAnimating());
    EXPECT_EQ(intro->circleImage->AnimationDuration(), 1.0);
    EXPECT_EQ(intro->circleImage->AnimationRepeatCount(), 0);

    const std::vector<std::pair<int, std::string>> moments = {
        {9, IntroSceneViewController::kRecordingStatusText}, {10, IntroSceneViewController::kStatusTextA},
        {18, IntroSceneViewController::kStatusTextA},        {19, IntroSceneViewController::kStatusTextB},
        {20, IntroSceneViewController::kStatusTextA},        {29, IntroSceneViewController::kStatusTextB},
        {30, IntroSceneViewController::kStatusTextA},        {35, IntroSceneViewController::kStatusTextA}};
    int now = 0;
    for (const auto& [second, text] : moments) {
        // The moments are absolute seconds and the helper takes a difference: 9, then 10 - 9 = 1,
        // then 18 - 10 = 8, and so on up to 35. The list must therefore stay in ascending order.
        AdvanceSeconds(second - now);
        now = second;
        SCOPED_TRACE(second);
        EXPECT_EQ(Status(), std::make_pair(text, true));
    }
    EXPECT_EQ(service.RequestCount(), 6u);

    Tap("btnRecord");
    EXPECT_EQ(Status(), std::make_pair(std::string(IntroSceneViewController::kIdleStatusText), false));
    EXPECT_TRUE(intro->btnMySpottingsOutlet->Enabled());
    EXPECT_TRUE(intro->btnBirdIndexOutlet->Enabled());
    EXPECT_FALSE(intro->circleImage->IsAnimating());
    // Eight more seconds without a seventh request show that the stop also ended the sending, not
    // just the animation and the text.
    AdvanceSeconds(8);
    EXPECT_EQ(service.RequestCount(), 6u);
}

// A positive answer ends the session without a second tap: recording and animation stop and the
// buttons work again, although the result screen already covers them.
TEST_F(IntroSceneSessionTest, ARecognisedAnswerOpensTheResultScreenAtOnce) {
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive});
    Tap("btnRecord");
    AdvanceSeconds(12);

    EXPECT_EQ(TopScene(), IntroSceneViewController::kResultSceneIdentifier);
    // Over the navigation controller, and without animation: it is there at once.
    EXPECT_EQ(intro->NavigationController()->PresentedViewController(), TopScreen());
    EXPECT_EQ(TopScreen()->AppearanceState(), platform::ui::ViewController::Appearance::Appeared);
    EXPECT_FALSE(intro->Session().IsRecording());
    EXPECT_TRUE(intro->btnMySpottingsOutlet->Enabled());
    EXPECT_FALSE(intro->circleImage->IsAnimating());
}

TEST_F(IntroSceneSessionTest, AFailedRequestOffersToKeepTheRecordingAsASpotting) {
    // The position is set before recording so that the spotting made later has known coordinates
    // to carry.
    core::AppStatics::SetPosition({55.6, 13.0});
    service.SetAnswer("POST", kIdentifyPath, {500, "busy"});
    Tap("btnRecord");
    AdvanceSeconds(12);

    ASSERT_TRUE(WaitForAlert());
    // The button order matters to the tests: index 0 keeps the recording, index 1 declines. The
    // message is the error text, the HTTP status and the question, joined into one string.
    EXPECT_EQ(ShownAlert(), (Alert{{RecordingSession::kOfferAlertTitle,
                                    std::string(RecordingSession::kErrorAnswerText) + " (status 500). " +
                                        RecordingSession::kKeepQuestion},
                                   {RecordingSession::kKeepButtonText, IntroSceneViewController::kDeclineButtonText}}));
    EXPECT_FALSE(intro->Session().IsRecording());
    EXPECT_FALSE(intro->circleImage->IsAnimating());

    PressAlertButton(0);
    auto* spottingScreen = WaitForTopScreen<screens::MySpottingViewController>();
    ASSERT_NE(spottingScreen, nullptr);
    const auto& spotting = spottingScreen->CurrentSpotting();
    ASSERT_NE(spotting, nullptr);
    EXPECT_EQ(spotting->Name().value_or(""), IntroSceneViewController::kKeptSpottingName);
    EXPECT_EQ(spotting->BirdKey().value_or(""), "");
    EXPECT_EQ(spotting->Latitude(), 55.6);
    EXPECT_EQ(spotting->Longitude(), 13.0);
    // Hits of other kinds may lie before or after the wanted one, and some may have no label,
    // hence the default of an empty text and the search through the whole list.
    bool kept = false;
    for (const auto& hit : analytics.Hits())
        kept = kept || hit.value("label", "") == core::AnalyticsTracker::kKeepLabel;
    EXPECT_TRUE(kept);
}

// The alert and, once it is declined, the status line say what failed; nothing listens any more.
TEST_F(IntroSceneSessionTest, DecliningTheOfferLeavesTheStartScreenSayingWhatFailed) {
    // The bundle is fetched once, before the loop replaces it. Each case copies its info from
    // here, so the closed address of the third case does not carry over into the fourth.
    const auto bundle = platform::Platform::Instance().Get<platform::Bundle>();
    // The text in told has no final full stop: the alert appends one and the question, while the
    // status line shows it as it stands.
    const struct {
        Answer answer;
        bool serviceGone;
        std::string told;
    } cases[] = {
        {{500, "busy"}, false, std::string(RecordingSession::kErrorAnswerText) + " (status 500)"},
        {{200, "not an answer", "text/plain"}, false, RecordingSession::kUnreadableAnswerText},
        {{200, kNegative}, true, RecordingSession::kUnreachableText},
        {CutShort(kNegative), false, RecordingSession::kBrokeOffText},
        {{204, ""}, false, RecordingSession::kUnreadableAnswerText},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.told);
        auto info = bundle->Info();
        if (failure.serviceGone)
            info[platform::Bundle::kServiceBaseAddressKey] =
                testing_support::TestRecognitionService::ClosedBaseAddress();
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(info));
        service.SetAnswer("POST", kIdentifyPath, failure.answer);
        service.ClearRequests();
        const std::size_t answered = AnsweredAlerts().size();
        // The answer is arranged before recording starts, because the alert comes up inside
        // AdvanceSeconds and must be declined there. The count taken above then proves that
        // exactly one alert was answered.
        AnswerNextAlert(1);
        Tap("btnRecord");
        AdvanceSeconds(12);

        ASSERT_EQ(AnsweredAlerts().size(), answered + 1);
        EXPECT_EQ(AnsweredAlerts().back().texts,
                  (std::vector<std::string>{RecordingSession::kOfferAlertTitle,
                                            failure.told + ". " + RecordingSession::kKeepQuestion}));
        EXPECT_EQ(TopScreen(), intro);
        EXPECT_EQ(Status(), std::make_pair(failure.told, true));
        EXPECT_TRUE(intro->btnBirdIndexOutlet->Enabled());
        AdvanceSeconds(8);
        EXPECT_EQ(Status(), std::make_pair(failure.told, true));
        // At most one, not exactly one: with the closed address the request never reaches the
        // service, so its count stays 0. ClearRequests makes the count that of this case alone.
        EXPECT_LE(service.RequestCount(), 1u);
        ShowInitialScene();  // the next case starts on a fresh start screen
        intro = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro, nullptr);
    }
}

// One session at a time: another screen covering the start screen stops its
// session, so its answer neither opens a result over that screen nor stops
// a session started there.
TEST_F(IntroSceneSessionTest, ASessionStopsWhenAnotherScreenCoversTheStartScreen) {
    // Long enough for the user to reach the record screen first.
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive, "application/json", 2000ms});
    Tap("btnRecord");
    // Plain Advance leaves the request open. AdvanceSeconds would wait for the positive answer,
    // and the result screen would open before the user could leave.
    Advance(12s);
    ASSERT_TRUE(service.WaitForRequests(1));

    ASSERT_TRUE(testing_support::TapStartMenuItem(*this, "btnMenuRecordScreen"));
    auto* record = WaitForTopScreen<screens::RecordViewController>();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(intro->Session().IsRecording());
    EXPECT_FALSE(intro->circleImage->IsAnimating());
    Tap(*record->recordButton);

    // WaitForAnswers would look at the top screen, now the record screen, and return without
    // waiting. The old session is asked directly, so the checks below run after its late answer
    // has come in.
    ASSERT_TRUE(WaitUntil([&] { return intro->Session().RequestsUnderWay() == 0; }));
    RunPending();
    EXPECT_EQ(TopScreen(), record);
    EXPECT_TRUE(record->Session().IsRecording());
    EXPECT_FALSE(ShownAlert());
}

TEST_F(IntroSceneSessionTest, WithoutAMicrophoneTheUserIsTold) {
    devices->RemoveMicrophone();
    Tap("btnRecord");
    ASSERT_TRUE(WaitForAlert());
    EXPECT_EQ(ShownAlert(), (Alert{{RecordingSession::kProblemTitle, RecordingSession::kNoMicrophoneMessage},
                                   {RecordingSession::kCommonButtonText}}));
    EXPECT_EQ(Status(), std::make_pair(std::string(RecordingSession::kNoMicrophoneStatus), true));
    EXPECT_TRUE(intro->btnMySpottingsOutlet->Enabled());
    PressAlertButton(0);
    // With no device there is no session, so even the 12 seconds that bring a request in the other
    // tests bring none here.
    AdvanceSeconds(12);
    EXPECT_EQ(service.RequestCount(), 0u);
}

// The window (and with it the start screen) goes while an answer is on its way.
TEST_F(IntroSceneSessionTest, AScreenThatGoesMidSessionIsNotReachedByItsAnswers) {
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive, "application/json", 300ms});
    Tap("btnRecord");
    Advance(12s);
    ASSERT_TRUE(service.WaitForRequests(1));

    ShowInitialScene();  // a new window and a new start screen
    intro = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    // The last response is shared state that outlives the screen. Once it is set, the answer has
    // really arrived and its effect on the new screen can be judged.
    ASSERT_TRUE(WaitUntil([] { return recognition::RecognitionState::Instance().LastResponse().has_value(); }));
    // The condition is never true, so this merely lets 300 ms go by, time for a late reaction to
    // show itself.
    WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(TopScreen(), intro);
    EXPECT_FALSE(intro->Session().IsRecording());
    Advance(8s);
    EXPECT_EQ(service.RequestCount(), 1u);
}

}  // namespace
