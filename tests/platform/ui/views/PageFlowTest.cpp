/*
 * Drives a paged flow with drags, keys, dot clicks and a button, and checks which page is current
 * after each. The flow fills itself in ViewDidLoad: it makes its pages, numbers them and gives
 * them to a source, which answers later questions about neighbours from those numbers. Most tests
 * call Open first, which shows the flow alone in a window and finds the page area and the dots.
 * They then check the current page at once and the page positions after Settle, since a turn
 * counts before its slide has ended. The last two tests present the flow from another screen and
 * load broken flow scenes.
 */
#include "../UiFixture.h"

#include "platform/ui/views/PageIndicator.h"
#include "platform/ui/views/PageViewController.h"
#include "platform/ui/views/PageViewDataSource.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/Window.h"

#include "support/WindowMouse.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace uitest {
namespace {

using platform::dispatch::MainThread;

// An introduction of three pages, built as the app builds its flows: the
// flow makes its pages from the storyboard and hands them to a source that
// knows each page's place.
class IntroPage : public ui::ViewController {
public:
    // Set by IntroFlow::ViewDidLoad and used as the index into IntroSource::Pages, so it must
    // match the page's place there.
    int PageIndex = 0;

    void btnStartAction(QObject*) {
        // A page that stands outside a flow gets null here, and the button then does nothing.
        if (auto* flow = ui::PageViewController::Containing(*this)) flow->DismissViewController(false);
    }

    static std::vector<ui::OutletBinding> OutletTable() { return {}; }
    static std::vector<ui::ActionBinding> ActionTable() {
        return {ui::Action("btnStartAction", &IntroPage::btnStartAction)};
    }
};

class IntroSource : public ui::PageViewDataSource {
public:
    explicit IntroSource(std::vector<std::shared_ptr<ui::ViewController>> pages) : Pages(std::move(pages)) {}

    std::shared_ptr<ui::ViewController> GetPreviousViewController(ui::PageViewController&,
                                                                  ui::ViewController& current) override {
        // The cast is to a reference, so a page of another class throws std::bad_cast rather than
        // giving a wrong index.
        const int index = dynamic_cast<IntroPage&>(current).PageIndex;
        // Null means there is no page that way, which is what stops the flow at its first page.
        return index == 0 ? nullptr : Pages[index - 1];
    }
    std::shared_ptr<ui::ViewController> GetNextViewController(ui::PageViewController&,
                                                              ui::ViewController& current) override {
        const int index = dynamic_cast<IntroPage&>(current).PageIndex;
        // With three pages, index 2 gives 2 + 1 == 3, so the last page has no next one.
        return index + 1 == static_cast<int>(Pages.size()) ? nullptr : Pages[index + 1];
    }
    int GetPresentationCount(ui::PageViewController&) override { return static_cast<int>(Pages.size()); }
    // Stays 0 whatever page shows; the tests see the indicator move on to 1 and 2 all the same, so
    // it does not depend on this answer after the start.
    int GetPresentationIndex(ui::PageViewController&) override { return 0; }

    std::vector<std::shared_ptr<ui::ViewController>> Pages;
};

class IntroFlow : public ui::PageViewController {
public:
    std::unique_ptr<ui::Label> heading;

    void ViewDidLoad() override {
        std::vector<std::shared_ptr<ui::ViewController>> pages;
        for (const char* id : {"Page1", "Page2", "Page3"}) {
            auto page = std::dynamic_pointer_cast<IntroPage>(Storyboard()->InstantiateViewController(id));
            // The size before the push is the page's own index, which numbers the pages 0, 1 and
            // 2.
            page->PageIndex = static_cast<int>(pages.size());
            pages.push_back(page);
        }
        // Copied out before the vector is moved into the source, because pages must not be read
        // after that.
        auto first = pages.front();
        SetDataSource(std::make_shared<IntroSource>(std::move(pages)));
        SetViewController(first, ui::PageDirection::Forward, true);
    }

