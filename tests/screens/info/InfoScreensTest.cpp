/*
 * Opens the information screens, turns their pages, and checks that closing leads back to the
 * screen below. Most tests stand on a plain screen, put a scene on top with Present and wait with
 * BackOn until the expected scene is shown again; CheckFlow takes a paged flow from its first page
 * to its last and closes it. The recorded screen views tell which screens report themselves: the
 * single screens do, the flows do not. The last test reaches its screens through the start
 * screen's menu instead.
 */
#include "screens/info/AboutPageViewController.h"
#include "screens/info/AboutViewController.h"
#include "screens/info/FirstAboutViewController.h"
#include "screens/info/FirstViewController.h"
#include "screens/info/MyPageViewController.h"
#include "screens/info/SearchInfoViewController.h"
#include "screens/info/TutorialViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/recording/RegisterViewController.h"

#include "platform/ui/views/PageIndicator.h"
#include "platform/ui/views/PageViewDataSource.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/Window.h"

#include "support/ScreenFixture.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using namespace screens;

// The information screens presented over a plain screen, as the start screen's menu presents them.
class InfoScreensTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    static constexpr const char* kBelow = "sivarondiOSViewController";

    void SetUp() override { ShowScene(kBelow); }

    // The scene is chosen by its identifier and Screen is just the type expected on top, so the
    // two have to match for the wait to succeed.
    template <class Screen>
    Screen* Present(const std::string& scene) {
        TopScreen()->PresentViewController(Storyboard().InstantiateViewController(scene), false);
        return WaitForTopScreen<Screen>();
    }

    // Waits for the screen of `scene` to be on top and shown.
    bool BackOn(const std::string& scene) {
        // Goes by the scene identifier, so another instance of the same scene would pass; where
        // the instance matters, the caller compares pointers. Requiring Appeared keeps the next
        // tap from landing while the screen is still coming up.
        return WaitUntil([&] {
            auto* top = TopScreen();
            return top && top->SceneIdentifier() == scene && top->AppearanceState() == ui::ViewController::Appearance::Appeared;
        });
    }

    std::vector<std::string> ScreenViews() {
        std::vector<std::string> names;
        // Hits of other types are dropped and the order of sending is kept.
        for (const auto& hit : analytics.Hits())
            if (hit["type"] == "screenview") names.push_back(hit["screenName"]);
        return names;
    }

    // Turns through the flow of `scene`, whose pages are `Page`s, as the user
    // does: drags across the page starting on its text, its picture or its
    // background, a flick, a click on the indicator. No page before the first
    // or after the last, the indicator's count and index, the start button on
    // the last page only, which closes the flow.
    template <class Page>
    void CheckFlow(const std::string& scene, int pages) {
        SCOPED_TRACE(scene);
        auto* flow = Present<ui::PageViewController>(scene);
        ASSERT_NE(flow, nullptr);
        ASSERT_NE(flow->DataSource(), nullptr);
        EXPECT_EQ(flow->DataSource()->GetPresentationCount(*flow), pages);
        EXPECT_EQ(flow->DataSource()->GetPresentationIndex(*flow), 0);
        auto* indicator = dynamic_cast<ui::PageIndicator*>(
            flow->View()->findChild<QWidget*>(ui::PageViewController::kIndicatorName));
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(indicator->Count(), pages);
        // Looks up the current page afresh on each call, since it changes with every turn. The
        // cast to a reference throws if the page is not a Page.
        auto index = [&] { return dynamic_cast<Page&>(*flow->CurrentPage()).PageIndex; };

        // A drag to the right asks for the previous page, and the first page has none.
        Drag({60, 300}, {260, 300});
        EXPECT_EQ(index(), 0) << "no page before the first";
        // One starting point per turn. starts[i] is read only while i < pages - 1, so the three
        // points serve flows of up to four pages; a longer flow needs more.
        const QPointF starts[] = {{260, 300}, {260, 100}, {310, 20}};  // the text, the picture, the background
        for (int i = 0; i < pages; ++i) {
            SCOPED_TRACE(i);
            auto* page = dynamic_cast<Page*>(flow->CurrentPage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->PageIndex, i);
            EXPECT_EQ(indicator->Current(), i);
            // The word template is needed because page depends on the template parameter; without
            // it the < would be read as a comparison.
            auto* start = page->View()->template findChild<QPushButton*>("btnStart");
            EXPECT_EQ(start != nullptr, i == pages - 1) << "the start button is on the last page only";
            // Goes 200 to the left, for example from x = 260 to x = 60, which asks for the next
            // page. The last page is left out, so the loop ends on it.
            if (i < pages - 1) Drag(starts[i], starts[i] - QPointF(200, 0));
        }
        Drag({260, 300}, {60, 300});
        EXPECT_EQ(index(), pages - 1) << "no page after the last";
        // Covers 60 where the drags cover 200, and must turn the page all the same.
        Swipe({100, 300}, {160, 300});
        EXPECT_EQ(index(), pages - 2) << "a flick turns back";
        // Aims at the middle of the indicator's strip along the bottom edge. The flick before has
        // left the flow one page short of the end, so there is a page to turn on to.
        Tap(QPointF(300, ui::Window::kHeight - ui::PageIndicator::kHeight / 2));
        EXPECT_EQ(index(), pages - 1) << "a click right of the indicator's dot turns on";

        ASSERT_TRUE(WaitUntil([&] { return flow->CurrentPage()->View()->x() == 0; }));  // the page has slid in
        Tap("btnStart");
        EXPECT_TRUE(BackOn(kBelow)) << "the whole flow closed";
        // Reads everything recorded since the test began, so the screen below must not send a
        // screen view either.
        EXPECT_TRUE(ScreenViews().empty()) << "flows and pages send no screen views";
    }
};

