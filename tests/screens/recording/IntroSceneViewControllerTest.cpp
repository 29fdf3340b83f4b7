/*
 * Drives the start screen as a user would, with taps, swipes and a virtual clock, and checks what
 * it then shows, opens and reports. The fixture installs a fake URL opener, brings up the app's
 * first scene and keeps a plain pointer to its controller. ShowInitialScene replaces that scene,
 * so the pointer must be fetched again before further use. Settings and notification records are
 * set before the scene is shown, since the screen reads them as it appears. Analytics hits are
 * read through a moving position, so a test discards earlier ones by calling Hits() and ignoring
 * the result.
 */
#include "screens/recording/IntroSceneViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/settings/NotificationInfo.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/Window.h"

#include "support/FakeUrlOpener.h"
#include "support/ScreenFixture.h"
#include "support/WindowCapture.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace ui = platform::ui;
using screens::IntroSceneViewController;
using Strings = std::vector<std::string>;
using Alert = testing_support::ScreenHarness::Alert;

// The app as it starts: its storyboard's first screen in a shown window.
class IntroSceneTest : public testing_support::ScreenFixture {
protected:
    // The fake opener goes in before the base fixture brings up the screen, so no link can reach a
    // real browser.
    void SetUp() override {
        platform::Platform::Instance().Install<platform::UrlOpener>(opener);
        ScreenFixture::SetUp();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
    }

    // Quick sideways strokes over the screen's background, and a tap on the banner's text.
    void SwipeLeft() { Swipe({250, 300}, {120, 300}); }
    void SwipeRight() { Swipe({80, 300}, {220, 300}); }
    // The banner's text is a label, not a button, so the tap goes to a point in the window: the
    // centre of the label's widget.
    void TapBanner() { Tap(testing_support::WindowMouse::Centre(intro_->NotificationLabelOutlet->Widget())); }

    double MenuLeft() const { return intro_->viewMenu->Frame().X; }
    // Lets the menu's slide end on screen, so that what it covers is where the user sees it.
    void WaitForMenu() {
        // The frame takes its final value at once while the widget slides there, so the two agree
        // when the slide is over. Tapping a menu item earlier could miss it.
        ASSERT_TRUE(WaitUntil([&] { return intro_->viewMenu->Widget()->x() == int(MenuLeft()); }));
    }

    // The hits sent since the last call, as short texts: "screen Start", "event Notification/Banner shown".
    Strings Hits() {
        Strings texts;
        const auto hits = analytics.Hits();
        // The exchange hands back the old position as the start and stores the current size for
        // the next call. With 1 hit seen and 3 now present, it returns the hits at 1 and 2 and
        // remembers 3. A call whose result is dropped just moves past them.
        for (std::size_t i = std::exchange(seenHits_, hits.size()); i < hits.size(); ++i) {
            const auto& hit = hits[i];
            if (hit["type"] == "event")
                texts.push_back("event " + hit["category"].get<std::string>() + "/" + hit["label"].get<std::string>());
            else
                texts.push_back("screen " + hit["screenName"].get<std::string>());
        }
        return texts;
    }

    // A message for the banner, as the app would receive one.
    std::shared_ptr<core::NotificationInfo> Notify(int durationMs, std::optional<std::string> url = std::nullopt) {
        // The record is shared with the settings, so a test can read the screen's changes to
        // Pending and DurationMs through the returned pointer. Storing a record does not by itself
        // show the banner.
        auto record = std::make_shared<core::NotificationInfo>("New songs in the catalogue", "News", std::move(url));
        record->DurationMs = durationMs;
        core::UserSettings::Instance().SetNotification(record);
        return record;
    }

    // True only for a fully opaque banner. A false result would also cover a half-faded one, so
    // tests that need it gone compare the alpha with 0.0.
    bool BannerShown() const { return intro_->ViewNotificationOutlet->Alpha() == 1.0; }

    std::shared_ptr<testing_support::FakeUrlOpener> opener = std::make_shared<testing_support::FakeUrlOpener>();
    IntroSceneViewController* intro_ = nullptr;
    std::size_t seenHits_ = 0;
};

TEST_F(IntroSceneTest, AppStartsOnTheStartScreenInsideABarlessNavigationController) {
    auto* navigation = dynamic_cast<ui::NavigationController*>(Window().RootViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->TopViewController(), intro_);
    EXPECT_TRUE(navigation->NavigationBarHidden());
    EXPECT_EQ(intro_->AppearanceState(), ui::ViewController::Appearance::Appeared);
    EXPECT_EQ(intro_->View()->size(), QSize(ui::Window::kWidth, ui::Window::kHeight));
}

