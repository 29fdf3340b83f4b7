/*
 * Runs a storyboard of test screens in a shown window and checks how they load, appear and
 * disappear when they are pushed, presented, popped, unwound or covered by an alert. The screens
 * record their calls in a shared list, reached through Events(); a test clears it just before the
 * step it examines and then compares the whole list, so extra or misplaced calls fail too. Tests
 * that use the fixture's window call Start() first. Steps without animation are checked at once,
 * while animated ones need the main loop to run until they finish.
 */
#include "UiFixture.h"

#include "platform/dispatch/Wait.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/views/View.h"
#include "platform/ui/Window.h"

#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace uitest {
namespace {

using platform::dispatch::MainThread;
using Strings = std::vector<std::string>;

// The test storyboard in a shown window: the navigation controller with A.
class NavigationTest : public UiTest {
protected:
    // ASSERT_NE returns from the function it stands in, which has to be void, so these checks
    // could not move into the constructor.
    void Start() {
        storyboard_ = Load(TestStoryboard());
        window_ = std::make_unique<ui::Window>();
        window_->SetRootViewController(storyboard_->InstantiateInitialViewController());
        window_->Show();
        nav_ = dynamic_cast<ui::NavigationController*>(window_->RootViewController());
        ASSERT_NE(nav_, nullptr);
        a_ = dynamic_cast<TestScreen*>(nav_->TopViewController());
        ASSERT_NE(a_, nullptr);
    }
    // Runs before the members and the UiTest base are destroyed, so the screens in the window go
    // while the storyboard still exists.
    ~NavigationTest() override { window_.reset(); }

    // Null when the top screen is not a TestScreen, hence the ASSERT_NE after some of the calls.
    TestScreen* Top() const { return dynamic_cast<TestScreen*>(nav_->TopViewController()); }

    std::shared_ptr<ui::Storyboard> storyboard_;
    std::unique_ptr<ui::Window> window_;
    // Both pointers are borrowed from the window's screens and are valid only as long as window_
    // holds them.
    ui::NavigationController* nav_ = nullptr;
    TestScreen* a_ = nullptr;
};

TEST_F(NavigationTest, ShowingTheWindowLoadsAndShowsTheInitialScreen) {
    Start();
    EXPECT_EQ(Events(), (Strings{"A.ViewDidLoad", "A.ViewWillAppear", "A.ViewDidAppear"}));
    EXPECT_EQ(a_->AppearanceState(), ui::ViewController::Appearance::Appeared);
    EXPECT_EQ(a_->Window(), window_.get());
    EXPECT_EQ(ui::Window::Current(), window_.get());
}

TEST_F(NavigationTest, PresentSeguePreparesBeforeTheDestinationLoadsAndUnwindReturns) {
    Start();
    Events().clear();
    // The click runs the whole segue before it returns; no loop runs between it and the checks.
    a_->View()->findChild<QPushButton*>("next")->click();

    auto* b = dynamic_cast<TestScreen*>(window_->TopViewController());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->SceneIdentifier(), "B");
    // PrepareForSegue comes before B.ViewDidLoad, so A can hand data to B before B builds its
    // content from it.
    EXPECT_EQ(Events(), (Strings{"A.PrepareForSegue show to B", "B.ViewDidLoad", "A.ViewWillDisappear",
                                 "B.ViewWillAppear", "A.ViewDidDisappear", "B.ViewDidAppear"}));
    EXPECT_EQ(a_->PresentedViewController(), b);
    // A started the segue, but the navigation controller that contains it is the presenter, while
    // A still reports B as presented.
    EXPECT_EQ(b->PresentingViewController(), nav_);
    EXPECT_FALSE(a_->View()->isVisible());

