/*
 * Opens the page of a single bird over the start screen and checks what it shows, plays and
 * reports. Open() makes the page from the storyboard, hands it a bird and presents it, while fake
 * player devices stand in for the sound output and the fixture's analytics records the hits.
 * Sent() turns the hits since that opening into readable lines, so a test can compare the whole
 * sequence, order and repeats included. The fake devices are installed before any page is made.
 */
#include "screens/birds/ArchiveSingleBirdViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdDatabase.h"
#include "platform/Files.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/recording/IntroSceneViewController.h"
#include "support/FakePlayerDevices.h"
#include "support/ScreenFixture.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using core::AnalyticsTracker;
using screens::ArchiveSingleBirdViewController;
using screens::IntroSceneViewController;
using testing_support::FakePlayerDevices;

// The name carries spaces and a line break around it on purpose: labels and events are expected to
// say "Song Thrush". For the sounds, std::nullopt (no list) and an empty list are different
// inputs, and the tests try both.
std::shared_ptr<core::Bird> MakeBird(std::optional<std::vector<core::BirdFileItem>> sounds,
                                     std::optional<std::string> description = "Sings from the hedge tops.") {
    auto bird = std::make_shared<core::Bird>("song_thrush", "  Song Thrush\n", std::nullopt, std::move(description));
    bird->SetSounds(std::move(sounds));
    bird->SetImages(std::vector<core::BirdTextItem>{{"birds/song_thrush.png", std::nullopt, std::nullopt}});
    return bird;
}

// The bird page presented over the start screen, as the screens that show a bird open it.
class BirdPageTest : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        // The base has to set up first, since the lines below use the platform services and the
        // start screen it provides.
        ScreenFixture::SetUp();
        audio_ = FakePlayerDevices::Install();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
    }

    // The bird is handed over before the page is presented, because appearing is what fills the
    // views and sends the bird event. Returns null if the storyboard yields another type. That
    // check is an EXPECT with an explicit return, as ASSERT cannot be used in a function that
    // returns a value.
    ArchiveSingleBirdViewController* Open(core::BirdPtr bird) {
        auto page = std::dynamic_pointer_cast<ArchiveSingleBirdViewController>(
            Storyboard().InstantiateViewController(ArchiveSingleBirdViewController::kStoryboardIdentifier));
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        page->SetBird(std::move(bird));
        // Counted just before presenting, so that Sent() begins with this page's own screen view
        // and leaves out the hits of the start screen and of earlier pages.
        sentBefore_ = analytics.Hits().size();
        intro_->PresentViewController(page, true);
        return WaitForTopScreen<ArchiveSingleBirdViewController>();
    }

    // The hits sent since the last page was opened, each as one readable line.
    std::vector<std::string> Sent() {
        std::vector<std::string> lines;
        // Kept in a local so that both iterators below come from the same list.
        const auto hits = analytics.Hits();
        for (const auto& hit : std::vector<nlohmann::json>(hits.begin() + static_cast<long>(sentBefore_), hits.end()))
            lines.push_back(hit["type"] == "event" ? "event " + hit["category"].get<std::string>() + " | " +
                                                         hit["action"].get<std::string>() + " | " +
                                                         hit["label"].get<std::string>() + " | " +
                                                         std::to_string(hit["value"].get<int>())
                                                   : "screen " + hit["screenName"].get<std::string>());
        return lines;
    }

    static std::string Resource(const std::string& relative) { return platform::Files::Resource(relative).string(); }

    std::shared_ptr<FakePlayerDevices> audio_;
    IntroSceneViewController* intro_ = nullptr;
    // How many hits to skip in Sent(); each Open() moves it forward.
    std::size_t sentBefore_ = 0;
};

// The expected lines, spelled exactly as Sent() builds them: "screen" and a name, or "event" and
// category, action, label and value separated by bars.
const std::string kScreenView = std::string("screen ") + ArchiveSingleBirdViewController::kScreenName;
const std::string kBirdEvent =
    std::string("event ") + AnalyticsTracker::kBirdCategory + " | " + AnalyticsTracker::kBirdAction + " | Song Thrush | 1";
// The sound event goes out under the page's own category but with the tracker's common action.
const std::string kSoundEvent = std::string("event ") + ArchiveSingleBirdViewController::kSoundCategory + " | " +
                                AnalyticsTracker::kCommonAction + " | Song Thrush | 1";

TEST_F(BirdPageTest, ShowsTheBirdsNamesPictureAndReadOnlyDescription) {
    const auto& robin = *core::BirdDatabase::Instance().GetBird("european_robin");
    auto* page = Open(core::BirdDatabase::Instance().GetBird("european_robin"));
    ASSERT_NE(page, nullptr);

    EXPECT_EQ(page->labelHeader->Text(), "European Robin");
    EXPECT_EQ(page->labelSingleBirdName->Text(), "European Robin");
    EXPECT_EQ(page->textSingleBirdDesc->Text(), *robin.Description());
    EXPECT_FALSE(page->textSingleBirdDesc->Editable());
    // The picture at its own size, not a thumbnail.
    const auto picture = page->imgSingleBird->GetImage();
    ASSERT_NE(picture, nullptr);
    // The expected size is read from the picture file itself, so the check still holds if the
    // picture is replaced.
    const auto file = platform::graphics::Image::FromFile(Resource(*robin.Images()->front().FileName));
    EXPECT_EQ(picture->Width(), file->Width());
    EXPECT_EQ(picture->Height(), file->Height());
    EXPECT_TRUE(page->btnSingleBirdPlaySound->Enabled());
    // The storyboard leads from the share button to the share screen.
    auto* share = page->View()->findChild<QAbstractButton*>(ArchiveSingleBirdViewController::kShareButtonName);
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isVisible());
}