// Checks the wiring from the code's side: an outlet or action that the storyboard no longer names
// would otherwise come to light only when it is used.
TEST_F(IntroSceneTest, EveryOutletIsWiredAndEveryActionHasAWidget) {
    const std::pair<const char*, ui::View*> outlets[] = {
        {"btnBirdIndexOutlet", intro_->btnBirdIndexOutlet.get()},
        {"btnMySpottingsOutlet", intro_->btnMySpottingsOutlet.get()},
        {"btnNotification", intro_->btnNotification.get()},
        {"btnSivarondLogoOutlet", intro_->btnSivarondLogoOutlet.get()},
        {"circleImage", intro_->circleImage.get()},
        {"NotificationImageViewTypeOutlet", intro_->NotificationImageViewTypeOutlet.get()},
        {"NotificationLabelOutlet", intro_->NotificationLabelOutlet.get()},
        {"statusBackgroundImage", intro_->statusBackgroundImage.get()},
        {"statusInfoLabel", intro_->statusInfoLabel.get()},
        {"viewMenu", intro_->viewMenu.get()},
        {"ViewNotificationOutlet", intro_->ViewNotificationOutlet.get()},
    };
    for (const auto& [name, outlet] : outlets) {
        SCOPED_TRACE(name);
        ASSERT_NE(outlet, nullptr);
        ASSERT_NE(outlet->Widget(), nullptr);
        // The storyboard ties widgets to members by name, so a member joined to the wrong widget
        // is caught here even though its pointer is not null.
        EXPECT_EQ(outlet->Widget()->objectName(), name);
    }

    const ui::Scene* scene = Storyboard().FindScene(intro_->SceneIdentifier());
    ASSERT_NE(scene, nullptr);
    // Two links must hold for each action: the scene has an entry with that handler name, and the
    // widget named in the entry exists as a button in the view.
    for (const auto& action : IntroSceneViewController::ActionTable()) {
        SCOPED_TRACE(action.Name);
        auto wiring = std::find_if(scene->Actions.begin(), scene->Actions.end(),
                                   [&](const auto& a) { return a.Handler == action.Name; });
        ASSERT_NE(wiring, scene->Actions.end());
        EXPECT_NE(intro_->View()->findChild<QAbstractButton*>(QString::fromStdString(wiring->Widget)), nullptr);
    }
    // The menu's ways to the other screens: the storyboard's segues start from them.
    for (const char* name : {"btnMenuProfile", "btnMenuIntroduction", "btnMenuAbout", "btnMenuInformation",
                             "btnMenuRecordScreen", "btnMenuRecordingTest"}) {
        SCOPED_TRACE(name);
        auto* button = intro_->viewMenu->Widget()->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->text().isEmpty());
    }

    // Comes last because the checks above need the outlets. The list below is built after the
    // release, so it holds the pointers as they are then; the casts let outlets of different types
    // share it.
    intro_->ReleaseDesignerOutlets();
    for (auto* outlet : {static_cast<void*>(intro_->btnBirdIndexOutlet.get()), static_cast<void*>(intro_->circleImage.get()),
                         static_cast<void*>(intro_->statusInfoLabel.get()), static_cast<void*>(intro_->viewMenu.get())})
        EXPECT_EQ(outlet, nullptr);
}

TEST_F(IntroSceneTest, StartsWithTheMenuClosedTheBannerTransparentAndTheCircleTurning) {
    // Closed means at or beyond the right edge, so any such position will do here, not just 320.
    EXPECT_GE(MenuLeft(), ui::Window::kWidth);
    EXPECT_EQ(intro_->ViewNotificationOutlet->Alpha(), 0.0);
    EXPECT_EQ(intro_->btnNotification->Alpha(), 0.0);
    EXPECT_EQ(intro_->statusInfoLabel->Text(), IntroSceneViewController::kIdleStatusText);
    EXPECT_TRUE(intro_->statusBackgroundImage->Hidden());
    EXPECT_NE(intro_->circleImage->GetImage(), nullptr);
    EXPECT_TRUE(intro_->circleImage->IsRotating());
    EXPECT_EQ(intro_->circleImage->AnimationImageCount(), IntroSceneViewController::kCircleFrameNames.size());
    EXPECT_EQ(Hits(), Strings{"screen Start"});

    // What the user can reach: the menu's items and the banner's button are out of reach.
    EXPECT_THROW(Tap("btnOpenPromo"), std::logic_error);
    EXPECT_THROW(Tap(*intro_->btnNotification), std::logic_error);

    // The screen as the user sees it, kept in the test's documents folder.
    const auto file = documents.Path() / "IntroScene.png";
    ASSERT_TRUE(support::WindowCapture::SaveCurrentWindow(file));
    const QImage shot(QString::fromStdString(file.string()));
    EXPECT_EQ(shot.size(), QSize(ui::Window::kWidth * 2, ui::Window::kHeight * 2));
    // The record button's red shows in the middle of the circle.
    const QColor middle = shot.pixelColor(shot.width() / 2, 270 * 2);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 100);
}

