// The seams every screen test stands on: the doubles the app sees, the
// virtual clock, taps and alerts.
#include "support/ScreenFixture.h"

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/ViewController.h"
#include "screens/recording/IntroSceneViewController.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using screens::IntroSceneViewController;
using Alert = testing_support::ScreenHarness::Alert;

class ScreenFixtureTest : public testing_support::ScreenFixture {};

TEST_F(ScreenFixtureTest, TheAppSeesTheTestDoubles) {
    auto& services = platform::Platform::Instance();
    EXPECT_EQ(services.Get<platform::Bundle>()->Text(platform::Bundle::kServiceBaseAddressKey), service.BaseAddress());
    // The app's timers have to run on the clock that Advance moves; on any other scheduler the
    // virtual time would not reach them.
    EXPECT_EQ(services.Get<platform::dispatch::Scheduler>(), clock);
    EXPECT_EQ(services.Get<platform::analytics::Kit>(), analytics.kit);
    EXPECT_EQ(platform::Files::DocumentsFolder(), documents.Path());
    EXPECT_NE(WaitForTopScreen<IntroSceneViewController>(), nullptr);
}

// Work that a timer tick posts to the main thread runs before the next tick,
// as it would with real time.
TEST_F(ScreenFixtureTest, AdvanceRunsTheMainThreadWorkOfEachTickBeforeTheNext) {
    std::vector<std::string> steps;
    platform::dispatch::Timer timer(250ms, [&] {
        steps.push_back("tick");
        platform::dispatch::MainThread::Post([&] { steps.push_back("main"); });
    });
    // One second holds four ticks of 250 ms, at 250, 500, 750 and 1000 ms, so the tick that falls
    // on the very end of the advance counts too. If posted work waited for the whole advance, the
    // list would be four ticks followed by four mains.
    timer.Start();
    Advance(1s);
    timer.Dispose();
    EXPECT_EQ(steps, (std::vector<std::string>{"tick", "main", "tick", "main", "tick", "main", "tick", "main"}));
}

TEST_F(ScreenFixtureTest, PressesTheButtonOfTheAlertOnTopAndCoveredButtonsCannotBeTapped) {
    auto* intro = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    // With no alert up, pressing fails at once instead of waiting for one.
    EXPECT_THROW(PressAlertButton(0), std::logic_error);

    auto answer = intro->ShowAlert("Title", "Message", {"No", "Yes"});
    ASSERT_TRUE(WaitForAlert());
    EXPECT_EQ(ShownAlert(), (Alert{{"Title", "Message"}, {"No", "Yes"}}));
    EXPECT_THROW(Tap("btnRecord"), std::logic_error);
    // Buttons count from 0, so an alert with two of them has no button 2. The failed press leaves
    // the alert up for the next one.
    EXPECT_THROW(PressAlertButton(2), std::logic_error);

    EXPECT_EQ(PressAlertButton(1), (Alert{{"Title", "Message"}, {"No", "Yes"}}));
    ASSERT_TRUE(answer.IsCompleted());
    EXPECT_EQ(answer.Result(), 1);
    EXPECT_FALSE(ShownAlert());
    // The same tap that threw above now works, which shows that the alert was what stood in its
    // way.
    EXPECT_NO_THROW(Tap("btnRecord"));
}

TEST_F(ScreenFixtureTest, AnswersTheNextAlertsInTurn) {
    auto* intro = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    // Answers are taken first in, first out: button 2 goes to the first alert and button 0 to the
    // second.
    AnswerNextAlert(2);
    AnswerNextAlert(0);

    // An empty title or message is left out of the recorded texts: this alert is expected as just
    // "First", and the next one as just "Second".
    auto first = intro->ShowAlert("", "First", {"A", "B", "C"});
    // Asked for while the first is still unanswered, so a single RunPending has to carry both
    // through.
    auto second = intro->ShowAlert("Second", "", {"OK"});
    RunPending();

    ASSERT_TRUE(first.IsCompleted() && second.IsCompleted());
    EXPECT_EQ(first.Result(), 2);
    EXPECT_EQ(second.Result(), 0);
    EXPECT_EQ(AnsweredAlerts(), (std::vector<Alert>{{{"First"}, {"A", "B", "C"}}, {{"Second"}, {"OK"}}}));
    EXPECT_FALSE(ShownAlert());

    // Answers are used up: the next alert waits for the user.
    auto third = intro->ShowAlert("Third", "", {"OK"});
    // An answer left over in the queue would be used here and complete the third alert.
    RunPending();
    EXPECT_FALSE(third.IsCompleted());
    PressAlertButton(0);
    EXPECT_TRUE(third.IsCompleted());
}

}  // namespace