// At the window's own size, and resized.
TEST_F(InfoScreensTest, TheIntroductionTurnsThroughThreePagesAndItsStartButtonClosesIt) {
    // The second round presents the flow from the top screen again and so relies on the first
    // having closed its own. CheckFlow uses the same points for both sizes.
    for (const QSize size : {QSize(ui::Window::kWidth, ui::Window::kHeight), QSize(700, 900)}) {
        ResizeWindow(size);
        CheckFlow<FirstViewController>(MyPageViewController::kClassName, 3);
    }
}

TEST_F(InfoScreensTest, TheAboutFlowTurnsThroughTwoPagesAndItsStartButtonClosesIt) {
    for (const QSize size : {QSize(ui::Window::kWidth, ui::Window::kHeight), QSize(700, 900)}) {
        ResizeWindow(size);
        CheckFlow<FirstAboutViewController>(AboutPageViewController::kClassName, 2);
    }
}

TEST_F(InfoScreensTest, ClosingASingleScreenReturnsToTheScreenBelowAfterItsScreenView) {
    const struct {
        const char* scene;
        const char* close;
        const char* screenName;
    } cases[] = {
        {AboutViewController::kClassName, "btnCloseAbout", AboutViewController::kScreenName},
        {SearchInfoViewController::kClassName, "btnExit", SearchInfoViewController::kScreenName},
        {TutorialViewController::kClassName, "btnClose", TutorialViewController::kScreenName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const auto before = ScreenViews();
        // The base type says nothing about which screen came up, so the identifier is checked
        // next.
        ASSERT_NE(Present<ui::ViewController>(c.scene), nullptr);
        EXPECT_EQ(TopScreen()->SceneIdentifier(), c.scene);
        Tap(c.close);
        EXPECT_TRUE(BackOn(kBelow));
        const auto views = ScreenViews();
        // Skips the views recorded before this case: in the second case before holds one name and
        // views two, which leaves just the new one. Exactly one is expected, so a second view on
        // closing would fail.
        EXPECT_EQ(std::vector<std::string>(views.begin() + static_cast<std::ptrdiff_t>(before.size()), views.end()),
                  std::vector<std::string>{c.screenName});
    }
}

TEST_F(InfoScreensTest, TheInformationScreensLeadOnAndBackTheWayTheUserCame) {
    ASSERT_NE(Present<SearchInfoViewController>(SearchInfoViewController::kClassName), nullptr);
    Tap("btnTips");
    ASSERT_NE(WaitForTopScreen<TutorialViewController>(), nullptr);
    Tap("btnClose");
    ASSERT_TRUE(BackOn(SearchInfoViewController::kClassName));
    Tap("btnKeptData");
    ASSERT_TRUE(BackOn("InfoViewController"));
    Tap("btnBack");
    ASSERT_TRUE(BackOn(SearchInfoViewController::kClassName));
    Tap("btnExit");
    EXPECT_TRUE(BackOn(kBelow));

    auto* about = Present<AboutPageViewController>(AboutPageViewController::kClassName);
    ASSERT_NE(about, nullptr);
    Tap("btnMore");
    ASSERT_NE(WaitForTopScreen<AboutViewController>(), nullptr);
    // The logo leads to the same scene that lies at the bottom of the stack. That btnBack then
    // returns to the about screen shows that it was opened on top and that the stack was not
    // closed down to it.
    Tap("btnLogo");
    ASSERT_TRUE(BackOn("sivarondiOSViewController"));
    Tap("btnBack");
    ASSERT_TRUE(BackOn(AboutViewController::kClassName));
    Tap("btnCloseAbout");
    ASSERT_TRUE(BackOn(AboutPageViewController::kClassName));
    // BackOn compares only identifiers, so the pointer is what proves that this is not a new flow;
    // its page must still be the first.
    EXPECT_EQ(TopScreen(), about) << "back on the same flow";
    EXPECT_EQ(dynamic_cast<FirstAboutViewController*>(about->CurrentPage())->PageIndex, 0);
}

}  // namespace

