/*
 * Drives the bird catalogue screen as a user would: filtering by colour, scrolling, playing songs,
 * opening a bird's page and going back. SetUp installs a catalogue and fake player devices before
 * it opens the screen from the start screen, and the tests then act through taps and read the
 * result from the table's rows, the players and the analytics hits. Most tests use five made-up
 * entries, while those that need a list long enough to scroll use the shipped catalogue. Rows are
 * reused when the filter changes, so the helpers look a cell up afresh each time instead of
 * keeping it.
 */
#include "screens/birds/BirdsViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/AudioSession.h"
#include "platform/ui/views/ViewAnimation.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/birds/BirdsTableViewCell.h"
#include "screens/birds/BirdsTableViewSource.h"
#include "screens/recording/IntroSceneViewController.h"
#include "support/FakePlayerDevices.h"
#include "support/ScreenFixture.h"
#include "support/TestCatalogue.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using screens::ArchiveSingleBirdViewController;
using screens::BirdsTableViewCell;
using screens::BirdsTableViewSource;
using screens::BirdsViewController;
using screens::IntroSceneViewController;
using testing_support::FakePlayerDevices;

// The file serves as the bird's key and names its sound and picture: "blue_tit" gives
// birds/blue_tit.ogg and birds/blue_tit.png. Without a sound the list is left unset rather than
// empty.
core::BirdPtr MakeBird(const std::string& file, const std::string& name, std::vector<std::string> colours,
                       bool withSound = true) {
    auto bird = std::make_shared<core::Bird>(file, name, std::nullopt, "About the " + name + ".");
    bird->SetColours(std::move(colours));
    if (withSound) bird->SetSounds(std::vector<core::BirdFileItem>{{"birds/" + file + ".ogg", "Song"}});
    bird->SetImages(std::vector<core::BirdTextItem>{{"birds/" + file + ".png", name, std::nullopt}});
    return bird;
}

// Colour 1 is black and colour 2 white; the robin has no sound.
core::BirdList SmallCatalogue() {
    // The magpie has both colours, so it shows that a bird matching twice is listed once and stays
    // while either colour is selected. The robin matches neither and has spaces around its name,
    // which the list is expected to trim. Five rows are few enough to be on screen together, and
    // tests that use Row(4) directly rely on that.
    return {MakeBird("common_blackbird", "Blackbird", {"black"}),
            MakeBird("black_headed_gull", "Gull", {"white", "grey"}),
            MakeBird("eurasian_magpie", "Magpie", {"black", "white"}),
            MakeBird("european_robin", " Robin ", {"red", "brown"}, false),
            MakeBird("blue_tit", "Blue Tit", {"yellow", "white"})};
}

// The catalogue screen opened from the start screen, over a small catalogue.
class CatalogueTest : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        audio_ = FakePlayerDevices::Install();
        // The catalogue and the fake devices have to be in place before the screen opens, since it
        // lists the birds from the start.
        InstallCatalogue();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
        // As a recording leaves it: the screen sets it for playing.
        platform::Platform::Instance().Get<platform::audio::AudioSession>()->SetCategory(
            platform::audio::AudioSession::Category::PlayAndRecord);
        intro_->PerformSegue("ShowCatalogue", nullptr);
        screen_ = WaitForTopScreen<BirdsViewController>();
        ASSERT_NE(screen_, nullptr);
    }

    // Lets a derived fixture choose the catalogue. It is called from SetUp and not from a
    // constructor, so the override takes effect.
    virtual const core::BirdCollection& InstallCatalogue() {
        return testing_support::TestCatalogue::Install(SmallCatalogue());
    }

    // The names the list shows, in order.
    std::vector<std::string> Listed() {
        // A tap may leave the table's update waiting; reading the rows before it has run would
        // give the old list.
        RunPending();
        std::vector<std::string> names;
        auto source = std::dynamic_pointer_cast<BirdsTableViewSource>(screen_->AllBirdsTableView->Source());
        // The table's row count and its source's birds must agree, so a table that was not
        // reloaded after filtering fails here.
        EXPECT_EQ(screen_->AllBirdsTableView->NumberOfRows(0), static_cast<int>(source->Birds().size()));
        for (int row = 0; row < screen_->AllBirdsTableView->NumberOfRows(0); ++row) {
            auto* cell = Row(row);
            // A row scrolled out of view has no cell. It gets a placeholder, so the names keep
            // their positions and a comparison fails readably.
            names.push_back(cell ? cell->LabelBirdName->Text() : "(off screen)");
        }
        return names;
    }

    // Null for a row that is not on screen. The cell may show another bird after the next change
    // of filter, so call this again instead of keeping the pointer.
    BirdsTableViewCell* Row(int row) {
        return dynamic_cast<BirdsTableViewCell*>(screen_->AllBirdsTableView->CellForRow({0, row}));
    }

    // Colours are numbered from 1 to 6 as the outlets are, so colour 6 is buttons[5]. The number
    // is not checked, and anything outside that range would read past the array.
    ui::Button& Colour(int number) {
        ui::Button* buttons[] = {screen_->buttonColor1Outlet.get(), screen_->buttonColor2Outlet.get(),
                                 screen_->buttonColor3Outlet.get(), screen_->buttonColor4Outlet.get(),
                                 screen_->buttonColor5Outlet.get(), screen_->buttonColor6Outlet.get()};
        return *buttons[number - 1];
    }

    // Opens a closed panel and closes an open one. Returning during the slide would let the next
    // tap aim at a button that is still moving.
    void ToggleFilter() {
        Tap("btnViewFilter");
        // The panel is where the user can reach it once it has slid there.
        WaitUntil([&] { return !ui::ViewAnimation::IsAnimating(screen_->ViewFilter->Widget(), "frame"); });
    }

    // Clicks the row's name, as the user selects a row.
    void Click(int row) { Tap(testing_support::WindowMouse::OnCanvas(Row(row)->LabelBirdName->Widget(), {10, 10})); }

    static std::string Resource(const std::string& relative) { return platform::Files::Resource(relative).string(); }

    std::shared_ptr<FakePlayerDevices> audio_;
    IntroSceneViewController* intro_ = nullptr;
    // Does not own the screen: a test that looks at it after closing it has to hold it with
    // shared_from_this() first.
    BirdsViewController* screen_ = nullptr;
};