    // A weak pointer, so that the test does not itself keep B alive and the last check can see it
    // freed.
    std::weak_ptr<ui::ViewController> presented = b->shared_from_this();
    Events().clear();
    b->PerformSegue("back", b);
    // The unwind action runs on A before anything disappears, while B is still there to be read.
    EXPECT_EQ(Events(), (Strings{"B.PrepareForSegue back to A", "A.UnwindHere from B", "B.ViewWillDisappear",
                                 "A.ViewWillAppear", "B.ViewDidDisappear", "A.ViewDidAppear"}));
    EXPECT_EQ(window_->TopViewController(), nav_);
    EXPECT_EQ(a_->PresentedViewController(), nullptr);
    EXPECT_TRUE(a_->View()->isVisible());
    // B is released once pending work has run; the raw pointer `b` must not be used after this.
    MainThread::RunPending();
    EXPECT_TRUE(presented.expired());
}

TEST_F(NavigationTest, PushSegueAndTheBarsBackButton) {
    Start();
    Events().clear();
    a_->PerformSegue("open", a_);
    TestScreen* c = Top();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SceneIdentifier(), "C");
    EXPECT_EQ(c->NavigationController(), nav_);
    EXPECT_EQ(Events(), (Strings{"A.PrepareForSegue open to C", "C.ViewDidLoad", "A.ViewWillDisappear",
                                 "C.ViewWillAppear", "A.ViewDidDisappear", "C.ViewDidAppear"}));

    auto* title = nav_->View()->findChild<QLabel*>(ui::NavigationController::kTitleLabelName);
    auto* back = nav_->View()->findChild<QPushButton*>(ui::NavigationController::kBackButtonName);
    // The title is that of the new top screen and the back button carries that of the one below.
    EXPECT_EQ(title->text(), "Second");
    ASSERT_TRUE(back->isVisible());
    EXPECT_TRUE(back->text().contains("First"));

    Events().clear();
    back->click();  // animated
    // The pop slides, so its four calls are spread over time. Waiting for the count first lets the
    // next line compare a complete list.
    EXPECT_TRUE(MainThread::RunUntil([] { return Events().size() == 4; }));
    EXPECT_EQ(Events(), (Strings{"C.ViewWillDisappear", "A.ViewWillAppear", "C.ViewDidDisappear", "A.ViewDidAppear"}));
    EXPECT_EQ(nav_->ViewControllers(), std::vector<ui::ViewController*>{a_});
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(title->text(), "First");
}

TEST_F(NavigationTest, ABarHiddenWhenTheScreensWereShownTellsTheirTitlesOnceShown) {
    auto nav = ui::ViewController::Make<ui::NavigationController>();
    // Hidden before the first push, so neither push happens with a visible bar; showing it later
    // has to fetch both titles from the stack.
    nav->SetNavigationBarHidden(true);
    auto storyboard = Load(TestStoryboard());
    nav->PushViewController(storyboard->InstantiateViewController("A"), false);
    ui::Window window;
    window.SetRootViewController(nav);
    window.Show();
    nav->PushViewController(storyboard->InstantiateViewController("C"), false);

    nav->SetNavigationBarHidden(false);
    auto* title = nav->View()->findChild<QLabel*>(ui::NavigationController::kTitleLabelName);
    auto* back = nav->View()->findChild<QPushButton*>(ui::NavigationController::kBackButtonName);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "Second");
    ASSERT_TRUE(back->isVisible());
    EXPECT_TRUE(back->text().contains("First"));
    // The screen's top left corner in the controller's coordinates: showing the bar must also move
    // the screen down, at least by the height of the back button.
    EXPECT_GE(nav->TopViewController()->View()->mapTo(nav->View(), QPoint()).y(), back->height());
}

TEST_F(NavigationTest, PoppingDuringAnAnimatedPushLeavesTheRootShown) {
    Start();
    auto c = storyboard_->InstantiateViewController("C");
    std::weak_ptr<ui::ViewController> pushed = c;
    // Moved in, so the test holds no strong reference and `pushed` can expire.
    nav_->PushViewController(std::move(c), true);
    nav_->PopViewController(true);  // before the push has finished sliding in
    // Expiry shows that both transitions let go of the screen; a push that finished after the pop
    // could otherwise put it back.
    ASSERT_TRUE(MainThread::RunUntil([&] { return pushed.expired(); }));
    EXPECT_EQ(nav_->TopViewController(), a_);
    EXPECT_EQ(a_->AppearanceState(), ui::ViewController::Appearance::Appeared);
    EXPECT_TRUE(a_->View()->isVisible());
    // A slide broken off halfway would leave the view at an offset.
    EXPECT_EQ(a_->View()->pos(), QPoint(0, 0));
}

