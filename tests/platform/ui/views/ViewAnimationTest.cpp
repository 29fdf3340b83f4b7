/*
 * Checks that a change made inside ui::ViewAnimation::Animate shows in two places at different
 * times: the view reports the new value as soon as Animate returns, while the widget reaches it
 * over the duration. The tests therefore read the target through the view and the picture through
 * the widget. In between they run the main loop with MainThread::RunUntil to let time pass.
 * Completions go into a list or a flag, which shows whether they ran and, in the list, how often
 * and with which result.
 */
#include "platform/dispatch/MainThread.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace {

namespace ui = platform::ui;
using platform::dispatch::MainThread;
using namespace std::chrono_literals;

// A screen with a slide-in menu and a banner, as the start screen has them.
struct Screen {
    // The root comes first, so it is destroyed last: the two views go before the widgets they
    // wrap, which the root deletes as its children.
    QWidget root;
    QWidget* menuWidget = new QWidget(&root);
    QWidget* bannerWidget = new QWidget(&root);
    ui::View menu{menuWidget};
    ui::View banner{bannerWidget};

    Screen() {
        root.resize(320, 568);
        menu.SetFrame({320, 0, 200, 568});  // closed: beyond the right edge
        banner.SetFrame({0, 20, 320, 60});
        banner.SetAlpha(0);
    }
};

// Waits at most 5 seconds for the wanted number of completions, then 50 ms more in either case. A
// completion that never comes leaves a short list and one that runs twice a long one, {true, true}
// instead of {true}, so both fail the caller's comparison instead of hanging the test.
std::vector<bool> RunUntilCompleted(std::vector<bool>& completions, std::size_t count) {
    MainThread::RunUntil([&] { return completions.size() >= count; }, 5s);
    MainThread::RunUntil([] { return false; }, 50ms);  // a second run would show up here
    return completions;
}

TEST(ViewAnimationTest, TheModelMovesAtOnceAndThePictureOverTheDuration) {
    Screen screen;
    std::vector<bool> completions;

    ui::ViewAnimation::Animate(
        0.2, ui::AnimationCurve::EaseInOut, [&] { screen.menu.SetCenter({screen.menu.Center().X - 200, 284}); },
        [&](bool finished) { completions.push_back(finished); });

    // The menu's centre starts at 320 + 200 / 2 = 420 and moves by 200 to 220, which puts its left
    // edge at 220 - 100 = 120.
    EXPECT_EQ(screen.menu.Center(), (ui::Point{220, 284}));
    EXPECT_EQ(screen.menu.Frame(), (ui::Rect{120, 0, 200, 568}));
    EXPECT_EQ(screen.menuWidget->x(), 320) << "the picture has not moved yet";
    EXPECT_EQ(RunUntilCompleted(completions, 1), std::vector<bool>{true});
    EXPECT_EQ(screen.menuWidget->geometry(), QRect(120, 0, 200, 568));
}

TEST(ViewAnimationTest, AlphaFadesOnScreenWhileTheViewReportsItsNewAlpha) {
    Screen screen;
    std::vector<bool> completions;
    // Reads the opacity that is drawn, not the one the view reports. A widget without an effect is
    // drawn fully opaque, hence 1.0.
    auto shown = [&] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(screen.bannerWidget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };

    ui::ViewAnimation::Animate(0.2, [&] { screen.banner.SetAlpha(1); }, [&](bool f) { completions.push_back(f); });
    EXPECT_EQ(screen.banner.Alpha(), 1.0);
    EXPECT_EQ(shown(), 0.0);
    EXPECT_FALSE(screen.bannerWidget->testAttribute(Qt::WA_TransparentForMouseEvents)) << "takes clicks at once";
    // The wait succeeds only if a value strictly between the ends is seen; a jump from 0 to 1
    // would let it run out and return false.
    EXPECT_TRUE(MainThread::RunUntil([&] { return shown() > 0 && shown() < 1; }, 2s));
    RunUntilCompleted(completions, 1);
    EXPECT_EQ(shown(), 1.0);
}