    static std::vector<ui::OutletBinding> OutletTable() { return {ui::Outlet("heading", &IntroFlow::heading)}; }
    static std::vector<ui::ActionBinding> ActionTable() { return {}; }
};

constexpr const char* kFlowLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><widget class="QWidget" name="root"><widget class="QLabel" name="heading"/></widget></ui>
)";
// The button covers x 60 to 260 and y 400 to 444, so a drag from (160, 422) starts on its middle.
constexpr const char* kPageLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <widget class="QPushButton" name="start">
   <property name="geometry"><rect><x>60</x><y>400</y><width>200</width><height>44</height></rect></property>
  </widget>
 </widget>
</ui>
)";

// Page3 alone wires its button, so a click on the start button of the other two pages reaches no
// handler. The Intro scene must stay at position 1, where the refusal test edits it.
nlohmann::json FlowStoryboard() {
    return nlohmann::json::parse(R"({
      "initialScene": "Home",
      "scenes": [
        { "identifier": "Home", "class": "TestScreen", "layout": "Screen.ui",
          "segues": [ { "identifier": "intro", "kind": "present", "destination": "Intro", "animated": false } ] },
        { "identifier": "Intro", "class": "IntroFlow", "layout": "Flow.ui" },
        { "identifier": "Page1", "class": "IntroPage", "layout": "Page.ui" },
        { "identifier": "Page2", "class": "IntroPage", "layout": "Page.ui" },
        { "identifier": "Page3", "class": "IntroPage", "layout": "Page.ui",
          "actions": [ { "widget": "start", "handler": "btnStartAction" } ] }
      ]
    })");
}

class PageFlowTest : public UiTest {
protected:
    // Classes and layout files have to be in place before a test calls Load, which checks scenes
    // against both.
    PageFlowTest() {
        ui::ClassRegistry::Instance().Register<IntroFlow>("IntroFlow");
        ui::ClassRegistry::Instance().Register<IntroPage>("IntroPage");
        Write("Flow.ui", kFlowLayout);
        Write("Page.ui", kPageLayout);
    }

    // The flow alone in a shown window.
    void Open() {
        storyboard_ = Load(FlowStoryboard());
        flow_ = std::dynamic_pointer_cast<IntroFlow>(storyboard_->InstantiateViewController("Intro"));
        ASSERT_TRUE(flow_);
        window_ = std::make_unique<ui::Window>();
        window_->SetRootViewController(flow_);
        window_->Show();
        // Looked up after the window is shown, when the flow's view has been loaded. Both are
        // plain pointers to widgets inside that view and are good only as long as it lives.
        pages_ = flow_->View()->findChild<QWidget*>(ui::PageViewController::kPagesName);
        indicator_ = flow_->View()->findChild<ui::PageIndicator*>(ui::PageViewController::kIndicatorName);
        ASSERT_TRUE(pages_ && indicator_);
    }

    int Current() const { return dynamic_cast<IntroPage&>(*flow_->CurrentPage()).PageIndex; }
    QWidget* PageView(int index) const {
        // View() loads a page's view on first use, so asking for a page that has not been shown
        // yet is allowed.
        return dynamic_cast<IntroSource&>(*flow_->DataSource()).Pages[index]->View();
    }
    // Lets a slide of the pages run to its end.
    static void Settle() { MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(700)); }

    testing_support::WindowMouse Mouse() const { return testing_support::WindowMouse(*window_); }
    // A drag by `dx` points from `from` (in the window's points) over `duration`.
    void Drag(QPointF from, double dx, std::chrono::milliseconds duration = kSlow) {
        // The drag is purely horizontal: a positive dx pulls towards the previous page, a negative
        // one towards the next.
        Mouse().Drag(from, from + QPointF(dx, 0), duration);
    }

    // The event goes straight to the page area, so the test needs no keyboard focus, and sendEvent
    // returns after it was handled.
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(pages_, &press);
    }

    // The same distance counts differently at these speeds: 60 points in 600 ms is 0.1 points per
    // ms and springs back, while 60 points in 100 ms is 0.6 and turns the page.
    static constexpr std::chrono::milliseconds kSlow{600};
    static constexpr std::chrono::milliseconds kQuick{100};

    std::shared_ptr<ui::Storyboard> storyboard_;
    std::unique_ptr<ui::Window> window_;
    std::shared_ptr<IntroFlow> flow_;
    // Null until Open has run; neither pointer owns its widget.
    QWidget* pages_ = nullptr;
    ui::PageIndicator* indicator_ = nullptr;
};