// Catalogue order, with the robin's name trimmed.
const std::vector<std::string> kEveryBird = {"Blackbird", "Gull", "Magpie", "Robin", "Blue Tit"};

TEST_F(CatalogueTest, ListsEveryBirdWithItsThumbnailAndSendsItsScreenView) {
    EXPECT_EQ(Listed(), kEveryBird);
    EXPECT_NE(Row(0)->ImageBird->GetImage(), nullptr);
    EXPECT_TRUE(screen_->FilterClosed());
    EXPECT_FALSE(screen_->ViewFilter->UserInteractionEnabled());
    // SetUp left the session at PlayAndRecord, so this value can only come from the screen
    // opening.
    EXPECT_EQ(platform::Platform::Instance().Get<platform::audio::AudioSession>()->GetCategory(),
              platform::audio::AudioSession::Category::MediaPlayback);
    const auto hits = analytics.Hits();
    ASSERT_FALSE(hits.empty());
    // The last hit is the one to look at, as earlier screens may have sent their own before it.
    EXPECT_EQ(hits.back()["type"], "screenview");
    EXPECT_EQ(hits.back()["screenName"], BirdsViewController::kScreenName);
}

TEST_F(CatalogueTest, ColourButtonsNarrowTheListToBirdsOfAnySelectedColour) {
    ToggleFilter();
    EXPECT_EQ(Listed(), kEveryBird) << "opening the panel filters nothing yet";

    // Each step is one tap on top of the ones before. Black alone gives the blackbird and the
    // magpie; adding white brings in the gull and the blue tit, in catalogue order and not in
    // order of selection. Dropping black keeps the magpie, which is also white. With no colour
    // left the filter is off and even the robin, which matched neither, is back.
    const struct {
        int colour;
        bool selected;
        std::vector<std::string> listed;
        std::vector<std::string> colours;
    } steps[] = {
        {1, true, {"Blackbird", "Magpie"}, {"black"}},
        {2, true, {"Blackbird", "Gull", "Magpie", "Blue Tit"}, {"black", "white"}},
        {1, false, {"Gull", "Magpie", "Blue Tit"}, {"white"}},
        {2, false, kEveryBird, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("colour " + std::to_string(step.colour));
        Tap(Colour(step.colour));
        EXPECT_EQ(Colour(step.colour).Selected(), step.selected);
        EXPECT_EQ(screen_->SelectedColours(), step.colours);
        EXPECT_EQ(Listed(), step.listed);
    }
}

// The shipped catalogue: a list long enough to scroll.
class ShippedCatalogueTest : public CatalogueTest {
protected:
    const core::BirdCollection& InstallCatalogue() override { return testing_support::TestCatalogue::InstallShipped(); }
};

TEST_F(ShippedCatalogueTest, ThePanelSlidesInAndOutAndClosingClearsTheFilter) {
    auto& list = *screen_->TableViewBirdList;
    auto& panel = *screen_->ViewFilter;
    // Both frames are taken while the panel is closed; they are what closing it has to restore.
    const auto listFrame = list.Frame();
    const auto panelFrame = panel.Frame();
    // Two outlets for one widget, so the frame and the scroll bar read through one hold for the
    // other.
    EXPECT_EQ(list.Widget(), screen_->AllBirdsTableView->Widget());
    EXPECT_THROW(Tap(Colour(1)), std::logic_error) << "the closed panel takes no touches";

    auto* scroll = static_cast<QAbstractScrollArea*>(list.Widget())->verticalScrollBar();
    // Scrolls to the very end first, so that being at the top afterwards is the toggle's doing.
    // The ASSERT leaves only this lambda and not the test, though its failure is still recorded.
    const auto scrolledThenToggled = [&] {
        scroll->setValue(scroll->maximum());
        ASSERT_GT(scroll->value(), 0);
        ToggleFilter();
        EXPECT_EQ(scroll->value(), 0) << "the list goes back to its top";
        EXPECT_EQ(list.Bounds().X, 0);
        EXPECT_EQ(list.Bounds().Y, 0);
    };
    scrolledThenToggled();
    EXPECT_FALSE(screen_->FilterClosed());
    EXPECT_TRUE(panel.UserInteractionEnabled());
    // On whole points: the half point rounds.
    EXPECT_NEAR(list.Center().Y, listFrame.Center().Y + 22, 0.5);
    EXPECT_EQ(list.Frame().Height, listFrame.Height - 45);
    // A centre 22 lower and a height 45 smaller put the top at 22 + 22.5 = 44.5 lower. On whole
    // points that becomes 45, the one value that keeps the bottom edge: 45 down plus a height 45
    // less comes to 0.
    EXPECT_NEAR(list.Frame().Y, listFrame.Y + 44.5, 0.5);
    EXPECT_EQ(list.Frame().Y + list.Frame().Height, listFrame.Y + listFrame.Height) << "the bottom edge stays";
    EXPECT_EQ(list.Center().X, listFrame.Center().X);
    // The panel only moves and keeps its size, while the list gives up height to make room for it.
    EXPECT_EQ(panel.Frame().Y, panelFrame.Y + 50);
    EXPECT_EQ(panel.Frame().Height, panelFrame.Height);

    const int everyBird = screen_->AllBirdsTableView->NumberOfRows(0);
    // Two colours are picked so that closing has both selected buttons to clear and a shortened
    // list to restore.
    Tap(Colour(1));
    Tap(Colour(6));
    EXPECT_LT(screen_->AllBirdsTableView->NumberOfRows(0), everyBird);

    // The narrowed list must still be long enough to scroll, or the lambda's own check fails.
    scrolledThenToggled();
    EXPECT_TRUE(screen_->FilterClosed());
    EXPECT_FALSE(panel.UserInteractionEnabled());
    EXPECT_EQ(list.Frame(), listFrame);
    EXPECT_EQ(panel.Frame(), panelFrame);
    EXPECT_TRUE(screen_->SelectedColours().empty());
    for (int colour = 1; colour <= 6; ++colour) EXPECT_FALSE(Colour(colour).Selected()) << colour;
    // The full list comes back with the table's waiting update, so the rows are counted only after
    // it has run.
    RunPending();
    EXPECT_EQ(screen_->AllBirdsTableView->NumberOfRows(0), everyBird);
    // Back exactly where they were, also after more rounds.
    for (int toggle = 0; toggle < 4; ++toggle) ToggleFilter();
    // Four toggles are two full rounds, so the panel ends up closed again. A half point lost to
    // rounding in each round would add up and show here.
    EXPECT_EQ(list.Frame(), listFrame);
    EXPECT_EQ(panel.Frame(), panelFrame);
}

// A colour picked (or dropped) gives another list, which starts at its top,
// wherever the user had scrolled the list before.
TEST_F(ShippedCatalogueTest, EachNewColourFilterShowsItsListFromTheTop) {
    ToggleFilter();
    auto& list = *screen_->AllBirdsTableView;
    auto* scroll = static_cast<QAbstractScrollArea*>(list.Widget())->verticalScrollBar();
    // Taken with the panel already open, when the list has reached its shorter frame.
    const QPointF inList = testing_support::WindowMouse::Centre(list.Widget());
    // Selects 1, adds 6, then drops 1, so the filter is in turn {1}, {1, 6} and {6}. Each list is
    // scrolled down before the next tap replaces it.
    for (int colour : {1, 6, 1}) {
        SCOPED_TRACE(colour);
        Mouse().Wheel(inList, 12);
        RunPending();
        ASSERT_GT(scroll->value(), 0) << "scrolled down by the wheel";
        Tap(Colour(colour));
        RunPending();
        EXPECT_EQ(scroll->value(), 0);
        EXPECT_EQ(list.Bounds().Y, 0);
        ASSERT_GT(list.NumberOfRows(0), 0);
        // A row has a cell only while it is on screen, so a first cell means the list really was
        // laid out from its top.
        EXPECT_NE(Row(0), nullptr) << "the first bird shows";
    }
}

TEST_F(CatalogueTest, SelectingARowOfAFilteredListOpensThatBirdsPage) {
    ToggleFilter();
    Tap(Colour(2));
    ASSERT_EQ(Listed(), (std::vector<std::string>{"Gull", "Magpie", "Blue Tit"}));
    // Row 1 of the filtered list is the magpie, but in the whole catalogue it is the gull. A row
    // looked up in the unfiltered list would open the wrong page.
    Click(1);
    auto* page = WaitForTopScreen<ArchiveSingleBirdViewController>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ShownBird(), nullptr);
    EXPECT_EQ(page->ShownBird()->Key(), "eurasian_magpie");
    EXPECT_EQ(page->labelSingleBirdName->Text(), "Magpie");

    // Back on the list: the filter is kept and the row no longer selected.
    Tap(*page->btnSingleBirdBack);
    ASSERT_EQ(WaitForTopScreen<BirdsViewController>(), screen_);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Gull", "Magpie", "Blue Tit"}));
    EXPECT_EQ(screen_->AllBirdsTableView->IndexPathForSelectedRow(), std::nullopt);
}