namespace {

// The start screen's menu leads to each of these screens, and each closes back onto it.
class InfoScreensFromTheMenuTest : public testing_support::ScreenFixture {};

TEST_F(InfoScreensFromTheMenuTest, EachMenuItemOpensItsScreenWhichClosesBackToTheStartScreen) {
    // An empty close list belongs to a paged flow, which is closed below through the start button
    // on its last page.
    const struct {
        const char* item;
        const char* scene;
        std::vector<const char*> close;  // taps that close it again
    } cases[] = {
        {"btnMenuProfile", RegisterViewController::kClassName, {"btnBack"}},
        {"btnMenuIntroduction", MyPageViewController::kClassName, {}},
        {"btnMenuAbout", AboutPageViewController::kClassName, {}},
        {"btnMenuInformation", SearchInfoViewController::kClassName, {"btnExit"}},
    };
    auto* intro = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // QRect::right() is left + width - 1, so a menu flush with the right edge gives kWidth - 1
        // and ends the wait. Before that the item to be tapped may still be outside the window.
        Tap("btnToggleMenu");
        // The menu slides in over a moment.
        ASSERT_TRUE(WaitUntil([&] { return intro->viewMenu->Widget()->geometry().right() < ui::Window::kWidth; }));
        Tap(c.item);
        ASSERT_TRUE(WaitUntil([&] {
            auto* top = TopScreen();
            return top && top->SceneIdentifier() == c.scene &&
                   top->AppearanceState() == ui::ViewController::Appearance::Appeared;
        }));
        if (auto* flow = dynamic_cast<ui::PageViewController*>(TopScreen())) {
            // Starts at 1 because the first page already shows: three pages take two swipes, two
            // pages take one.
            for (int page = 1; page < flow->DataSource()->GetPresentationCount(*flow); ++page)
                Swipe({260, 300}, {60, 300});
            // The last page must have come to rest before its start button is tapped.
            ASSERT_TRUE(WaitUntil([&] { return flow->CurrentPage()->View()->x() == 0; }));
            Tap("btnStart");
        }
        for (const char* tap : c.close) Tap(tap);
        // The same start screen instance must return, as the next case opens its menu again.
        EXPECT_EQ(WaitForTopScreen<IntroSceneViewController>(), intro);
    }
}

}  // namespace