// The menu (220 points wide) is closed while its left edge is at or beyond the
// screen's right edge (320); open, its right edge is flush with the screen's
// (left edge 100).
TEST_F(IntroSceneTest, TheMenuSlidesByItsWidthAndAlwaysOpensFlushWithTheRightEdge) {
    enum class Step { Toggle, SwipeLeft, SwipeRight };
    // Right swipes on a closed menu push it further out, 320 + 220 = 540, then 760. Opening must
    // not just subtract the width, which would give 760 - 220 = 540 and leave the menu out of
    // sight; it goes to 100 from wherever it was.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> lefts;  // after each step
        int openEvents;
    } cases[] = {
        {"the menu button twice", {Step::Toggle, Step::Toggle}, {100, 320}, 1},
        {"a right swipe on a closed menu, then the button", {Step::SwipeRight, Step::Toggle}, {540, 100}, 1},
        {"two right swipes, then a left swipe", {Step::SwipeRight, Step::SwipeRight, Step::SwipeLeft}, {540, 760, 100}, 1},
        {"the left swipe also closes an open menu", {Step::SwipeLeft, Step::SwipeLeft, Step::SwipeLeft}, {100, 320, 100}, 2},
        {"a right swipe closes an open menu", {Step::Toggle, Step::SwipeRight}, {100, 320}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh screen, as the menu's position carries over from step to step.
        // The hits of its appearance are dropped below so that only the menu's are counted.
        ShowInitialScene();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
        Hits();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            switch (c.steps[i]) {
                case Step::Toggle: Tap("btnToggleMenu"); break;
                case Step::SwipeLeft: SwipeLeft(); break;
                case Step::SwipeRight: SwipeRight(); break;
            }
            // The frame is checked before the wait, since it holds the target as soon as the step
            // is handled. The wait then brings the widget into place for the next tap or swipe.
            EXPECT_EQ(MenuLeft(), c.lefts[i]) << "after step " << i;
            WaitForMenu();
        }
        const Strings hits = Hits();
        // The event has an empty label, hence the bare slash at the end. It counts openings and
        // not closings: three left swipes open, close and open, which makes 2.
        EXPECT_EQ(std::count(hits.begin(), hits.end(), "event Menu/"), c.openEvents);
    }
}

TEST_F(IntroSceneTest, TheOpenMenuOffersTheWebPagesAndClosesWhenTheScreenIsCovered) {
    Tap("btnToggleMenu");
    WaitForMenu();
    Hits();
    Tap("btnOpenOstrelund");
    Tap("btnOpenPromo");
    EXPECT_EQ(opener->Opened(), (Strings{IntroSceneViewController::kWebsiteUrl, IntroSceneViewController::kPromoUrl}));
    EXPECT_EQ(Hits(), (Strings{"screen Website", "screen News and offers"}));

    // A bare controller is enough to cover the screen, and without animation the covering is done
    // at once. The menu must then be back at 320.
    intro_->PresentViewController(ui::ViewController::Make<ui::ViewController>(), false);
    RunPending();
    EXPECT_EQ(MenuLeft(), 320);
}

// Without a web browser the user learns so; nothing opens in silence.
TEST_F(IntroSceneTest, AWebPageThatNoBrowserCanOpenIsToldToTheUser) {
    opener->SetOpenableSchemes({});
    Tap("btnToggleMenu");
    WaitForMenu();
    for (const char* button : {"btnOpenOstrelund", "btnOpenPromo"}) {
        SCOPED_TRACE(button);
        Tap(button);
        ASSERT_TRUE(WaitForAlert());
        // Pressing returns the alert that was dismissed, so one call both checks the text and
        // clears the way for the second button.
        EXPECT_EQ(PressAlertButton(0),
                  (Alert{{platform::UrlOpener::kNoBrowserTitle, platform::UrlOpener::kNoBrowserMessage},
                         {IntroSceneViewController::kNoBrowserButton}}));
    }
    EXPECT_TRUE(opener->Opened().empty());
}

