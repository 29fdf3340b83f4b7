/*
 * Checks the table of candidates inside the spotting screen: which rows it shows, what a row's
 * play button does and where a tap on the row leads. Each case opens the whole spotting screen and
 * reaches the cells through its table view. Playing is shared between the rows and the screen's
 * own recording, so starting one sound has to stop the other and give back its button. That is why
 * the cases read the buttons, the players and the screen together.
 */
#include "screens/spottings/SimpleResultTableViewCell.h"
#include "screens/spottings/SimpleResultTableViewSource.h"

#include "core/analytics/AnalyticsTracker.h"
#include "platform/Files.h"
#include "platform/ui/views/TableView.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"

#include "SpottingScreenTest.h"


#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using screens::IntroSceneViewController;
using screens::SimpleResultTableViewCell;
using spotting_tests::MakeSpotting;

// Adds access to the table's rows. Cells are looked up afresh at each use, so a test does not hold
// on to one across a reload.
class SimpleResultTableViewTest : public spotting_tests::SpottingScreenTest {
protected:
    // The table has a single section, 0. The result is null when the cell is not of the expected
    // type, so a test that may meet one checks it first.
    SimpleResultTableViewCell* Cell(screens::MySpottingViewController& screen, int row) {
        return dynamic_cast<SimpleResultTableViewCell*>(screen.resultTableView->CellForRow({0, row}));
    }

    // A click on the row's name, as the user selects a row.
    void TapRow(screens::MySpottingViewController& screen, int row) {
        // Clicks a little inside the label's corner, on the name and away from the play button,
        // which has an action of its own.
        Tap(testing_support::WindowMouse::OnCanvas(Cell(screen, row)->labelTitle->Widget(), {10, 10}));
    }
};