TEST_F(NavigationTest, UnwindPopsWithinTheNavigationStack) {
    Start();
    a_->PerformSegue("open", a_);
    TestScreen* c = Top();
    Events().clear();
    c->PerformSegue("home", c);
    // Unlike the "back" segue, "home" records no unwind action here: after the preparation come
    // just the four calls of a pop.
    EXPECT_EQ(Events(), (Strings{"C.PrepareForSegue home to A", "C.ViewWillDisappear", "A.ViewWillAppear",
                                 "C.ViewDidDisappear", "A.ViewDidAppear"}));
    EXPECT_EQ(nav_->ViewControllers(), std::vector<ui::ViewController*>{a_});
}

TEST_F(NavigationTest, UnwindThroughAPresentationAndTheNavigationStackSkipsCoveredScreens) {
    Start();
    a_->PerformSegue("open", a_);
    TestScreen* c = Top();
    // Now A and C are on the stack and B is presented over them.
    c->PerformSegue("show", c);
    auto* b = dynamic_cast<TestScreen*>(window_->TopViewController());
    ASSERT_NE(b, nullptr);

    Events().clear();
    b->PerformSegue("back", b);
    // One unwind removes both B and C, yet C is not in the list: it had already disappeared when B
    // covered it, and it must not flash up on the way to A.
    EXPECT_EQ(Events(), (Strings{"B.PrepareForSegue back to A", "A.UnwindHere from B", "B.ViewWillDisappear",
                                 "A.ViewWillAppear", "B.ViewDidDisappear", "A.ViewDidAppear"}));
    EXPECT_EQ(window_->TopViewController(), nav_);
    EXPECT_EQ(nav_->ViewControllers(), std::vector<ui::ViewController*>{a_});
}

TEST_F(NavigationTest, AnimatedPresentAndDismissRunTheirCompletionsAfterTheLifeCycle) {
    Start();
    auto b = storyboard_->InstantiateViewController("B");
    Events().clear();
    bool done = false;
    // Copied inside the completion, so it shows what had been recorded at that moment. A list read
    // after the wait could not tell a completion that came too early.
    Strings atCompletion;
    a_->PresentViewController(b, true, [&] {
        done = true;
        atCompletion = Events();
    });
    // Nothing has run the loop yet, so an animated present cannot have finished.
    EXPECT_FALSE(done);
    ASSERT_TRUE(MainThread::RunUntil([&] { return done; }));
    EXPECT_EQ(atCompletion, (Strings{"B.ViewDidLoad", "A.ViewWillDisappear", "B.ViewWillAppear", "A.ViewDidDisappear",
                                     "B.ViewDidAppear"}));
    EXPECT_EQ(window_->TopViewController(), b.get());

    Events().clear();
    done = false;
    b->DismissViewController(true, [&] {
        done = true;
        atCompletion = Events();
    });
    ASSERT_TRUE(MainThread::RunUntil([&] { return done; }));
    EXPECT_EQ(atCompletion, (Strings{"B.ViewWillDisappear", "A.ViewWillAppear", "B.ViewDidDisappear", "A.ViewDidAppear"}));
    EXPECT_EQ(window_->TopViewController(), nav_);
}