TEST(ViewAnimationTest, ACompletionRunsOnceForItsWholeBlock) {
    const struct {
        const char* name;
        double seconds;
        bool interrupt;
        std::vector<bool> expected;
    } cases[] = {
        {"two views animated", 0.1, false, {true}},
        {"nothing to animate", 0.0, false, {true}},
        {"replaced by a later change", 0.3, true, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        std::vector<bool> completions;
        ui::ViewAnimation::Animate(
            c.seconds,
            [&] {
                screen.menu.SetCenter({220, 284});
                screen.menu.SetCenter({230, 284});  // the later value wins within a block
                screen.banner.SetAlpha(1);
            },
            [&](bool finished) { completions.push_back(finished); });
        // Only the menu is changed again and the banner's fade is left alone, yet the single
        // completion of the block reports false.
        if (c.interrupt) screen.menu.SetFrame({320, 0, 200, 568});  // without animation
        EXPECT_EQ(RunUntilCompleted(completions, 1), c.expected);
        // Uninterrupted, the last centre of 230 gives a left edge of 230 - 100 = 130, where the
        // first would give 120. Interrupted, the menu must still be at 320 after the wait, so the
        // replaced animation may not go on moving it.
        EXPECT_EQ(screen.menuWidget->geometry(), c.interrupt ? QRect(320, 0, 200, 568) : QRect(130, 0, 200, 568));
    }
}

TEST(ViewAnimationTest, AnAnimationEndsWithItsViewAndItsCompletionIsDropped) {
    auto screen = std::make_unique<Screen>();
    bool completed = false;
    ui::ViewAnimation::Animate(0.3, [&] { screen->menu.SetCenter({220, 284}); }, [&](bool) { completed = true; });
    // 50 ms of the 300 have passed when the screen goes, so the animation is cut off midway. The
    // 400 ms afterwards reach beyond its planned end, where a completion still pending would run.
    MainThread::RunUntil([] { return false; }, 50ms);
    screen.reset();
    MainThread::RunUntil([] { return false; }, 400ms);
    EXPECT_FALSE(completed);
}

TEST(ViewAnimationTest, BoundsResizeAboutTheCentre) {
    Screen screen;
    screen.menu.SetFrame({0, 100, 320, 400});
    ui::ViewAnimation::Animate(0.1, [&] { screen.menu.SetBounds({0, 0, 320, 356}); });
    // The centre is at 100 + 400 / 2 = 300 and stays there, so the lower height of 356 moves the
    // top edge from 100 to 300 - 178 = 122.
    EXPECT_EQ(screen.menu.Center(), (ui::Point{160, 300}));
    EXPECT_EQ(screen.menu.Bounds(), (ui::Rect{0, 0, 320, 356}));
    EXPECT_TRUE(MainThread::RunUntil([&] { return screen.menuWidget->height() == 356; }, 2s));
}

TEST(ViewAnimationTest, AnImageTurnsToItsTransformWhileReportingItAtOnce) {
    ui::ImageWidget widget;
    ui::ImageView circle(&widget);
    bool done = false;
    ui::ViewAnimation::Animate(0.1, [&] { circle.SetTransformRotation(std::numbers::pi / 2); },
                               [&](bool) { done = true; });
    EXPECT_DOUBLE_EQ(circle.TransformRotation(), std::numbers::pi / 2);
    // The view already reports the quarter turn, but the widget keeps the angle it draws
    // separately and has not started to turn.
    EXPECT_EQ(widget.ShownTransformRotation(), 0.0);
    EXPECT_TRUE(MainThread::RunUntil([&] { return done; }, 2s));
    EXPECT_DOUBLE_EQ(widget.ShownTransformRotation(), std::numbers::pi / 2);
}

}  // namespace