TEST_F(PageFlowTest, ThereIsNoPageBeforeTheFirstOrAfterTheLast) {
    Open();
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(indicator_->Count(), 3);
    EXPECT_EQ(indicator_->Current(), 0);
    EXPECT_TRUE(flow_->heading) << "the flow's own layout lies under its pages";

    Drag({100, 300}, 200);  // back from the first page
    Key(Qt::Key_Left);
    EXPECT_FALSE(flow_->ShowPreviousPage(false));
    EXPECT_EQ(Current(), 0);
    Settle();
    EXPECT_EQ(PageView(0)->x(), 0) << "the first page springs back";

    // Two keys with no wait between them turn two pages, so a second turn may begin while the
    // first slide is still running.
    Key(Qt::Key_Right);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(indicator_->Current(), 2);
    Drag({250, 300}, -200);  // on past the last page
    Key(Qt::Key_Right);
    EXPECT_FALSE(flow_->ShowNextPage(false));
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(indicator_->Current(), 2);
    Settle();
    EXPECT_EQ(PageView(2)->x(), 0);
    // At rest the neighbouring page is hidden again, not merely moved aside.
    EXPECT_FALSE(PageView(1)->isVisibleTo(pages_));
}

// The page's background takes no press; the drag turns the page all the same.
TEST_F(PageFlowTest, ADragTurnsThePageWhenItGoesFarEnoughOrIsQuick) {
    Open();
    auto* start = PageView(0)->findChild<QPushButton*>("start");
    int clicks = 0;
    // Watches the button of page 0, which is the page showing when the fourth step presses on it.
    QObject::connect(start, &QPushButton::clicked, [&] { ++clicks; });
    // The steps build on one another: each starts on the page the step before it ended on, so the
    // order and the page numbers belong together.
    const struct {
        const char* name;
        QPointF from;
        double dx;
        std::chrono::milliseconds duration;
        int page;
    } steps[] = {
        {"a short slow drag springs back", {160, 200}, -60, kSlow, 0},
        {"a long slow drag to the next page", {160, 200}, -150, kSlow, 1},
        {"a short flick back", {160, 200}, 60, kQuick, 0},
        {"a drag that starts on a button", {160, 422}, -150, kSlow, 1},
        {"a drag that starts on the indicator", {250, 550}, -150, kSlow, 2},
        {"a flick too short to count", {160, 200}, 30, kQuick, 2},
    };
    // At the window's own size, then scaled up.
    for (const QSize size : {QSize(320, 568), QSize(640, 1136)}) {
        SCOPED_TRACE(size.width());
        // The second size is exactly twice the first. The drags keep their numbers because they
        // are given in the window's points, not in pixels of the native window.
        window_->NativeWindow()->resize(size);
        // The table ends on page 2, while its first step expects page 0, so each round has to go
        // back to the start.
        flow_->SetViewController(dynamic_cast<IntroSource&>(*flow_->DataSource()).Pages[0], ui::PageDirection::Reverse, false);
        Settle();
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            Drag(step.from, step.dx, step.duration);
            EXPECT_EQ(Current(), step.page) << "at once";
            EXPECT_EQ(indicator_->Current(), step.page);
            Settle();
            // Compared with the page area instead of fixed numbers, so that one check serves both
            // sizes.
            EXPECT_EQ(PageView(step.page)->geometry(), pages_->rect());
        }
    }
    EXPECT_EQ(clicks, 0) << "the button the drag started on was not clicked";
}

