#include "platform/dispatch/MainThread.h"
#include "platform/ui/gestures/SwipeGestureRecognizer.h"
#include "platform/ui/gestures/TapGestureRecognizer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/Window.h"

#include "support/WindowMouse.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using platform::dispatch::MainThread;
using Swipe = ui::SwipeGestureRecognizer;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The start screen's parts in the app's window: a main view with the record
// button and a text field, and a banner with its text (a label, which takes
// no press) and its close button. Points are the window's.
struct StartScreen {
    ui::Window window;
    QWidget* root = new QWidget(window.Canvas());
    QPushButton* record = new QPushButton("Record", root);
    QLineEdit* search = new QLineEdit(root);
    QWidget* banner = new QWidget(root);
    QLabel* bannerText = new QLabel("New songs", banner);
    QPushButton* bannerButton = new QPushButton("x", banner);
    std::vector<std::string> handled;
    int clicks = 0;

    StartScreen() {
        root->setGeometry(0, 0, ui::Window::kWidth, ui::Window::kHeight);
        root->show();
        record->setGeometry(100, 300, 120, 40);
        search->setGeometry(10, 400, 300, 30);
        banner->setGeometry(0, 20, 320, 60);
        bannerText->setGeometry(0, 0, 280, 60);
        bannerButton->setGeometry(280, 10, 40, 40);
        QObject::connect(record, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(bannerButton, &QPushButton::clicked, [this] { ++clicks; });
        ui::View main(root);
        main.AddGestureRecognizer(std::make_unique<Swipe>(Swipe::Direction::Left, [this] { handled.push_back("left"); }));
        main.AddGestureRecognizer(std::make_unique<Swipe>(Swipe::Direction::Right, [this] { handled.push_back("right"); }));
        ui::View(banner).AddGestureRecognizer(
            std::make_unique<ui::TapGestureRecognizer>([this] { handled.push_back("tap"); }));
        window.Show();
    }

    testing_support::WindowMouse Mouse() const { return testing_support::WindowMouse(window); }
    void Touch(QPointF from, QPointF to) { Mouse().Drag(from, to, 200ms); }
    // Resizes the desktop window: the canvas is scaled to fit it.
    void Resize(QSize size) { window.NativeWindow()->resize(size); }

    Strings Handled() {
        MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(20));
        return std::exchange(handled, {});
    }
};

TEST(GestureTest, SwipesAreDeliveredByDirectionWhateverLiesUnderThePress) {
    StartScreen screen;
    const struct {
        const char* name;
        QPointF from, to;
        Strings expected;
    } cases[] = {
        {"left, on the background", {250, 200}, {150, 210}, {"left"}},
        {"right, on the background", {50, 200}, {150, 190}, {"right"}},
        {"left, on a label", {250, 40}, {150, 45}, {"left"}},
        {"right, on a label", {20, 60}, {120, 60}, {"right"}},
        {"too short", {150, 200}, {120, 200}, {}},
        {"mostly down", {150, 100}, {200, 250}, {}},
    };
    // At the window's own size, scaled up, and in a window wider than the canvas's aspect.
    for (const QSize size : {QSize(320, 568), QSize(480, 852), QSize(900, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        screen.Resize(size);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto mouse = screen.Mouse();
            mouse.Press(c.from);
            mouse.Move(c.to);
            EXPECT_TRUE(screen.handled.empty()) << "the handler runs after the event, not inside it";
            mouse.Release(c.to);
            EXPECT_EQ(screen.Handled(), c.expected);
        }
    }
}

TEST(GestureTest, ASwipeThatStartsOnAButtonDoesNotClickIt) {
    StartScreen screen;
    screen.Touch({210, 320}, {160, 320});  // still over the button when lifted
    EXPECT_EQ(screen.Handled(), Strings{"left"});
    EXPECT_EQ(screen.clicks, 0);
    EXPECT_FALSE(screen.record->isDown());

    screen.Touch({160, 320}, {162, 321});  // a plain click still clicks
    EXPECT_EQ(screen.clicks, 1);
    screen.Touch({260, 415}, {160, 415});  // selecting text is not a swipe
    EXPECT_TRUE(screen.Handled().empty());
}

TEST(GestureTest, EveryRecognizerSeesATouchThatAnotherTookOver) {
    StartScreen screen;
    for (int round = 0; round < 2; ++round) {
        screen.Touch({250, 200}, {150, 200});  // the left swipe takes the touch
        screen.Touch({50, 200}, {150, 200});
    }
    EXPECT_EQ(screen.Handled(), (Strings{"left", "right", "left", "right"}));
}

TEST(GestureTest, ATapIsATouchThatStaysPutOnTheViewOutsideItsControls) {
    StartScreen screen;
    const struct {
        const char* name;
        QPointF from, to;
        bool tapped;
    } cases[] = {
        {"on the text", {100, 50}, {103, 52}, true},
        {"moved away", {100, 50}, {120, 65}, false},
        {"lifted outside", {100, 50}, {100, 115}, false},
        {"on its button", {300, 40}, {300, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.Touch(c.from, c.to);
        EXPECT_EQ(screen.Handled(), c.tapped ? Strings{"tap"} : Strings{});
    }
    EXPECT_EQ(screen.clicks, 1) << "the button kept its click";
}

// However a touch ends, the next one is seen from its start: by the
// recognizers, and by the widget under it.
TEST(GestureTest, ATouchThatEndsOutsideTheCanvasOrIsLostLeavesNothingBehind) {
    StartScreen screen;
    screen.Resize({900, 600});  // the canvas in the middle, black beside it
    auto* scene = qobject_cast<QGraphicsView*>(screen.window.NativeWindow())->scene();
    const struct {
        const char* name;
        std::function<void(testing_support::WindowMouse&)> end;
    } cases[] = {
        {"released beside the canvas", [](auto& mouse) { mouse.Release({-60, 100}); }},
        {"released outside the window", [](auto& mouse) { mouse.Release({-2000, 100}); }},
        {"the release was never seen", [](auto& mouse) { mouse.Hover({100, 50}); }},
        {"the window took the touch away",
         [&](auto&) {
             if (QGraphicsItem* holder = scene->mouseGrabberItem())
                 holder->ungrabMouse();
             else
                 ADD_FAILURE() << "nothing holds the touch";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mouse = screen.Mouse();
        mouse.Press({100, 50});  // on the banner's text
        mouse.Move({90, 56});  // too far for a tap, too short for a swipe
        c.end(mouse);
        EXPECT_TRUE(screen.Handled().empty());

        screen.Touch({160, 320}, {160, 320});
        screen.Touch({100, 50}, {100, 50});
        screen.Touch({250, 200}, {150, 200});
        EXPECT_EQ(screen.Handled(), (Strings{"tap", "left"}));
        EXPECT_EQ(std::exchange(screen.clicks, 0), 1) << "the button under the next press gets it";
    }
}

TEST(GestureTest, AHandlerDoesNotRunOnceItsViewIsGone) {
    StartScreen screen;
    screen.Touch({100, 50}, {100, 50});  // recognised; the handler waits for the event loop
    delete screen.banner;
    MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(screen.handled.empty());
}

}  // namespace