TEST_F(BirdPageTest, EmptyDescriptionOrNoPictureLeavesThatViewEmptyAndFillsTheRest) {
    // Two kinds of absence at once: a description that is there but empty, and no list of images
    // at all. Neither may keep the name labels from being filled.
    auto bird = MakeBird(std::nullopt, "");
    bird->SetImages(std::nullopt);
    auto* page = Open(bird);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->textSingleBirdDesc->Text(), "");
    EXPECT_EQ(page->imgSingleBird->GetImage(), nullptr);
    EXPECT_EQ(page->labelHeader->Text(), "Song Thrush");
    EXPECT_EQ(page->labelSingleBirdName->Text(), "Song Thrush");
}

TEST_F(BirdPageTest, PlaysTheFirstOfTwoSoundsWithTheButtonDisabledUntilItEnds) {
    auto* page = Open(MakeBird(std::vector<core::BirdFileItem>{{"birds/song_thrush.ogg", "Song"},
                                                               {"birds/european_robin.ogg", "Call"}}));
    ASSERT_NE(page, nullptr);
    Tap(*page->btnSingleBirdPlaySound);

    ASSERT_EQ(audio_->Players().size(), 1u);
    const auto player = audio_->Players()[0];
    EXPECT_EQ(player->Path(), Resource("birds/song_thrush.ogg"));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(page->btnSingleBirdPlaySound->Enabled());

    // A second tap while it plays (as code could send it) only sends its event.
    page->btnSingleBirdPlaySoundAction(nullptr);
    // One player that was started once: the second press neither made a new player nor restarted
    // the running one.
    EXPECT_EQ(audio_->Players().size(), 1u);
    EXPECT_EQ(player->Plays(), 1);

    // Finish() ends the song on the fake device, and RunPending lets the page handle that before
    // its button is looked at.
    player->Finish();
    RunPending();
    EXPECT_TRUE(page->btnSingleBirdPlaySound->Enabled());
    EXPECT_FALSE(player->IsPlaying());
    // Two sound events, one for the tap and one for the direct call: the event counts presses, not
    // songs started.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kScreenView, kBirdEvent, kSoundEvent, kSoundEvent}));
}

TEST_F(BirdPageTest, ABirdWithoutAUsableSoundSendsTheEventAndPlaysNothing) {
    // The ways a bird can lack a sound, from no list down to a named file that yields no playable
    // sound. Each must end the same: no player, an enabled button and one sound event.
    const struct {
        const char* name;
        std::optional<std::vector<core::BirdFileItem>> sounds;
    } cases[] = {
        {"no list", std::nullopt},
        {"empty list", std::vector<core::BirdFileItem>{}},
        {"empty file name", std::vector<core::BirdFileItem>{{"", "Song"}}},
        {"no file name", std::vector<core::BirdFileItem>{{std::nullopt, "Song"}}},
        {"not a sound file", std::vector<core::BirdFileItem>{{"birds/missing_bird.ogg", "Song"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = Open(MakeBird(c.sounds));
        ASSERT_NE(page, nullptr);
        // Taken after the page has opened, so its screen view and bird event are already counted
        // and only the tap can add to them.
        const auto before = Sent().size();
        Tap(*page->btnSingleBirdPlaySound);
        EXPECT_TRUE(audio_->Players().empty());
        EXPECT_TRUE(page->btnSingleBirdPlaySound->Enabled());
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back(), kSoundEvent);
        // Back to the start screen, because the next round presents its page from there.
        Tap(*page->btnSingleBirdBack);
        ASSERT_NE(WaitForTopScreen<IntroSceneViewController>(), nullptr);
    }
}

TEST_F(BirdPageTest, BackStopsTheSoundAndClosesThePage) {
    auto* page = Open(MakeBird(std::vector<core::BirdFileItem>{{"birds/song_thrush.ogg", "Song"}}));
    ASSERT_NE(page, nullptr);
    Tap(*page->btnSingleBirdPlaySound);
    ASSERT_NE(audio_->Playing(), nullptr);

    Tap(*page->btnSingleBirdBack);
    // Checked before waiting for the page to close, so it is the press on the back button that has
    // to stop the sound.
    EXPECT_EQ(audio_->Playing(), nullptr);
    EXPECT_EQ(WaitForTopScreen<IntroSceneViewController>(), intro_);
    // The start screen has let go of the page, which leaves it free to present another.
    EXPECT_EQ(intro_->PresentedViewController(), nullptr);
}

TEST_F(BirdPageTest, EveryAppearanceSendsOneScreenViewAndOneBirdEvent) {
    auto* page = Open(MakeBird(std::nullopt));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::string>{kScreenView, kBirdEvent}));

    // A screen shown over the page and closed again, as the share screen is.
    auto cover = Storyboard().InstantiateViewController(ArchiveSingleBirdViewController::kStoryboardIdentifier);
    page->PresentViewController(cover, false);
    // The cover is the same type as the page below it, so the type alone cannot tell which one is
    // on top; the pointers can.
    ASSERT_EQ(WaitForTopScreen<ArchiveSingleBirdViewController>(), cover.get());
    page->DismissViewController(false);
    ASSERT_EQ(WaitForTopScreen<ArchiveSingleBirdViewController>(), page);

    // The cover is a page without a bird: its own screen view and an event with an empty label.
    const std::string emptyBirdEvent =
        std::string("event ") + AnalyticsTracker::kBirdCategory + " | " + AnalyticsTracker::kBirdAction + " |  | 1";
    // Three appearances with two hits each: the page, the cover, and the page again once it is
    // uncovered. The cover did not go through Open(), so the count still starts at the first page.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kScreenView, kBirdEvent, kScreenView, emptyBirdEvent, kScreenView,
                                                kBirdEvent}));
}

}  // namespace