TEST_F(NavigationTest, AlertCompletesWithTheIndexOfThePressedButton) {
    Start();
    auto answer = a_->ShowAlert("Recording failed", "Keep it?", {"Keep", "Discard", "Later"});
    EXPECT_FALSE(answer.IsCompleted());

    // A QPointer turns null when its widget is deleted, which is what the last line of this test
    // waits for.
    QPointer<QWidget> alert = window_->Canvas()->findChild<QWidget*>(ui::AlertView::kObjectName);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    const auto buttons = alert->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), "Keep");
    EXPECT_EQ(buttons[2]->text(), "Later");

    buttons[1]->click();
    // The answer counts from 0 in the order the titles were given: "Keep" is 0, "Discard" is 1.
    EXPECT_EQ(platform::dispatch::Wait(answer), 1);
    EXPECT_TRUE(MainThread::RunUntil([&] { return alert.isNull(); }));
}

// A wrapped message gets the height its lines need, whatever its length.
TEST_F(NavigationTest, AnAlertShowsItsWholeMessage) {
    Start();
    for (const std::string message :
         {"Keep it?",
          "When a bird sings, tap the red button and hold the phone towards it. "
          "Sivarond listens and tells you which bird it is.",
          "The recording could not be sent. Check that the phone is online, then try again; the recording "
          "can also be kept as a spotting and sent later from the list of spottings."}) {
        SCOPED_TRACE(message);
        auto answer = a_->ShowAlert("Welcome", message, {"OK"});
        QLabel* shown = nullptr;
        // Looked up by its text, so an alert still closing from the round before cannot be taken
        // for this one.
        for (auto* label : window_->Canvas()->findChildren<QLabel*>())
            if (label->text().toStdString() == message) shown = label;
        ASSERT_NE(shown, nullptr);
        // Gives the layout 50 ms to settle before sizes are read.
        MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(50));
        // heightForWidth is the height the wrapped text needs at the label's real width; a smaller
        // label would cut off lines.
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
        shown->parentWidget()->findChild<QPushButton*>(ui::AlertView::kButtonName)->click();
        EXPECT_EQ(platform::dispatch::Wait(answer), 0);
    }
}

// Every title keeps clear of its button's edges; two short ones share a row.
TEST_F(NavigationTest, AnAlertsButtonTitlesKeepAMarginToTheirEdges) {
    Start();
    // Needed on both sides, so a title 60 wide asks for a button of at least 76.
    constexpr int kMargin = 8;
    const struct {
        Strings buttons;
        bool oneRow;
    } cases[] = {
        {{"OK"}, true},
        {{"Keep", "Discard"}, true},
        {{"Keep as spotting", "No, thanks"}, false},
        {{"Keep", "Discard", "Later"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.front());
        auto answer = a_->ShowAlert("Recording failed", "Keep it?", c.buttons);
        MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(50));
        auto* alert = window_->Canvas()->findChild<QWidget*>(ui::AlertView::kObjectName);
        ASSERT_NE(alert, nullptr);
        const auto buttons = alert->findChildren<QPushButton*>(ui::AlertView::kButtonName);
        ASSERT_EQ(buttons.size(), static_cast<qsizetype>(c.buttons.size()));
        for (auto* button : buttons) {
            const int title = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_LE(title + 2 * kMargin, button->width()) << button->text().toStdString();
            EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry())) << button->text().toStdString();
        }
        // Comparing the first and last button is enough to tell a row from a stack. With one
        // button they are the same, so "OK" counts as one row.
        EXPECT_EQ(buttons.front()->y() == buttons.back()->y(), c.oneRow);
        buttons.front()->click();
        EXPECT_EQ(platform::dispatch::Wait(answer), 0);
        // The next round finds its alert by the same name, so this one has to be gone first.
        MainThread::RunUntil([&] { return !window_->Canvas()->findChild<QWidget*>(ui::AlertView::kObjectName); });
    }
}