TEST_F(CatalogueTest, OneSoundPlaysAtATimeAndItsButtonIsDisabledUntilItEnds) {
    Tap(*Row(0)->playBirdSoundButton);
    ASSERT_EQ(audio_->Players().size(), 1u);
    // Players are listed in the order they were made, so index 0 belongs to the first tap.
    const auto first = audio_->Players()[0];
    EXPECT_EQ(first->Path(), Resource("birds/common_blackbird.ogg"));
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_FALSE(Row(0)->playBirdSoundButton->Enabled());

    // Tapped while the blackbird still sings: the first song has to stop and its button come back
    // before the second can be the only one playing.
    Tap(*Row(2)->playBirdSoundButton);
    ASSERT_EQ(audio_->Players().size(), 2u);
    const auto second = audio_->Players()[1];
    EXPECT_EQ(second->Path(), Resource("birds/eurasian_magpie.ogg"));
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(Row(0)->playBirdSoundButton->Enabled());
    EXPECT_FALSE(Row(2)->playBirdSoundButton->Enabled());
    EXPECT_EQ(audio_->Playing(), second);

    second->Finish();
    RunPending();
    EXPECT_TRUE(Row(2)->playBirdSoundButton->Enabled());
    EXPECT_EQ(audio_->Playing(), nullptr);

    const auto hits = analytics.Hits();
    ASSERT_GE(hits.size(), 2u);
    for (const auto* expected : {"Blackbird", "Magpie"}) {
        // The two taps sent the last two hits: Blackbird is second from the end and Magpie is
        // last. The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not text.
        const auto& hit = hits[hits.size() - (expected == std::string("Blackbird") ? 2 : 1)];
        EXPECT_EQ(hit["category"], core::AnalyticsTracker::kSoundCategory);
        EXPECT_EQ(hit["action"], core::AnalyticsTracker::kCommonAction);
        EXPECT_EQ(hit["label"], expected);
        EXPECT_EQ(hit["value"], 1);
    }
}