TEST_F(PageFlowTest, ADragTheWindowLosesSpringsBackAndTheNextOneTurns) {
    Open();
    auto mouse = Mouse();
    mouse.Press({200, 200});
    mouse.Move({120, 200});
    // The drag went from x 200 to x 120, which moves the page 80 points to the left.
    EXPECT_NEAR(PageView(0)->x(), -80, 1) << "the page follows the finger";
    mouse.Hover({120, 200});  // the release happened where the window did not see it
    // The spring back is animated: on a loaded machine it may outlast a fixed wait.
    MainThread::RunUntil([&] { return !PageView(1)->isVisibleTo(pages_); }, std::chrono::seconds(5));
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(PageView(0)->geometry(), pages_->rect());
    EXPECT_FALSE(PageView(1)->isVisibleTo(pages_));

    // A new drag must turn the page as usual, which shows that the lost one left nothing half
    // done.
    Drag({200, 200}, -150);
    EXPECT_EQ(Current(), 1);
}

// Dots at 144, 160 and 176 across the bottom strip.
TEST_F(PageFlowTest, AClickBesideTheCurrentDotTurnsOnePageThatWay) {
    Open();
    // A click is judged against the dot of the page then showing. On page 1 that dot is at 160, so
    // 170 lies to its right and leads to page 2; there the dot is at 176, so 168 lies to its left
    // and leads back to page 1.
    const struct {
        const char* name;
        double x;
        int page;
    } clicks[] = {
        {"left of the first page's dot", 60, 0},
        {"on the current dot", 144, 0},
        {"right of it, even far", 300, 1},
        {"right again", 170, 2},
        {"right of the last page's dot", 250, 2},
        {"left, between the dots", 168, 1},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        Mouse().Click({click.x, 550});
        EXPECT_EQ(Current(), click.page);
        EXPECT_EQ(indicator_->Current(), click.page);
        // Each turn comes to rest before the next click, so a click never lands during a slide.
        Settle();
    }
}

TEST_F(PageFlowTest, TheLastPagesButtonClosesTheWholeFlow) {
    storyboard_ = Load(FlowStoryboard());
    ui::Window window;
    window.SetRootViewController(storyboard_->InstantiateInitialViewController());
    window.Show();
    // The segue is not animated in the storyboard, so the flow is already the top controller on
    // the next line.
    window.RootViewController()->PerformSegue("intro", nullptr);
    // The test holds no share in the flow, so this pointer must not be used once the click below
    // has closed it.
    auto* flow = dynamic_cast<IntroFlow*>(window.TopViewController());
    ASSERT_NE(flow, nullptr);
    // Two turns lead to Page3, whose button is wired to btnStartAction.
    flow->ShowNextPage(false);
    flow->ShowNextPage(false);
    flow->CurrentPage()->View()->findChild<QPushButton*>("start")->click();
    // The flow may take some turns of the event loop to go away, hence a wait with a limit instead
    // of an immediate check.
    EXPECT_TRUE(MainThread::RunUntil([&] { return window.TopViewController() == window.RootViewController(); },
                                     std::chrono::seconds(2)));
}

TEST_F(PageFlowTest, AFlowSceneIsRefusedAtLoadWhenItNamesWhatIsMissing) {
    const struct {
        const char* what;
        const char* member;
        const char* value;
        std::string item;
    } cases[] = {
        {"missing class", "class", "NoSuchFlow", "NoSuchFlow"},
        {"missing layout", "layout", "Missing.ui", "Missing.ui"},
        {"layout without the flow's outlet", "layout", "Screen.ui", "heading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto storyboard = FlowStoryboard();
        // Overwrites one member of the Intro scene. Screen.ui in the last case is a real layout,
        // but it has no "heading" widget, so the outlet is what gets refused.
        storyboard["scenes"][1][c.member] = c.value;
        try {
            Load(storyboard);
            ADD_FAILURE() << "loaded";
        } catch (const ui::StoryboardError& e) {
            EXPECT_EQ(e.Scene(), "Intro");
            EXPECT_EQ(e.Item(), c.item);
        }
    }
}

}  // namespace
}  // namespace uitest
