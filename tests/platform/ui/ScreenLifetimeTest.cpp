/*
 * Checks what becomes of work a screen has started once the screen is dismissed, freed or fails:
 * coroutines waiting for an alert, timer ticks and life cycle handlers that throw. The tests hold
 * screens by shared pointer and drop that reference themselves, then look at the recorded events
 * or a weak pointer. An alert that closes without a button press answers -1 while its screen
 * lives; a coroutine whose screen is destroyed ends with OwnerGone instead. The fixture shows the
 * window and clears the start-up events before each test.
 */
#include "UiFixture.h"

#include "platform/Platform.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/dispatch/Wait.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace uitest {
namespace {

using namespace std::chrono_literals;
using platform::dispatch::MainThread;
using platform::dispatch::Task;
using Strings = std::vector<std::string>;

// Asks the user in one of its own coroutines and keeps the answer, as a
// screen does; the coroutine touches the screen after the answer.
class AskingScreen : public TestScreen {
public:
    // Starts at -2, which no alert gives: -1 means closed without a press and 0 is the OK button.
    int answer = -2;
    Task<> Ask() {
        // Writes to a member after the wait, so resuming it on a freed screen would touch dead
        // memory; that is what the tests guard against.
        answer = co_await ShowAlert("Delete?", "The recording is lost.", {"OK"});
        Record("answered " + std::to_string(answer));
    }
};

// Presenting and dismissing add their own life cycle lines to the same list, so the answers are
// picked out.
Strings Answers() {
    Strings answers;
    for (const auto& event : Events())
        if (event.find("answered") != std::string::npos) answers.push_back(event);
    return answers;
}

// ViewDidLoad or ViewDidAppear fails, as a screen with a bug does.
class BrokenScreen : public TestScreen {
public:
    void ViewDidLoad() override {
        // Thrown before the base class records anything, so a failed load leaves no ViewDidLoad
        // line. The same class also serves "BrokenAppear", which passes this point.
        if (SceneIdentifier() == "BrokenLoad") throw std::runtime_error("layout data missing");
        TestScreen::ViewDidLoad();
    }
    void ViewDidAppear(bool animated) override {
        // The base goes first, so the call is recorded even though it then fails.
        TestScreen::ViewDidAppear(animated);
        throw 7;  // not even a std::exception
    }
};

nlohmann::json LifetimeStoryboard() {
    auto storyboard = TestStoryboard();
    for (const char* id : {"Ask", "BrokenLoad", "BrokenAppear"}) {
        // The std::string makes == compare the text; two char pointers would compare addresses.
        storyboard["scenes"].push_back(
            {{"identifier", id}, {"class", id == std::string("Ask") ? "AskingScreen" : "BrokenScreen"},
             {"layout", "Screen.ui"}});
    }
    // Scene 1 has to be A, since the tests perform both segues on a_. The reference is taken after
    // the scenes are added, because push_back may move the array's elements.
    auto& a = storyboard["scenes"][1];
    a["segues"].push_back({{"identifier", "showBroken"}, {"kind", "present"}, {"destination", "BrokenLoad"},
                           {"animated", false}});
    a["segues"].push_back({{"identifier", "openBroken"}, {"kind", "push"}, {"destination", "BrokenLoad"},
                           {"animated", false}});
    return storyboard;
}

// The storyboard in a shown window: the navigation controller with A.
class ScreenLifetimeTest : public UiTest {
protected:
    ScreenLifetimeTest() {
        // Both classes have to be registered before a scene that names them is instantiated.
        ui::ClassRegistry::Instance().Register<AskingScreen>("AskingScreen");
        ui::ClassRegistry::Instance().Register<BrokenScreen>("BrokenScreen");
        storyboard_ = Load(LifetimeStoryboard());
        window_ = std::make_unique<ui::Window>();
        window_->SetRootViewController(storyboard_->InstantiateInitialViewController());
        window_->Show();
        nav_ = dynamic_cast<ui::NavigationController*>(window_->RootViewController());
        a_ = dynamic_cast<TestScreen*>(nav_->TopViewController());
        Events().clear();
    }
    ~ScreenLifetimeTest() override {
        // The window goes first, while the platform services its screens may use are still
        // installed. Reset then keeps a scheduler installed by one test from reaching the next.
        window_.reset();
        platform::Platform::Instance().Reset();
    }