TEST_F(CatalogueTest, AReusedRowForABirdWithoutSoundPlaysNothing) {
    std::map<BirdsTableViewCell*, std::string> shownBefore;
    // Remembers which bird each cell showed, keyed by the cell itself, so that reuse can be proved
    // after filtering.
    for (int row = 0; row < 5; ++row) shownBefore[Row(row)] = Row(row)->LabelBirdName->Text();
    ToggleFilter();
    Tap(Colour(6));
    ASSERT_EQ(Listed(), std::vector<std::string>{"Robin"});
    // Unless the robin's row is one of the five earlier cells, nothing was reused and the taps
    // below would prove nothing.
    ASSERT_TRUE(shownBefore.contains(Row(0)));
    ASSERT_NE(shownBefore[Row(0)], "Robin") << "the robin's row is one that showed a bird with a sound";

    // Counted after the filtering, right before the tap, so only the sound event can make the
    // difference.
    const auto before = analytics.Hits().size();
    Tap(*Row(0)->playBirdSoundButton);
    EXPECT_TRUE(audio_->Players().empty());
    EXPECT_TRUE(Row(0)->playBirdSoundButton->Enabled());
    EXPECT_EQ(analytics.Hits().size(), before + 1) << "the event is still sent";
}

// Rows are reused as the filter changes: a row's button is disabled only
// while its own bird's song plays, whichever row showed that bird before.
TEST_F(CatalogueTest, AFilteredListDisablesOnlyThePlayingBirdsButton) {
    // Row 4 of the full list is the blue tit, whose song goes on playing through all the steps
    // below.
    Tap(*Row(4)->playBirdSoundButton);
    const auto song = audio_->Playing();
    ASSERT_NE(song, nullptr);
    ToggleFilter();

    // The playing blue tit is filtered out at first, so no button is disabled. It then returns as
    // row 3 and, once black is dropped, moves up to row 2, and the disabled button has to move
    // with it.
    const struct {
        int colour;
        std::vector<std::string> listed;
        std::vector<bool> enabled;
    } steps[] = {
        {1, {"Blackbird", "Magpie"}, {true, true}},
        {2, {"Blackbird", "Gull", "Magpie", "Blue Tit"}, {true, true, true, false}},
        {1, {"Gull", "Magpie", "Blue Tit"}, {true, true, false}},
    };
    const auto buttons = [&] {
        std::vector<bool> enabled;
        // Rows are used without a null check: the comparison with Listed() just before has shown
        // that each of them is on screen.
        for (int row = 0; row < screen_->AllBirdsTableView->NumberOfRows(0); ++row)
            enabled.push_back(Row(row)->playBirdSoundButton->Enabled());
        return enabled;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("colour " + std::to_string(step.colour));
        Tap(Colour(step.colour));
        ASSERT_EQ(Listed(), step.listed);
        EXPECT_EQ(buttons(), step.enabled);
    }

    song->Finish();
    RunPending();
    // The list is still the last step's gull, magpie and blue tit, so the blue tit's button is the
    // one that has come back.
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));
}

