/*
 * Sends synthetic mouse touches to Qt widgets and checks which tap and swipe handlers ran and
 * whether the controls underneath still got their clicks. The handlers append words to a list in
 * StartScreen, but they run later from the main loop, not inside the event. A test therefore sends
 * its touch first and then calls Handled(), which runs the loop for a short time and takes the
 * list. Button clicks arrive inside the release event, so their count can be read straight away.
 */
#include "platform/dispatch/MainThread.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using platform::dispatch::MainThread;
using Swipe = ui::SwipeGestureRecognizer;

void Send(QWidget* widget, QEvent::Type type, QPointF at) {
    // Qt gives a move no button of its own and lists the left one among those held; on release it
    // is the other way round, as the button is named but no longer held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so whatever a widget does directly is done
    // by the next line.
    QApplication::sendEvent(widget, &event);
}

// A touch on `widget` (the one under the finger, which gets the whole touch)
// from `from` to `to`, in its own points.
void Touch(QWidget* widget, QPointF from, QPointF to) {
    Send(widget, QEvent::MouseButtonPress, from);
    // Four moves at equal steps, the last one at `to`: from x 110 to 60 they fall at 97.5, 85,
    // 72.5 and 60.
    for (int step = 1; step <= 4; ++step) Send(widget, QEvent::MouseMove, from + (to - from) * step / 4.0);
    Send(widget, QEvent::MouseButtonRelease, to);
}

// The start screen's parts: a main view with the record button and a text
// field, and a banner with its text.
struct StartScreen {
    // Must stay the first member, because the initializers below use it as their parent. The
    // parents delete their children, so the raw pointers need no delete.
    QWidget root;
    QPushButton* record = new QPushButton("Record", &root);
    QLineEdit* search = new QLineEdit(&root);
    QWidget* banner = new QWidget(&root);
    QLabel* bannerText = new QLabel("New songs", banner);
    QPushButton* bannerButton = new QPushButton("x", banner);
    std::vector<std::string> handled;
    int clicks = 0;

    StartScreen() {
        root.resize(320, 568);
        record->setGeometry(100, 300, 120, 40);
        search->setGeometry(10, 400, 300, 30);
        banner->setGeometry(0, 20, 320, 60);
        bannerText->setGeometry(0, 0, 280, 60);
        bannerButton->setGeometry(280, 10, 40, 40);
        QObject::connect(record, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(bannerButton, &QPushButton::clicked, [this] { ++clicks; });
        // The ui::View is a local wrapper; the recognizers added through it go on working after it
        // is gone.
        ui::View main(&root);
        main.AddGestureRecognizer(std::make_unique<Swipe>(Swipe::Direction::Left, [this] { handled.push_back("left"); }));
        main.AddGestureRecognizer(std::make_unique<Swipe>(Swipe::Direction::Right, [this] { handled.push_back("right"); }));
        ui::View(banner).AddGestureRecognizer(
            std::make_unique<ui::TapGestureRecognizer>([this] { handled.push_back("tap"); }));
    }

    std::vector<std::string> Handled() {
        // The condition never holds, so this runs the loop for the full 20 ms. The exchange then
        // leaves the list empty, and each call reports just what came since the last one.
        MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(20));
        return std::exchange(handled, {});
    }
};

TEST(GestureTest, SwipesAreDeliveredByDirectionAfterTheTouch) {
    StartScreen screen;
    using Strings = std::vector<std::string>;
    // The misses fail for different reasons: one goes 30 points left, too few for a swipe, the
    // other 50 across but 150 down. The two hits go 100 across and drift by 10.
    const struct {
        const char* name;
        QPointF from, to;
        Strings expected;
    } cases[] = {
        {"left", {250, 200}, {150, 210}, {"left"}},
        {"right", {50, 200}, {150, 190}, {"right"}},
        {"too short", {150, 200}, {120, 200}, {}},
        {"mostly down", {150, 100}, {200, 250}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent piece by piece instead of with Touch, so that the check below falls between the
        // move and the release.
        Send(&screen.root, QEvent::MouseButtonPress, c.from);
        Send(&screen.root, QEvent::MouseMove, c.to);
        EXPECT_TRUE(screen.handled.empty()) << "the handler runs after the event, not inside it";
        Send(&screen.root, QEvent::MouseButtonRelease, c.to);
        EXPECT_EQ(screen.Handled(), c.expected);
    }
}

TEST(GestureTest, ASwipeThatStartsOnAButtonDoesNotClickIt) {
    StartScreen screen;
    // The button is 120 wide and the touch ends at x 60, so Qt alone would count a click; zero
    // clicks show that the swipe took the touch from the button.
    Touch(screen.record, {110, 20}, {60, 20});  // still over the button when lifted
    EXPECT_EQ(screen.Handled(), std::vector<std::string>{"left"});
    EXPECT_EQ(screen.clicks, 0);
    EXPECT_FALSE(screen.record->isDown());

    Touch(screen.record, {60, 20}, {62, 21});  // a plain click still clicks
    EXPECT_EQ(screen.clicks, 1);
    // As long as the swipe that counts on the bare view, 100 points to the left, but the text
    // field keeps it.
    Touch(screen.search, {250, 15}, {150, 15});  // selecting text is not a swipe
    EXPECT_TRUE(screen.Handled().empty());
}

TEST(GestureTest, EveryRecognizerSeesATouchThatAnotherTookOver) {
    StartScreen screen;
    // The second round shows that a touch taken over in the first leaves no recognizer stuck.
    for (int round = 0; round < 2; ++round) {
        Touch(&screen.root, {250, 200}, {150, 200});  // the left swipe takes the touch
        Touch(&screen.root, {50, 200}, {150, 200});
    }
    EXPECT_EQ(screen.Handled(), (std::vector<std::string>{"left", "right", "left", "right"}));
}

TEST(GestureTest, ATapIsATouchThatStaysPutOnTheViewOutsideItsControls) {
    StartScreen screen;
    // The points are in the touched widget's own coordinates. A drift of 3 and 2 still taps, 20
    // and 15 does not, and y 95 lies below the 60-high text.
    const struct {
        const char* name;
        bool onButton;
        QPointF from, to;
        bool tapped;
    } cases[] = {
        {"on the text", false, {100, 30}, {103, 32}, true},
        {"moved away", false, {100, 30}, {120, 45}, false},
        {"lifted outside", false, {100, 30}, {100, 95}, false},
        {"on its button", true, {20, 20}, {20, 20}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Touch(c.onButton ? static_cast<QWidget*>(screen.bannerButton) : screen.bannerText, c.from, c.to);
        EXPECT_EQ(screen.Handled(), c.tapped ? std::vector<std::string>{"tap"} : std::vector<std::string>{});
    }
    // Counted over the whole table: just the last case touches the button.
    EXPECT_EQ(screen.clicks, 1) << "the button kept its click";
}

TEST(GestureTest, AHandlerDoesNotRunOnceItsViewIsGone) {
    auto screen = std::make_unique<StartScreen>();
    Touch(screen->bannerText, {100, 30}, {100, 30});  // recognised; the handler waits for the event loop
    // Deleting the banner takes its children along, so bannerText must not be used after this. The
    // screen itself lives on, which keeps its list readable.
    delete screen->banner;
    MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(screen->handled.empty());
}

}  // namespace