    template <class Screen>
    std::shared_ptr<Screen> Make(const std::string& scene) {
        // Gives null when the scene's class is not a Screen. The new screen is not in any window
        // until the test presents it.
        return std::dynamic_pointer_cast<Screen>(storyboard_->InstantiateViewController(scene));
    }
    QPushButton* AlertButton() const {
        // Null when no alert is up. It needs window_, so it must not be called once a test has
        // closed the window.
        return window_->Canvas()->findChild<QPushButton*>(ui::AlertView::kButtonName);
    }
    bool AlertShown() const {
        auto* button = AlertButton();
        return button && button->isVisible();
    }

    std::shared_ptr<ui::Storyboard> storyboard_;
    std::unique_ptr<ui::Window> window_;
    ui::NavigationController* nav_ = nullptr;
    TestScreen* a_ = nullptr;
};

TEST_F(ScreenLifetimeTest, AScreensCoroutineAwaitingAnAlertEndsWhenTheScreenIsDismissedNotAfterItIsFreed) {
    auto asking = Make<AskingScreen>("Ask");
    std::weak_ptr<ui::ViewController> gone = asking;
    a_->PresentViewController(asking, false);
    // Runs up to the co_await before it returns, so the alert is already there on the next line.
    auto asked = asking->Ask();
    QPointer<QPushButton> ok = AlertButton();
    ASSERT_TRUE(ok);

    // Leaving the window closes the alert, which resumes the coroutine inside this call; the
    // answer is checked before any loop runs.
    asking->DismissViewController(false);
    EXPECT_EQ(Answers(), Strings{"Ask.answered -1"});  // while the screen is still there
    EXPECT_EQ(asking->answer, -1);
    EXPECT_TRUE(asked.IsCompleted());
    // Drops the test's own reference; what the dismissal still holds goes with the pending work.
    asking.reset();
    MainThread::RunPending();
    ASSERT_TRUE(gone.expired());

    // The user still presses OK: nothing is left to resume on the freed screen.
    if (ok) ok->click();
    MainThread::RunPending();
    EXPECT_EQ(Answers(), Strings{"Ask.answered -1"});
    EXPECT_FALSE(AlertShown());
}

TEST_F(ScreenLifetimeTest, ACoroutineAwaitingTheAlertOfADestroyedScreenDoesNotGoOn) {
    auto asking = Make<AskingScreen>("Ask");  // never shown in a window: the alert covers its own view
    auto asked = asking->Ask();
    asking.reset();
    ASSERT_TRUE(asked.IsCompleted());
    // With its screen gone, the coroutine is ended by an exception at the co_await, so the lines
    // after it never run and no answer is recorded.
    EXPECT_THROW(asked.Result(), platform::dispatch::OwnerGone);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(ScreenLifetimeTest, AnAlertClosesWithTheScreenThatLeavesItsWindowAndAnswersMinusOne) {
    // `show` brings up a screen and returns it; `leave` takes it away by the route under test.
    // Closing the window has to be the last case, as nothing opens it again.
    const struct {
        const char* how;
        std::function<ui::ViewController*()> show;
        std::function<void(ui::ViewController&)> leave;
    } cases[] = {
        {"dismissed while sliding in",
         [&] {
             auto b = Make<TestScreen>("B");
             a_->PresentViewController(b, true);
             // The local reference ends here; the presentation keeps the screen alive for the
             // caller.
             return b.get();
         },
         [](ui::ViewController& b) { b.DismissViewController(true); }},
        {"popped",
         [&] {
             a_->PerformSegue("open", a_);
             return nav_->TopViewController();
         },
         [&](ui::ViewController&) { nav_->PopViewController(false); }},
        {"window closed", [&] { return static_cast<ui::ViewController*>(a_); },
         [&](ui::ViewController&) { window_.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ui::ViewController* screen = c.show();
        // In the first case this runs before the loop does, so the alert opens during the slide.
        // With two buttons, 0 and 1 are real answers and -1 cannot be mistaken for one.
        auto answer = screen->ShowAlert("Saved", "", {"OK", "Share"});
        ASSERT_TRUE(AlertShown());
        c.leave(*screen);
        ASSERT_TRUE(answer.IsCompleted());
        EXPECT_EQ(answer.Result(), -1);
        if (window_) {
            EXPECT_FALSE(AlertShown());
            // The next case starts from A, so A has to be fully back first.
            ASSERT_TRUE(MainThread::RunUntil(
                [&] { return a_->AppearanceState() == ui::ViewController::Appearance::Appeared; }));
        }
    }
}

TEST_F(ScreenLifetimeTest, AScreenThatFailsToLoadIsNotShownAndTheOldOneStaysInUse) {
    for (const char* segue : {"showBroken", "openBroken"}) {
        SCOPED_TRACE(segue);
        Events().clear();
        // The failure must not escape from PerformSegue; it shows up in the log, which has to name
        // both the error and the screen.
        testing::internal::CaptureStderr();
        a_->PerformSegue(segue, a_);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("layout data missing"), std::string::npos) << log;
        EXPECT_NE(log.find("BrokenLoad"), std::string::npos) << log;

        // Neither the presentation nor the stack has changed, and A was not left half disappeared.
        EXPECT_EQ(window_->TopViewController(), nav_);
        EXPECT_EQ(nav_->ViewControllers(), std::vector<ui::ViewController*>{a_});
        EXPECT_EQ(a_->AppearanceState(), ui::ViewController::Appearance::Appeared);
        EXPECT_TRUE(a_->View()->isVisible());
        EXPECT_EQ(a_->PresentedViewController(), nullptr);

        // The user is told, not only the log.
        ASSERT_TRUE(AlertShown());
        Strings texts;
        for (auto* label : AlertButton()->parentWidget()->findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        // A title and a message, in that order; the message is the text of the exception.
        EXPECT_EQ(texts, (Strings{ui::ViewController::kCannotOpenTitle, "layout data missing"}));
        AlertButton()->click();
        // Otherwise the next round could find this round's button.
        MainThread::RunUntil([&] { return !AlertButton(); });

        // The user goes on with the old screen.
        qobject_cast<QPushButton*>(a_->button->Widget())->click();
        EXPECT_EQ(Events().back(), "A.ButtonAction");
        a_->PerformSegue("open", a_);
        EXPECT_EQ(Events().back(), "C.ViewDidAppear");
        // Takes C off again, so the second segue starts from the same stack as the first.
        nav_->PopViewController(false);
        MainThread::RunPending();
    }
}

TEST_F(ScreenLifetimeTest, AFailingLifeCycleHandlerAfterAnAnimatedPresentIsLoggedAndTheAppGoesOn) {
    auto broken = Make<BrokenScreen>("BrokenAppear");
    bool presented = false;
    testing::internal::CaptureStderr();
    a_->PresentViewController(broken, true, [&] { presented = true; });
    // Kept in a variable and asserted after the capture has ended, so a timeout does not leave
    // stderr captured.
    const bool done = MainThread::RunUntil([&] { return presented; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_NE(log.find("ViewDidAppear of screen \"BrokenAppear\" failed"), std::string::npos) << log;
    // The throwing call is the last line: the handlers before it ran as usual, and the failure did
    // not stop the completion.
    EXPECT_EQ(Events(), (Strings{"BrokenAppear.ViewDidLoad", "A.ViewWillDisappear", "BrokenAppear.ViewWillAppear",
                                 "A.ViewDidDisappear", "BrokenAppear.ViewDidAppear"}));
    // The state moves on although the handler threw; the dismissal below starts from it.
    EXPECT_EQ(broken->AppearanceState(), ui::ViewController::Appearance::Appeared);

    bool dismissed = false;
    broken->DismissViewController(true, [&] { dismissed = true; });
    ASSERT_TRUE(MainThread::RunUntil([&] { return dismissed; }));
    EXPECT_EQ(window_->TopViewController(), nav_);
    EXPECT_TRUE(a_->View()->isVisible());
}

// Counts its timer's ticks in a member, as a screen's timer updates its state.
class TickingScreen : public ui::ViewController {
public:
    std::vector<int> ticks;

    void StartCounting(std::chrono::milliseconds period) {
        // The timer is not stored here, yet it goes on ticking after the statement ends. The ticks
        // are numbered 0, 1, 2 and so on.
        MakeTimer(period, [this] { ticks.push_back(static_cast<int>(ticks.size())); }).Start();
    }
};

TEST_F(ScreenLifetimeTest, AScreensTimerStopsTickingWhenTheScreenIsReleased) {
    auto clock = std::make_shared<platform::dispatch::VirtualScheduler>();
    // Installed before the screen makes its timer. Time on this clock moves only through Advance,
    // so 2000 ms at a period of 1000 ms gives exactly two ticks, without waiting.
    platform::Platform::Instance().Install<platform::dispatch::Scheduler>(clock);
    auto screen = ui::ViewController::Make<TickingScreen>();
    a_->PresentViewController(screen, false);
    screen->StartCounting(1000ms);
    clock->Advance(2000ms);
    EXPECT_EQ(screen->ticks.size(), 2u);

    screen->DismissViewController(false);
    screen.reset();
    MainThread::RunPending();
    // Nothing is left in the queue, so the timer was really cancelled, not just ignored when it
    // fires.
    EXPECT_EQ(clock->PendingCount(), 0u);
    clock->Advance(5000ms);  // would tick on the freed screen
}

// A screen part that reports when it is destroyed.
struct Part {
    // May stay null, and then the destructor reports nothing. It is atomic because a tick on
    // another thread reads it.
    std::atomic<bool>* destroyed = nullptr;
    ~Part() {
        if (destroyed) *destroyed = true;
    }
};

TEST_F(ScreenLifetimeTest, ReleasingAScreenWaitsForItsTickRunningOnAWorker) {
    struct Screen : ui::ViewController {
        // A member of the derived class, so it is destroyed before the ViewController destructor
        // starts. Waiting for the tick in there would come too late.
        Part part;
    };
    // The default scheduler ticks on a worker thread, so a tick can really overlap with the
    // release.
    platform::Platform::Instance().Install(platform::dispatch::Scheduler::CreateDefault());
    std::atomic<bool> started{false}, releasing{false}, partDestroyed{false}, partWholeAtTickEnd{false};
    auto screen = ui::ViewController::Make<Screen>();
    screen->part.destroyed = &partDestroyed;
    screen->MakeTimer(5ms, [&] {
        // exchange returns the old value, so the first tick goes on and later ones return at once.
        if (started.exchange(true)) return;
        while (!releasing) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);  // still inside the tick when the release begins
        partWholeAtTickEnd = !partDestroyed;
    }).Start();
    ASSERT_TRUE(MainThread::RunUntil([&] { return started.load(); }));
    // Lets the tick go into its last 20 ms just before the release, so reset() meets it still
    // running.
    releasing = true;
    // Returns only when the tick has ended, so both flags can be read at once. Without that wait
    // the part would be destroyed during the 20 ms and partWholeAtTickEnd would stay false.
    screen.reset();
    EXPECT_TRUE(partDestroyed);
    EXPECT_TRUE(partWholeAtTickEnd);
}

}  // namespace
}  // namespace uitest