TEST_F(NavigationTest, AnAlertStaysOverScreensPresentedAfterIt) {
    Start();
    auto answer = a_->ShowAlert("Welcome", "", {"OK"});
    auto* canvas = window_->Canvas();
    auto* button = canvas->findChild<QPushButton*>(ui::AlertView::kButtonName);
    ASSERT_NE(button, nullptr);
    // The button's centre in canvas coordinates. childAt returns the topmost widget at a point, so
    // getting the button back means that nothing covers it.
    const QPoint onButton = button->mapTo(canvas, button->rect().center());

    a_->PerformSegue("show", a_);
    ASSERT_EQ(window_->TopViewController()->SceneIdentifier(), "B");
    EXPECT_EQ(canvas->childAt(onButton), button);

    bool dismissed = false;
    window_->TopViewController()->DismissViewController(true, [&] { dismissed = true; });
    // Asked before the loop runs again, when the animated dismissal has only begun.
    EXPECT_EQ(canvas->childAt(onButton), button);  // also while the screen slides away
    ASSERT_TRUE(MainThread::RunUntil([&] { return dismissed; }));
    button->click();
    EXPECT_EQ(platform::dispatch::Wait(answer), 0);
}

TEST_F(NavigationTest, WindowScalesThePhoneCanvasToFitKeepingItsShape) {
    Start();
    auto* view = qobject_cast<QGraphicsView*>(window_->NativeWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window_->Canvas()->size(), QSize(ui::Window::kWidth, ui::Window::kHeight));
    // The smaller of the two ratios wins. For a canvas of 320 by 568, a window of 1000 by 568
    // allows 3.125 across but 1.0 down, so 1.0; 480 by 2000 is limited by its width, 480 / 320 =
    // 1.5. These scales are exact in a double, so == is fine.
    const struct {
        QSize window;
        double scale;
    } cases[] = {{{640, 1136}, 2.0}, {{1000, 568}, 1.0}, {{480, 2000}, 1.5}};
    for (const auto& c : cases) {
        view->resize(c.window);
        // The new scale may arrive through the loop after the resize, so it is awaited for up to
        // two seconds.
        EXPECT_TRUE(MainThread::RunUntil([&] { return view->transform().m11() == c.scale; }, std::chrono::seconds(2)))
            << c.window.width() << "x" << c.window.height() << " gives " << view->transform().m11();
    }
}

TEST_F(NavigationTest, ScaledWindowDrawsOpaqueTranslucentAndHiddenViewsWhole) {
    // Red over the black canvas, at each alpha: the red seen near the square's
    // bottom right, well away from where an unscaled copy would end.
    const struct {
        double alpha;
        int lowestRed, highestRed;
    } cases[] = {{1.0, 230, 255}, {0.5, 100, 200}, {0.0, 0, 30}};
    // Each alpha gets its own window and screen, so nothing drawn for one case is left in the
    // next.
    for (const auto& c : cases) {
        ui::Window window;
        auto screen = std::make_shared<ui::ViewController>();
        auto* square = new QWidget(screen->View());
        ui::View view(square);
        // The square covers x 10 to 110 and y 100 to 200 in canvas points.
        view.SetFrame({10, 100, 100, 100});
        view.SetBackgroundColor({255, 0, 0, 255});
        view.SetAlpha(c.alpha);
        window.SetRootViewController(screen);
        window.Show();
        auto* native = qobject_cast<QGraphicsView*>(window.NativeWindow());
        native->resize(640, 1136);
        ASSERT_TRUE(MainThread::RunUntil([&] { return native->transform().m11() == 2.0; }, std::chrono::seconds(2)));

        const QImage shot = native->grab().toImage();
        // Canvas point (100, 190) is pixel (200, 380) at scale 2. A square drawn unscaled would
        // end at pixel (110, 200) and miss it.
        const QColor inside = shot.pixelColor(2 * 100, 2 * 190);
        EXPECT_GE(inside.red(), c.lowestRed) << "alpha " << c.alpha;
        EXPECT_LE(inside.red(), c.highestRed) << "alpha " << c.alpha;
        EXPECT_LT(inside.green(), 30) << "alpha " << c.alpha;
        // Ten points to the right of the square, so red here would mean that it was drawn too
        // large or shifted.
        const QColor outside = shot.pixelColor(2 * 120, 2 * 190);
        EXPECT_LT(outside.red(), 30) << "alpha " << c.alpha;
    }
}

}  // namespace
}  // namespace uitest
