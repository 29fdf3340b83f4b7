/*
 * Drives the share screen against a fake sharing service and a fake URL opener, so that posts and
 * opened pages can be read back. The fixture installs both fakes, waits for the start screen and
 * presents the share screen with its bird already set. A tap on a button then leads to a compose
 * sheet or, without an account, to an alert; posting from the sheet hands the text and picture to
 * the sharing fake and then opens the service's page. The last tests look at the snapshot of the
 * card by itself and at the two screens that lead to the share screen.
 */
#include "screens/birds/ShareViewController.h"

#include "core/catalogue/BirdDatabase.h"
#include "platform/Platform.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/MySpottingViewController.h"

#include "support/FakeSocialSharing.h"
#include "support/FakeUrlOpener.h"
#include "support/ScreenFixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

namespace ui = platform::ui;
using platform::SocialService;
using screens::ShareViewController;
using testing_support::FakeSocialSharing;
using Compose = platform::ui::ComposeViewController;

// A catalogue bird whose stored name has blanks around it, so that the stored
// name and its display form differ.
core::BirdPtr PaddedRobin() {
    // Works on a copy, because renaming the bird in the catalogue itself would change it for
    // everything else that looks it up.
    auto bird = std::make_shared<core::Bird>(*core::BirdDatabase::Instance().GetBird("european_robin"));
    bird->SetName("  European Robin ");
    return bird;
}

class ShareTest : public testing_support::ScreenFixture {
protected:
    // The fakes are installed before the base class sets up, so they are already in place when the
    // start screen comes up.
    void SetUp() override {
        platform::Platform::Instance().Install<platform::SocialSharing>(sharing);
        platform::Platform::Instance().Install<platform::UrlOpener>(opener);
        ScreenFixture::SetUp();
        ASSERT_NE(WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);
    }

    // The bird is set before the screen is presented, so it is there when the view is filled. The
    // screen goes over whatever is on top at the time.
    ShareViewController* Open(core::BirdPtr bird) {
        auto screen = std::dynamic_pointer_cast<ShareViewController>(
            Storyboard().InstantiateViewController(ShareViewController::kClassName));
        screen->SetCurrentBird(std::move(bird));
        TopScreen()->PresentViewController(screen, false);
        return WaitForTopScreen<ShareViewController>();
    }

    // Created with the fixture, so both exist before SetUp hands them to the platform. The tests
    // keep the same objects and steer them or read them back from here.
    std::shared_ptr<FakeSocialSharing> sharing = std::make_shared<FakeSocialSharing>();
    std::shared_ptr<testing_support::FakeUrlOpener> opener = std::make_shared<testing_support::FakeUrlOpener>();
};

TEST_F(ShareTest, EachButtonOpensItsServicesSheetWithItsText) {
    sharing->SetAvailable({SocialService::Facebook, SocialService::Twitter});
    auto* share = Open(PaddedRobin());
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->labelBirdName->Text(), "European Robin");
    const std::string opening = ShareViewController::kShareText;
    // With the stored name "  European Robin ", Facebook's text keeps the blanks while Twitter's
    // uses the display form "European Robin". Instagram's text carries no name, and its button
    // opens a Twitter sheet, hence Twitter's service and screen name in that row.
    const struct {
        const char* button;
        SocialService service;
        std::string text;
        const char* screenName;
    } cases[] = {
        {"btnShareFacebook", SocialService::Facebook, opening + "  European Robin ",
         ShareViewController::kFacebookScreenName},
        {"btnShareTwitter", SocialService::Twitter, opening + "European Robin", ShareViewController::kTwitterScreenName},
        {"btnShareInstagram", SocialService::Twitter, ShareViewController::kInstagramText,
         ShareViewController::kTwitterScreenName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Tap(c.button);
        auto* sheet = WaitForTopScreen<Compose>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->Service(), c.service);
        EXPECT_EQ(sheet->Text(), c.text);
        // Fatal, unlike the checks before it: exactly one picture, the card, belongs to the sheet.
        ASSERT_EQ(sheet->Images().size(), 1u);
        // Read while the sheet is still up, when its screen view is expected to be the newest hit.
        EXPECT_EQ(analytics.Hits().back()["screenName"], c.screenName);

        Tap(Compose::kCancelButtonName);
        // The sheet must be gone before the next button is tapped, as all the cases run on one
        // share screen; comparing pointers shows that it is still the same one.
        ASSERT_EQ(WaitForTopScreen<ShareViewController>(), share);
    }
    EXPECT_TRUE(sharing->Posts().empty()) << "cancelled sheets post nothing";
}