TEST_F(IntroSceneTest, MySpottingsLeadsToTheSpottingListOnceTheStoryboardHasIt) {
    const bool hasList =
        Storyboard().FindScene(intro_->SceneIdentifier())->FindSegue(IntroSceneViewController::kSpottingListSegue);
    Tap(*intro_->btnMySpottingsOutlet);
    // Waiting makes sense only if the segue exists; without it the screen never changes and the
    // wait would run to its time limit.
    if (hasList) {
        EXPECT_TRUE(WaitUntil([&] { return TopScreen() != intro_; }));
    }
    RunPending();
    EXPECT_EQ(TopScreen() != intro_, hasList) << "without the segue the start screen stays and the app goes on";
}

TEST_F(IntroSceneTest, ABannerDurationOutsideOneToThirtySecondsBecomesFourSeconds) {
    // Both ends of the range are valid: 1000 and 30000 stay, while 999 and 30001 turn into 4000.
    // The corrected value is written back into the record.
    const struct {
        int given, shown;
    } cases[] = {{500, 4000}, {45000, 4000}, {999, 4000}, {1000, 1000}, {30000, 30000}, {30001, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto record = Notify(c.given);
        ShowInitialScene();  // a pending record shows by itself when the screen appears
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
        EXPECT_TRUE(BannerShown());
        EXPECT_FALSE(record->Pending);
        EXPECT_EQ(record->DurationMs, c.shown);
        EXPECT_EQ(intro_->NotificationLabelOutlet->Text(), record->Text);
        EXPECT_NE(intro_->NotificationImageViewTypeOutlet->GetImage(), nullptr) << record->GetTypeImageName();
        // Checks 20 ms on either side of the end. For 4000 the banner is still there at 3980 and
        // gone at 4020.
        Advance(std::chrono::milliseconds(c.shown - 20));
        EXPECT_TRUE(BannerShown());
        Advance(40ms);
        EXPECT_EQ(intro_->ViewNotificationOutlet->Alpha(), 0.0);
    }
}

TEST_F(IntroSceneTest, TheNotificationButtonHidesTheBannerAtOnceAndShowsItAgainWithANewTimer) {
    auto record = Notify(2000);
    record->Pending = false;  // already seen: only the button shows it
    Advance(3s);              // the screen looks once more for a record
    EXPECT_FALSE(BannerShown());
    EXPECT_EQ(intro_->btnNotification->Alpha(), 1.0);
    Hits();

    Tap(*intro_->btnNotification);
    EXPECT_TRUE(BannerShown());
    // Times from the first tap: hidden at 1500, shown again at 2500, still there at 4400, gone at
    // 4600. The new timer ends at 2500 + 2000 = 4500. Had the second tap not cancelled the old
    // timer, it would have fallen due at 2000.
    Advance(1500ms);
    Tap(*intro_->btnNotification);
    EXPECT_FALSE(BannerShown());
    Advance(1000ms);  // the first timer would have fired here
    Tap(*intro_->btnNotification);
    EXPECT_TRUE(BannerShown());
    Advance(1900ms);
    EXPECT_TRUE(BannerShown()) << "the new timer runs its full time";
    Advance(200ms);
    EXPECT_FALSE(BannerShown());
    // Four changes but three hits: both showings and the hiding by button are reported, while the
    // hiding by the timer sends nothing.
    EXPECT_EQ(Hits(), (Strings{"event Notification/Banner shown", "event Notification/Banner hidden",
                               "event Notification/Banner shown"}));
}

TEST_F(IntroSceneTest, TappingTheBannerOpensOnlyOurOwnLinksAndOtherwiseHidesIt) {
    const struct {
        const char* link;
        bool opened;
    } cases[] = {{"https://www.Sivarond.example/songs", true}, {"https://elsewhere.example/", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Ten seconds are long enough that the timer cannot hide the banner during the case, so a
        // hidden banner is the work of the tap.
        auto record = Notify(10000, c.link);
        ShowInitialScene();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
        ASSERT_TRUE(BannerShown());
        Hits();
        TapBanner();
        EXPECT_EQ(BannerShown(), c.opened);
        EXPECT_EQ(opener->Opened(), c.opened ? Strings{c.link} : Strings{});
        // The tap is reported in the same way whether or not the link opens, with the record's
        // text after the prefix.
        EXPECT_EQ(Hits(), Strings{std::string("event Notification/") + core::AnalyticsTracker::kNotificationPrefix +
                                  record->Text});
        // The opener collects what it was asked to open, so the next case needs an empty one. It
        // must be installed as well, or the screen would go on using the old one while the test
        // reads the new.
        opener = std::make_shared<testing_support::FakeUrlOpener>();
        platform::Platform::Instance().Install<platform::UrlOpener>(opener);
    }
}

TEST_F(IntroSceneTest, WithoutARecordTheNotificationButtonStaysTransparentAndTheBannerNeverShows) {
    Advance(10s);
    EXPECT_EQ(intro_->btnNotification->Alpha(), 0.0);
    EXPECT_THROW(Tap(*intro_->btnNotification), std::logic_error);
    EXPECT_FALSE(BannerShown());

    // The screen looks once per appearance: a record that comes later waits for the next one.
    Notify(4000)->Pending = false;
    Advance(10s);
    EXPECT_EQ(intro_->btnNotification->Alpha(), 0.0);
}

TEST_F(IntroSceneTest, TheFirstStartShowsTheWelcomeAndTheIntroductionUntilTheUserAnswers) {
    auto& settings = core::SettingsStore::Instance();
    // Setting no value removes the key, the state in which the screen takes the start for the
    // first one.
    settings.SetValue(IntroSceneViewController::kFirstStartKey, std::nullopt);  // as on a first launch
    const Alert welcome{{IntroSceneViewController::kFirstStartAlertTitle, IntroSceneViewController::kFirstStartAlertMessage},
                        {IntroSceneViewController::kFirstStartAlertButton}};
    // Without its segue in the storyboard the start screen stays where it is.
    const bool hasIntroduction =
        Storyboard().FindScene(intro_->SceneIdentifier())->FindSegue(IntroSceneViewController::kFirstStartSegue);

    for (int launch = 0; launch < 2; ++launch) {  // quitting without answering shows it all again
        SCOPED_TRACE(launch);
        ShowInitialScene();
        ASSERT_TRUE(WaitForAlert());
        EXPECT_EQ(ShownAlert(), welcome);
        // With the segue the introduction covers the start screen under the alert; without it the
        // start screen is still on top. The alert comes in both cases.
        EXPECT_EQ(TopScreenAs<IntroSceneViewController>() == nullptr, hasIntroduction);
        EXPECT_EQ(settings.GetInt(IntroSceneViewController::kFirstStartKey), 0);
    }
    // Only the answer writes -1. Until then the key reads 0, which is why the second launch shows
    // the same alert. The next start reads the -1 and stays quiet.
    PressAlertButton(0);
    EXPECT_EQ(settings.GetInt(IntroSceneViewController::kFirstStartKey), -1);

    ShowInitialScene();
    intro_ = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro_, nullptr);
    EXPECT_EQ(intro_->FirstStartFlag(), -1);
    EXPECT_FALSE(ShownAlert());
}

TEST_F(IntroSceneTest, AnUnreadableFirstStartKeyIsLoggedAndTheScreenGoesOn) {
    core::SettingsStore::Instance().SetValue(IntroSceneViewController::kFirstStartKey, "yes");
    // A waiting record gives the screen something to show, so the banner proves that its
    // appearance ran on in spite of the text where a number belongs.
    Notify(4000);
    ShowInitialScene();
    intro_ = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro_, nullptr);
    EXPECT_FALSE(ShownAlert());
    EXPECT_TRUE(intro_->circleImage->IsRotating());
    EXPECT_TRUE(BannerShown());
}

TEST_F(IntroSceneTest, TheCircleTurnsAgainWhenTheAppBecomesActive) {
    auto& notifications = platform::NotificationCenter::Default();
    // The circle turns from the start, so it is stopped first to make the restart visible.
    // Entering the foreground must leave it still; becoming active is what sets it going.
    intro_->circleImage->StopRotation();
    notifications.Post(platform::NotificationCenter::kApplicationWillEnterForeground);
    EXPECT_FALSE(intro_->circleImage->IsRotating());
    notifications.Post(platform::NotificationCenter::kApplicationDidBecomeActive);
    EXPECT_TRUE(intro_->circleImage->IsRotating());

    ShowInitialScene();  // the first start screen is gone, and its observer with it
    intro_ = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro_, nullptr);
    // This post would reach the destroyed screen if its observer were still registered, so the
    // observer's life must end with the screen's.
    notifications.Post(platform::NotificationCenter::kApplicationDidBecomeActive);
    EXPECT_TRUE(intro_->circleImage->IsRotating());
}

}  // namespace