TEST_F(CatalogueTest, LeavingTheScreenOrOpeningABirdStopsTheSoundAndEnablesItsButton) {
    Tap(*Row(1)->playBirdSoundButton);
    ASSERT_NE(audio_->Playing(), nullptr);
    // Opens the robin's page while the gull sings, so the sound stops because the list is left,
    // not because its own bird was opened.
    Click(3);
    ASSERT_NE(WaitForTopScreen<ArchiveSingleBirdViewController>(), nullptr);
    EXPECT_EQ(audio_->Playing(), nullptr);
    // The list stays beneath the bird's page, so its row can be read before going back.
    EXPECT_TRUE(Row(1)->playBirdSoundButton->Enabled());
    Tap(*TopScreenAs<ArchiveSingleBirdViewController>()->btnSingleBirdBack);
    ASSERT_EQ(WaitForTopScreen<BirdsViewController>(), screen_);

    Tap(*Row(4)->playBirdSoundButton);
    ASSERT_NE(audio_->Playing(), nullptr);
    const auto keep = screen_->shared_from_this();  // to look at its row once it is closed
    Tap(*screen_->backButton);
    EXPECT_EQ(WaitForTopScreen<IntroSceneViewController>(), intro_);
    EXPECT_EQ(audio_->Playing(), nullptr);
    EXPECT_TRUE(Row(4)->playBirdSoundButton->Enabled());
}

TEST_F(CatalogueTest, TheStartScreensBirdIndexButtonOpensTheCatalogue) {
    // SetUp opened the catalogue by performing the segue in code; going back first lets this test
    // take the way a user does, through the button.
    Tap(*screen_->backButton);
    ASSERT_EQ(WaitForTopScreen<IntroSceneViewController>(), intro_);
    Tap(*intro_->btnBirdIndexOutlet);
    auto* catalogue = WaitForTopScreen<BirdsViewController>();
    ASSERT_NE(catalogue, nullptr);
    // The button makes a new screen instead of bringing back the one that was closed.
    EXPECT_NE(catalogue, screen_);
}

}  // namespace