TEST_F(ShareTest, AServiceWithoutAnAccountShowsItsAlertInstagramGoesTheTwitterWayAndTextMessagesAreNotOffered) {
    // No service has an account, so the three service buttons must end in an alert instead of a
    // sheet. The text message button has an alert of its own.
    sharing->SetAvailable({});
    auto* share = Open(PaddedRobin());
    ASSERT_NE(share, nullptr);
    const struct {
        const char* button;
        const char* title;
        const char* message;
    } cases[] = {
        {"btnShareFacebook", ShareViewController::kFacebookAlertTitle, ShareViewController::kFacebookAlertMessage},
        {"btnShareTwitter", ShareViewController::kTwitterAlertTitle, ShareViewController::kTwitterAlertMessage},
        {"btnShareInstagram", ShareViewController::kTwitterAlertTitle, ShareViewController::kTwitterAlertMessage},
        {"btnShareSMS", ShareViewController::kSmsAlertTitle, ShareViewController::kSmsAlertMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Tap(c.button);
        ASSERT_TRUE(WaitForAlert());
        // The comparison takes in title, message and the full list of buttons, so an extra button
        // would fail it too.
        EXPECT_EQ(PressAlertButton(0), (Alert{{c.title, c.message}, {ShareViewController::kAlertButton}}));
        // With the alert answered the share screen is on top, so no sheet followed.
        EXPECT_EQ(TopScreen(), share);
    }
}

TEST_F(ShareTest, ThePostHandsTheTextAndTheCardOverOpensTheServicesPageAndClosesTheSheet) {
    sharing->SetAvailable({SocialService::Twitter});
    auto* share = Open(PaddedRobin());
    ASSERT_NE(share, nullptr);
    Tap("btnShareTwitter");
    ASSERT_NE(WaitForTopScreen<Compose>(), nullptr);

    Tap(Compose::kPostButtonName);
    ASSERT_EQ(WaitForTopScreen<ShareViewController>(), share);
    // Waited for separately, because the page may be opened only after the sheet has closed.
    ASSERT_TRUE(WaitUntil([&] { return !opener->Opened().empty(); }));

    const auto posts = sharing->Posts();
    ASSERT_EQ(posts.size(), 1u);
    const std::string text = std::string(ShareViewController::kShareText) + "European Robin";
    EXPECT_EQ(posts[0].text, text);
    const auto bounds = share->ViewShareOutlet->Bounds();
    // The picture is measured in pixels, the view in its own units: a view 100.25 wide at scale 2
    // gives 200.5, which lround takes to 201.
    EXPECT_EQ(posts[0].pictureWidth, std::lround(bounds.Width * ShareViewController::MainScreenScale()));
    // The fake's page address is followed by the text just as it was posted, and the page is
    // opened exactly once.
    EXPECT_EQ(opener->Opened(), (std::vector<std::string>{FakeSocialSharing::kPageAddress + text}));
}

// Posting ends on the service's page in a browser. A post whose picture
// cannot be kept is not handed over and opens nothing; without a browser the
// post is handed over but cannot be finished. Either way the sheet goes and
// the user is told, instead of nothing happening or it passing for done.
TEST_F(ShareTest, APostThatCannotEndOnTheServicesPageIsToldToTheUser) {
    sharing->SetAvailable({SocialService::Facebook, SocialService::Twitter});
    auto* share = Open(PaddedRobin());
    ASSERT_NE(share, nullptr);
    // The order of the rows matters, since both work on the same fakes: the second first puts
    // right what the first arranged. handedOver is the number of posts that reach the service in
    // that case.
    const struct {
        const char* button;
        std::function<void()> arrange;
        const char* title;
        const char* message;
        std::size_t handedOver;
    } cases[] = {
        {"btnShareTwitter", [&] { sharing->SetPictureCannotBeKept(true); }, ShareViewController::kPostFailedTitle,
         ShareViewController::kPostFailedMessage, 0},
        {"btnShareFacebook",
         [&] {
             // Lets pictures be kept again, so that the missing browser is the one thing that goes
             // wrong in this case.
             sharing->SetPictureCannotBeKept(false);
             opener->SetOpenableSchemes({});
         },
         platform::UrlOpener::kNoBrowserTitle, platform::UrlOpener::kNoBrowserMessage, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        c.arrange();
        // The fake keeps its posts from case to case, so the count is taken before the tap and
        // only the difference is checked.
        const std::size_t posts = sharing->Posts().size();
        Tap(c.button);
        ASSERT_NE(WaitForTopScreen<Compose>(), nullptr);

        Tap(Compose::kPostButtonName);
        // The failure has to show as an alert after Post; the check further down makes sure that
        // the sheet has gone as well.
        ASSERT_TRUE(WaitForAlert());
        EXPECT_EQ(PressAlertButton(0),
                  (testing_support::ScreenHarness::Alert{{c.title, c.message}, {ShareViewController::kAlertButton}}));
        EXPECT_EQ(WaitForTopScreen<ShareViewController>(), share);
        EXPECT_EQ(sharing->Posts().size() - posts, c.handedOver);
        EXPECT_TRUE(opener->Opened().empty());
    }
}

// The sheet's completion may come on any thread; the sheet goes on the main thread.
TEST_F(ShareTest, ACompletionFromAnotherThreadDismissesTheSheetOnTheMainThread) {
    sharing->SetAvailable({SocialService::Facebook});
    auto* share = Open(PaddedRobin());
    ASSERT_NE(share, nullptr);
    Tap("btnShareFacebook");
    auto* sheet = WaitForTopScreen<Compose>();
    ASSERT_NE(sheet, nullptr);

    // Joined at once, so Complete has returned before the next line runs. The main thread has
    // handled no events in between, which is why the sheet must still be on top; the wait after
    // that lets them run.
    std::thread([sheet] { sheet->Complete(Compose::Result::Done); }).join();
    EXPECT_EQ(TopScreen(), sheet) << "nothing changes until the main thread runs";
    EXPECT_EQ(WaitForTopScreen<ShareViewController>(), share);
}

TEST_F(ShareTest, TheSnapshotHasTheScreensScaleAndKeepsTheTransparencyOfAViewThatIsNotOpaque) {
    auto* share = Open(PaddedRobin());
    ASSERT_NE(share, nullptr);
    const double scale = ShareViewController::MainScreenScale();
    const auto bounds = share->ViewShareOutlet->Bounds();

    auto card = ShareViewController::TakeSnapshot(*share->ViewShareOutlet);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Width(), std::lround(bounds.Width * scale));
    EXPECT_EQ(card->Height(), std::lround(bounds.Height * scale));
    EXPECT_EQ(card->PixelAt(0, 0).alpha, 0) << "the card's rounded corner";
    // Half way across and in the fourth pixel row from the bottom, clear of the corners.
    EXPECT_EQ(card->PixelAt(card->Width() / 2, card->Height() - 4).alpha, 255) << "the card itself";

    // Alpha 255 makes the background opaque and fills the area outside the rounded corners, so the
    // same corner pixel that had alpha 0 must now have 255.
    share->ViewShareOutlet->SetBackgroundColor({20, 60, 40, 255});
    auto opaque = ShareViewController::TakeSnapshot(*share->ViewShareOutlet);
    EXPECT_EQ(opaque->PixelAt(0, 0).alpha, 255);
}

TEST_F(ShareTest, TheBirdPageAndTheSpottingScreenHandTheirBirdOverThroughTheShareSegue) {
    // The later comparison with CurrentBird is between pointers, so the share screen must receive
    // this very bird and not an equal copy.
    auto robin = core::BirdDatabase::Instance().GetBird("european_robin");
    auto page = std::dynamic_pointer_cast<screens::ArchiveSingleBirdViewController>(
        Storyboard().InstantiateViewController(screens::ArchiveSingleBirdViewController::kClassName));
    page->SetBird(robin);
    TopScreen()->PresentViewController(page, false);
    ASSERT_NE(WaitForTopScreen<screens::ArchiveSingleBirdViewController>(), nullptr);
    Tap(screens::ArchiveSingleBirdViewController::kShareButtonName);
    auto* share = WaitForTopScreen<ShareViewController>();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->CurrentBird(), robin);
    Tap("btnBack");
    ASSERT_NE(WaitForTopScreen<screens::ArchiveSingleBirdViewController>(), nullptr);
    // Takes the bird page away so that the second half starts from the start screen, as the first
    // did.
    page->DismissViewController(false);
    ASSERT_NE(WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);

    auto spottingScreen = std::dynamic_pointer_cast<screens::MySpottingViewController>(
        Storyboard().InstantiateViewController(screens::MySpottingViewController::kClassName));
    // The spotting names its bird only by the id "great_tit". The screen has to turn that into the
    // catalogue's bird, which the checks below compare by pointer and by the name shown.
    spottingScreen->SetCurrentSpotting(
        std::make_shared<core::Spotting>(std::string(), std::string(), std::string("great_tit"), std::nullopt));
    TopScreen()->PresentViewController(spottingScreen, false);
    ASSERT_NE(WaitForTopScreen<screens::MySpottingViewController>(), nullptr);
    Tap(*spottingScreen->btnShareOutlet);
    share = WaitForTopScreen<ShareViewController>();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->CurrentBird(), core::BirdDatabase::Instance().GetBird("great_tit"));
    EXPECT_EQ(share->labelBirdName->Text(), "Great Tit");
}

}  // namespace