TEST_F(SimpleResultTableViewTest, ShowsAtMostTheFirstThreeCandidatesWithALineUnderAllButTheThird) {
    const struct {
        const char* name;
        // Absent means no result at all, an empty list a result without matches; both have to give
        // an empty table.
        std::optional<std::vector<std::string>> candidates;
        std::vector<std::string> titles;
    } cases[] = {
        {"no result", std::nullopt, {}},
        {"no matches", std::vector<std::string>{}, {}},
        {"two matches", std::vector<std::string>{"great_tit", "dunnock"}, {"Great Tit", "Dunnock"}},
        {"five matches",
         std::vector<std::string>{"blue_tit", "great_tit", "dunnock", "european_robin", "song_thrush"},
         {"Eurasian Blue Tit", "Great Tit", "Dunnock"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = Open(MakeSpotting("blue_tit", c.candidates));
        ASSERT_NE(screen, nullptr);
        // Has to stop the test on a mismatch, since the loop uses the row as an index into the
        // titles.
        ASSERT_EQ(Rows(*screen), static_cast<int>(c.titles.size()));
        for (int row = 0; row < Rows(*screen); ++row) {
            SCOPED_TRACE(row);
            auto* cell = Cell(*screen, row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->labelTitle->Text(), c.titles[row]);
            // The line depends on the row's number and not on being last: with two matches the
            // second row still has one, and only row 2 goes without.
            EXPECT_EQ(cell->imageLine->Hidden(), row == 2);
            EXPECT_EQ(cell->Row(), row);
            EXPECT_EQ(cell->Owner(), screen);
            EXPECT_EQ(cell->BackgroundColor(), (platform::graphics::Color{0, 0, 0, 0}));
        }
        screen->DismissViewController(false);
        WaitForTopScreen<IntroSceneViewController>();
    }
}

// The source shows the result's own list: a change of it shows at the next reload.
TEST_F(SimpleResultTableViewTest, TheSourceHoldsTheResultsOwnListAndACandidateTheCatalogueLacksSaysSo) {
    auto spotting = MakeSpotting("blue_tit", std::vector<std::string>{"great_tit"});
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);

    // Changes the list through the spotting and not through the table. The new row can appear only
    // if the source reads that same list.
    spotting->Result()->Matches()->push_back(std::make_shared<core::RecognitionMatch>("dodo", 10.0f));
    screen->resultTableView->ReloadData();
    ASSERT_EQ(Rows(*screen), 2);
    auto* unknown = Cell(*screen, 1);
    EXPECT_EQ(unknown->labelTitle->Text(), screens::SimpleResultTableViewSource::kUnknownBirdText);
    EXPECT_TRUE(unknown->btnPlaySound->Hidden());
    EXPECT_EQ(unknown->ShownBird(), nullptr);

    TapRow(*screen, 1);
    EXPECT_EQ(TopScreen(), screen) << "no page for a bird the catalogue lacks";
    // The tap must not leave the row selected, even though it opened nothing.
    EXPECT_FALSE(screen->resultTableView->IndexPathForSelectedRow());
}

// A play button is disabled while, and only while, its own song plays.
TEST_F(SimpleResultTableViewTest, OneSongPlaysAtATimeAndOnlyThePlayingRowsButtonIsDisabled) {
    auto spotting = MakeSpotting("blue_tit", std::vector<std::string>{"blue_tit", "common_blackbird"});
    spotting->SetRecordingPath(Recording("own.m4a"));
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    // Opening the screen may already have recorded hits, so the ones from the presses are counted
    // from here.
    const std::size_t before = analytics.Hits().size();
    const auto enabled = [&] {
        // Reads both buttons in row order, so {true, false} means that row 1 is playing.
        return std::vector<bool>{Cell(*screen, 0)->btnPlaySound->Enabled(), Cell(*screen, 1)->btnPlaySound->Enabled()};
    };

    Tap(*Cell(*screen, 1)->btnPlaySound);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false}));
    Tap(*Cell(*screen, 0)->btnPlaySound);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true})) << "the stopped song gives its button back";

    const auto players = audio->Players();
    // Each press makes a new player, kept in the order of the presses: the first belongs to row 1,
    // the second to row 0.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_FALSE(players[0]->IsPlaying());
    EXPECT_TRUE(players[1]->IsPlaying());
    EXPECT_EQ(screen->Player(), players[1]);
    EXPECT_EQ(players[0]->Path(), platform::Files::Resource("birds/common_blackbird.ogg").string());

    // A song that ends by itself has to give its button back too, just like one that is stopped.
    players[1]->Finish();
    RunPending();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true}));

    // The own recording stops a song as well.
    Tap(*Cell(*screen, 1)->btnPlaySound);
    Tap("btnPlayOwnSound");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true}));

    // One song event per press; the label carries the name as stored and the row.
    const auto hits = analytics.Hits();
    // Guards the two lookups below. Row 1 was pressed first, so its hit comes first.
    ASSERT_GE(hits.size(), before + 2);
    EXPECT_EQ(hits[before]["label"], "Common Blackbird [row 1]");
    EXPECT_EQ(hits[before + 1]["category"], core::AnalyticsTracker::kSoundCategory);
    EXPECT_EQ(hits[before + 1]["label"], "Eurasian Blue Tit [row 0]");
}

// The sound has to stop before the bird's page covers the screen, and the buttons have to be
// usable again on return.
TEST_F(SimpleResultTableViewTest, TappingARowStopsTheSoundAndOpensThatBirdsPage) {
    auto* screen = Open(MakeSpotting("blue_tit", std::vector<std::string>{"blue_tit", "great_tit"}));
    ASSERT_NE(screen, nullptr);
    Tap(*Cell(*screen, 1)->btnPlaySound);
    // The second press replaces the first song, so a single tap on a row has to end whatever is
    // left playing.
    Tap(*Cell(*screen, 0)->btnPlaySound);
    ASSERT_NE(audio->Playing(), nullptr);

    TapRow(*screen, 1);

    EXPECT_EQ(audio->Playing(), nullptr);
    // Cleared at once, so the row is not still marked when the user comes back.
    EXPECT_FALSE(screen->resultTableView->IndexPathForSelectedRow());
    auto* page = WaitForTopScreen<screens::ArchiveSingleBirdViewController>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ShownBird(), nullptr);
    EXPECT_EQ(page->ShownBird()->Key(), "great_tit");

    Tap(*page->btnSingleBirdBack);
    ASSERT_EQ(WaitForTopScreen<screens::MySpottingViewController>(), screen);
    // Row 0 was playing when the page opened; its button must not have stayed disabled.
    for (int row = 0; row < 2; ++row) EXPECT_TRUE(Cell(*screen, row)->btnPlaySound->Enabled()) << row;
}

}  // namespace
