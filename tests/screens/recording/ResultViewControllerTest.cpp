/*
 * Drives the result screen through its real scene and checks what the user would see, hear and
 * reach from it. A test puts an answer into the shared RecognitionState first and shows the scene
 * afterwards, because the screen takes its result from there when it opens and puts the pruned one
 * back. The fixture supplies fake players, so a sound is judged by its path and by whether it is
 * playing, and delays run on time that the test advances itself. Taps then lead on to the bird
 * page, the spotting screen and the report screen, whose contents show what the result screen
 * handed over.
 */
#include "screens/recording/ResultViewController.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/support/AppStatics.h"
#include "platform/graphics/Image.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/AudioSession.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/TableView.h"
#include "recognition/RecognitionState.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/recording/ReportViewController.h"
#include "screens/recording/ResultTableViewCell.h"
#include "screens/spottings/MySpottingViewController.h"

#include "support/FakePlayerDevices.h"
#include "support/ScreenHarness.h"


#include <QAbstractScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using recognition::RecognitionState;
using screens::ArchiveSingleBirdViewController;
using screens::MySpottingViewController;
using screens::ResultTableViewCell;
using screens::ResultViewController;
using testing_support::FakePlayerDevices;

constexpr const char* kExcluded = ResultViewController::kExcludedBirdKey;

// Makes the app's resources, seen through `folder`, hold a catalogue that
// cannot be read; undone when it goes.
class UnreadableCatalogue {
public:
    // Links each of the other resources into the folder, so that pictures, sounds and scenes still
    // load and the catalogue is the one thing that fails.
    explicit UnreadableCatalogue(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        fs::create_directories(folder);
        const std::string catalogue(core::BirdDatabase::kCatalogueFile);
        // The real folder has to be listed before the override below, since after it
        // ResourcesFolder() would name the folder being filled.
        for (const auto& entry : fs::directory_iterator(platform::Files::ResourcesFolder()))
            if (entry.path().filename() != catalogue) fs::create_symlink(entry.path(), folder / entry.path().filename());
        // The JSON breaks off after "Key":, so it cannot be parsed. The temporary stream closes at
        // the end of the statement, which puts the text on disk before anything reads it.
        std::ofstream(folder / catalogue) << R"({"Birds": [{"Key": )";
        platform::Files::OverrideResourcesFolder(folder);
        // Drops a catalogue loaded earlier; without this the good one would go on being served and
        // the broken file never read.
        core::BirdDatabase::ResetForTest();
    }
    // The override goes first and the reset second, so that the next use of the database loads
    // from the usual folder again.
    ~UnreadableCatalogue() {
        platform::Files::OverrideResourcesFolder({});
        core::BirdDatabase::ResetForTest();
    }
};

class ResultScreenTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    // The recording is plain text under an audio name. That is enough here, because the fake
    // players report a path and the screen is tested on whether the file exists.
    void SetUp() override {
        players_ = FakePlayerDevices::Install();
        recording_ = documents.Path() / "own.m4a";
        std::ofstream(recording_) << "own recording";
        State().SetRecordingPath(recording_.string());
    }

    static RecognitionState& State() { return RecognitionState::Instance(); }

    // Publishes an answer with these candidates (best first) as the current result.
    static std::shared_ptr<core::RecognitionResult> Publish(const std::vector<std::string>& keys,
                                                            bool showTip = false) {
        auto result = std::make_shared<core::RecognitionResult>();
        result->SetSuccess(true);
        result->SetShowTip(showTip);
        // Scores fall by ten from 90, so three keys get 90, 80 and 70 and the order of the keys is
        // also the order of the scores. An eleventh key would get -10.
        for (std::size_t i = 0; i < keys.size(); ++i)
            result->Matches()->push_back(std::make_shared<core::RecognitionMatch>(keys[i], 90.0F - 10.0F * i));
        State().SetResult(result);
        return result;
    }

    // Publishes before showing, as the screen prunes and displays the result that is current when
    // it opens. Callers check the returned pointer before using it.
    ResultViewController* Open(const std::vector<std::string>& keys, bool showTip = false) {
        Publish(keys, showTip);
        ShowScene(ResultViewController::kClassName);
        return WaitForTopScreen<ResultViewController>();
    }

    static std::vector<std::string> Keys(const core::RecognitionResult& result) {
        std::vector<std::string> keys;
        for (const auto& match : *result.Matches()) keys.push_back(match->BirdKey());
        return keys;
    }

    // Rows leave out the best candidate: row 0 is the second match of the pruned result, row 1 the
    // third. The cast gives null when the table has no such cell, for instance for a row it has
    // not built.
    static ResultTableViewCell* Row(ResultViewController& screen, int row) {
        return dynamic_cast<ResultTableViewCell*>(screen.resultTableView->CellForRow({0, row}));
    }

    // Reads each row through its cell without a null check, so it suits short lists whose rows all
    // have cells.
    static std::vector<std::string> RowNames(ResultViewController& screen) {
        std::vector<std::string> names;
        for (int row = 0; row < screen.resultTableView->NumberOfRows(0); ++row)
            names.push_back(Row(screen, row)->labelBirdName->Text());
        return names;
    }

    // A click on the row's name, as the user selects a row.
    void ClickRow(ResultViewController& screen, int row) {
        Tap(testing_support::WindowMouse::OnCanvas(Row(screen, row)->labelBirdName->Widget(), {10, 10}));
    }

    // Keeps the labels in the order the events were sent and leaves out hits of other types, such
    // as screen views.
    std::vector<std::string> EventLabels() {
        std::vector<std::string> labels;
        for (const auto& hit : analytics.Hits())
            if (hit["type"] == "event") labels.push_back(hit["label"].get<std::string>());
        return labels;
    }

    // Gives the path a player should report for a bird's first sound. The key must be in the
    // catalogue and have a sound with a file name, since nothing is checked on the way.
    static std::string Resource(const std::string& key) {
        const auto bird = core::BirdDatabase::Instance().GetBird(key);
        return platform::Files::Resource(*bird->Sounds()->front().FileName).string();
    }

    std::shared_ptr<FakePlayerDevices> players_;
    // Lies in the harness's documents folder; tests delete and rewrite it to play a recording that
    // has gone.
    std::filesystem::path recording_;
};

// The excluded key is no bird: it goes wherever it stands, and the result the
// report screen and a saved spotting see is the pruned one.
TEST_F(ResultScreenTest, ExcludedCandidatesAreRemovedWhereverTheyStand) {
    // The answer and the kept candidates are given as keys, while best and rows are the names on
    // screen. Rows therefore has one entry fewer than kept, or none when nothing is kept.
    struct Case {
        const char* name;
        std::vector<std::string> answer;
        std::vector<std::string> kept;
        std::string best;
        std::vector<std::string> rows;
    };
    // In the case "best" the top candidate itself is dropped, so blue_tit moves up to be the best
    // bird and great_tit is the one row left.
    const Case cases[] = {
        {"second and third", {"european_robin", kExcluded, kExcluded, "common_blackbird"},
         {"european_robin", "common_blackbird"}, "European Robin", {"Common Blackbird"}},
        {"best", {kExcluded, "blue_tit", "great_tit"}, {"blue_tit", "great_tit"}, "Eurasian Blue Tit", {"Great Tit"}},
        {"single", {"european_robin"}, {"european_robin"}, "European Robin", {}},
        {"nothing else", {kExcluded}, {}, ResultViewController::kNoMatchText, {}},
        // "" is what an answer's null key reads as: a candidate that names no bird.
        {"keyless", {"", "european_robin", "", "blue_tit"}, {"european_robin", "blue_tit"}, "European Robin",
         {"Eurasian Blue Tit"}},
        {"keyless only", {""}, {}, ResultViewController::kNoMatchText, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = Open(c.answer);
        ASSERT_NE(screen, nullptr);
        // The screen and the shared state must hold the same result object; otherwise the screens
        // opened later would work on the unpruned answer.
        ASSERT_EQ(screen->CurrentResult, State().Result());
        EXPECT_EQ(Keys(*State().Result()), c.kept);
        EXPECT_EQ(screen->bestResultLabel->Text(), c.best);
        EXPECT_EQ(RowNames(*screen), c.rows);
        // The heading over the candidates goes with the rows and not with the best bird: a single
        // kept candidate fills the best place and leaves the heading hidden.
        EXPECT_EQ(screen->labelCandidates->Hidden(), c.rows.empty());
        EXPECT_EQ(screen->bestResultPlayButton->Enabled(), !c.kept.empty());
        EXPECT_EQ(screen->bestResultButton->Enabled(), !c.kept.empty());
        EXPECT_EQ(screen->labelBestHint->Hidden(), c.kept.empty());
        // Checked in all the cases, also those with no bird, because the own recording can still
        // be played then.
        EXPECT_EQ(platform::Platform::Instance().Get<platform::audio::AudioSession>()->GetCategory(),
                  platform::audio::AudioSession::Category::MediaPlayback);
    }
}

// Compares shared pointers, so equal copies of the matches would not pass.
TEST_F(ResultScreenTest, PruningKeepsTheAnswersOwnMatchObjects) {
    auto answer = Publish({"european_robin", kExcluded, "common_blackbird"});
    ShowScene(ResultViewController::kClassName);
    ASSERT_NE(WaitForTopScreen<ResultViewController>(), nullptr);
    const auto& kept = *State().Result()->Matches();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], (*answer->Matches())[0]);
    // Index 2 is valid only while the published list still has its three entries, so pruning must
    // build a list of its own instead of erasing from the answer's.
    EXPECT_EQ(kept[1], (*answer->Matches())[2]);
}

TEST_F(ResultScreenTest, CandidatePicturesAreMadeOnceAtTheRowSizeAndAnUnknownKeyShowsAsItIs) {
    auto* screen = Open({"european_robin", "dodo", "common_blackbird"});
    ASSERT_NE(screen, nullptr);
    // Runs parallel to the rows, not to the matches: three candidates without the best make two
    // entries, with dodo at 0 and the blackbird at 1.
    ASSERT_EQ(screen->CandidatePictures.size(), 2u);
    EXPECT_EQ(screen->CandidatePictures[0], nullptr);
    ASSERT_NE(screen->CandidatePictures[1], nullptr);
    EXPECT_EQ(screen->CandidatePictures[1]->Width(), ResultViewController::kCandidatePictureWidth);
    EXPECT_EQ(screen->CandidatePictures[1]->Height(), ResultViewController::kCandidatePictureHeight);
    // The row has to show a picture that already has the row's size, so that drawing it needs no
    // further scaling.
    ASSERT_NE(Row(*screen, 1)->imgBird->GetImage(), nullptr);
    EXPECT_EQ(Row(*screen, 1)->imgBird->GetImage()->Width(), ResultViewController::kCandidatePictureWidth);

    // The unknown bird: its key for a name, no picture, a sound button that does nothing, no bird page.
    EXPECT_EQ(RowNames(*screen), (std::vector<std::string>{"dodo", "Common Blackbird"}));
    EXPECT_EQ(Row(*screen, 0)->imgBird->GetImage(), nullptr);
    Tap(*Row(*screen, 0)->btnPlaySound);
    EXPECT_TRUE(players_->Players().empty());
    ClickRow(*screen, 0);
    EXPECT_EQ(TopScreen(), screen);

    // The same unknown key, now in the best place: here a placeholder picture stands in, where a
    // row shows none.
    auto* unknownBest = Open({"dodo", "european_robin"});
    ASSERT_NE(unknownBest, nullptr);
    EXPECT_EQ(unknownBest->bestResultLabel->Text(), "dodo");
    // The placeholder is recognised by its width, as the picture on screen and the one loaded here
    // are separate images.
    EXPECT_EQ(unknownBest->bestResultImage->GetImage()->Width(),
              platform::graphics::Image::FromFile(platform::Files::Resource(ResultViewController::kNoBirdPicture))
                  ->Width());
    Tap(*unknownBest->bestResultPlayButton);
    EXPECT_TRUE(players_->Players().empty());
    // No page to open, and nothing that invites a tap.
    EXPECT_FALSE(unknownBest->bestResultButton->Enabled());
    EXPECT_TRUE(unknownBest->labelBestHint->Hidden());
}

// A picture per candidate would take 124 kB each whether or not its row is
// ever seen: only the rows on screen get theirs.
TEST_F(ResultScreenTest, ALongCandidateListMakesPicturesOnlyForTheRowsShown) {
    const std::vector<std::string> birds = {"european_robin", "common_blackbird", "eurasian_wren"};
    std::vector<std::string> keys;
    // Repeats the three birds in turn, so index 3 is the robin again. The row count checked below
    // also shows that repeated keys are not merged.
    for (std::size_t i = 0; i < core::RecognitionResult::kMaxMatches; ++i) keys.push_back(birds[i % birds.size()]);
    auto* screen = Open(keys);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->resultTableView->NumberOfRows(0), static_cast<int>(keys.size()) - 1);
    // Counts the entries that hold a picture; the list has a place for each row from the start, so
    // its size would say nothing.
    const auto made = [&] {
        return std::count_if(screen->CandidatePictures.begin(), screen->CandidatePictures.end(),
                             [](const auto& picture) { return picture != nullptr; });
    };
    EXPECT_GT(made(), 0);
    // A loose bound on the rows that fit the window. It needs to lie above what is visible and
    // well below the full list.
    EXPECT_LT(made(), 12);
    ASSERT_NE(Row(*screen, 0)->imgBird->GetImage(), nullptr);

    // Scrolled to the end: the last row has its picture too.
    auto* scroller = qobject_cast<QAbstractScrollArea*>(screen->resultTableView->Widget());
    // Null if the table is no longer built on a scroll area, in which case the scrolling below
    // would have nothing to act on.
    ASSERT_NE(scroller, nullptr);
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    // Lets the table handle the scroll and build the cells that came into view before they are
    // looked up.
    RunPending();
    // The last row is the key count less two: one for the best bird, which has no row, and one for
    // counting from 0. With 30 keys there would be 29 rows and the last would be row 28.
    ASSERT_NE(Row(*screen, static_cast<int>(keys.size()) - 2), nullptr);
    EXPECT_NE(Row(*screen, static_cast<int>(keys.size()) - 2)->imgBird->GetImage(), nullptr);
    // Twice the first bound, since the pictures made before scrolling may still be held beside
    // those of the last rows.
    EXPECT_LT(made(), 24);
}

// Without a bird (a fresh launch's recording test opens the screen before any
// recognition): a placeholder picture, nothing to tap, and a save only when a
// recording is there to keep.
TEST_F(ResultScreenTest, WithoutABirdThePictureIsAPlaceholderAndSaveNeedsARecording) {
    const auto placeholder = platform::graphics::Image::FromFile(
        platform::Files::Resource(ResultViewController::kNoBirdPicture));
    ASSERT_NE(placeholder, nullptr);
    struct Case {
        const char* name;
        bool recognised;  // an answer whose only candidate was no bird
        bool recording;
    };
    // The second case has an answer that pruning empties. It must look like having no answer at
    // all, except that its recording can be played and saved.
    for (const Case& c : {Case{"fresh launch", false, false}, Case{"nothing left of the answer", true, true}}) {
        SCOPED_TRACE(c.name);
        // The state is shared and outlives the screen, so the previous pass's result has to go
        // before the fresh launch can be played through.
        State().SetResult(nullptr);
        if (c.recognised) Publish({kExcluded});
        State().SetRecordingPath(c.recording ? std::optional(recording_.string()) : std::nullopt);
        ShowScene(ResultViewController::kClassName);
        auto* screen = WaitForTopScreen<ResultViewController>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->bestResultLabel->Text(), ResultViewController::kNoMatchText);
        ASSERT_NE(screen->bestResultImage->GetImage(), nullptr);
        EXPECT_EQ(screen->bestResultImage->GetImage()->Width(), placeholder->Width());
        EXPECT_TRUE(screen->labelBestHint->Hidden());
        EXPECT_FALSE(screen->bestResultButton->Enabled());
        EXPECT_FALSE(screen->bestResultPlayButton->Enabled());
        // Saving depends on the recording here and not on the bird: an unrecognised sound can
        // still be kept.
        EXPECT_EQ(screen->saveResultButton->Enabled(), c.recording);
        EXPECT_EQ(screen->playRecordingButton->Enabled(), c.recording);
    }
}

// The recording test empties the recordings folder: the button says there is
// no recording instead of doing nothing, also when it went while shown.
TEST_F(ResultScreenTest, AnOwnRecordingThatIsGoneCannotBePlayed) {
    for (const bool goneWhileShown : {false, true}) {
        SCOPED_TRACE(goneWhileShown ? "gone while shown" : "gone before");
        // Written again in each pass because the pass before deleted it.
        std::ofstream(recording_) << "own recording";
        if (!goneWhileShown) std::filesystem::remove(recording_);
        // The tip is asked for so that its absence at the end is due to the missing file and not
        // to the answer.
        auto* screen = Open({"european_robin"}, /*showTip=*/true);
        ASSERT_NE(screen, nullptr);
        if (goneWhileShown) {
            // The screen does not watch the file, so the button still looks usable; the tap is
            // what finds the file gone and changes the button.
            ASSERT_TRUE(screen->playRecordingButton->Enabled());
            std::filesystem::remove(recording_);
            Tap(*screen->playRecordingButton);
        }
        EXPECT_FALSE(screen->playRecordingButton->Enabled());
        EXPECT_EQ(screen->playRecordingButton->CurrentTitle(), ResultViewController::kNoRecordingTitle);
        EXPECT_EQ(players_->Playing(), nullptr);
        // A tap that could not start a player must not count as a play.
        EXPECT_EQ(screen->OwnPlayCount, 0);
        // Nor does the tip invite the user to play it.
        Advance(2100ms);
        EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
    }
}

// Opened as a session opens it, the screen shows the birds of a catalogue
// that cannot be read as it shows keys the catalogue does not know, and so
// does the report screen opened from it.
TEST_F(ResultScreenTest, WithAnUnreadableCatalogueTheBirdsShowAsTheirKeys) {
    // Has to exist before the screen is opened and stays until the test ends, so the report screen
    // meets the same broken catalogue.
    UnreadableCatalogue catalogue(documents.Path() / "resources");
    // Proves the set-up works: asking for the database throws, and the screens below have to cope
    // with exactly that.
    ASSERT_THROW(core::BirdDatabase::Instance(), std::exception);
    Publish({"european_robin", "blue_tit"});
    ShowInitialScene();
    TopScreen()->PresentViewController(Storyboard().InstantiateViewController(ResultViewController::kClassName), false);
    auto* screen = WaitForTopScreen<ResultViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->bestResultLabel->Text(), "european_robin");
    EXPECT_EQ(RowNames(*screen), std::vector<std::string>{"blue_tit"});
    EXPECT_FALSE(screen->bestResultButton->Enabled());
    // The failure stays quiet: keys in place of names, and no message to dismiss.
    EXPECT_EQ(ShownAlert(), std::nullopt);

    Tap(*screen->resultReportOKButton);
    auto* report = WaitForTopScreen<screens::ReportViewController>();
    ASSERT_NE(report, nullptr);
    // The report screen lists the best bird first and then the candidates, again by key.
    EXPECT_EQ(report->labelBird1->Text(), "european_robin");
    EXPECT_EQ(report->labelBird2->Text(), "blue_tit");
}

TEST_F(ResultScreenTest, TheTipShowsOnceAboutTwoSecondsAfterLoading) {
    auto* screen = Open({"european_robin"}, /*showTip=*/true);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
    // Stops just short of the delay; the 200 ms below bring the total to 2100 ms, just past it.
    // The two checks together pin the tip to about two seconds.
    Advance(1900ms);
    EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
    Advance(200ms);
    EXPECT_FALSE(screen->clickPlayOwnTipButton->Hidden());

    Tap(*screen->clickPlayOwnTipButton);
    EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
    // Long enough for a repeated delay of two seconds to have run out, so a tip that came back
    // would be noticed.
    Advance(5s);
    EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
}

TEST_F(ResultScreenTest, PlayingTheOwnRecordingHidesTheTipAndStartsTheTipCountOver) {
    auto* screen = Open({"european_robin"}, /*showTip=*/true);
    ASSERT_NE(screen, nullptr);
    Advance(2100ms);
    ASSERT_FALSE(screen->clickPlayOwnTipButton->Hidden());
    // Set to a value other than 0 so that the 0 read below can come only from the tap.
    State().SetTipCounter(2);

    Tap(*screen->playRecordingButton);
    EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
    EXPECT_EQ(State().TipCounter(), 0);
    ASSERT_NE(players_->Playing(), nullptr);
    // The player must get the path held in the state and not a bird's sound.
    EXPECT_EQ(players_->Playing()->Path(), recording_.string());
    EXPECT_FALSE(screen->playRecordingButton->Enabled());
    EXPECT_EQ(screen->OwnPlayCount, 1);

    // Ends the sound as if it had played to its end. The button is freed by work that follows, so
    // that has to run before the check.
    players_->Playing()->Finish();
    RunPending();
    EXPECT_TRUE(screen->playRecordingButton->Enabled());
}

TEST_F(ResultScreenTest, WithoutTheTipTheCounterCountsTheResultAndNothingShows) {
    auto* screen = Open({"european_robin"});
    ASSERT_NE(screen, nullptr);
    // Opening a result without the tip raises the counter by one, which gives exactly 1 only if it
    // stood at 0 before.
    EXPECT_EQ(State().TipCounter(), 1);
    Advance(3s);
    EXPECT_TRUE(screen->clickPlayOwnTipButton->Hidden());
}

// One sound at a time for the screen and its rows: a new one stops the old
// and frees its button; a button stays disabled while its own sound plays.
TEST_F(ResultScreenTest, TheBestSoundThenARowSound) {
    auto* screen = Open({"european_robin", "common_blackbird", "blue_tit"});
    ASSERT_NE(screen, nullptr);

    Tap(*screen->bestResultPlayButton);
    // Kept in a variable so that it can still be asked whether it is playing once another sound
    // has taken its place.
    auto best = players_->Playing();
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->Path(), Resource("european_robin"));
    EXPECT_FALSE(screen->bestResultPlayButton->Enabled());

    // Row 1 is blue_tit, the third candidate, because the best bird has no row.
    auto* row = Row(*screen, 1);
    Tap(*row->btnPlaySound);
    auto candidate = players_->Playing();
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->Path(), Resource("blue_tit"));
    EXPECT_FALSE(best->IsPlaying());
    EXPECT_TRUE(screen->bestResultPlayButton->Enabled());
    EXPECT_FALSE(row->btnPlaySound->Enabled());

    candidate->Finish();
    RunPending();
    EXPECT_TRUE(row->btnPlaySound->Enabled());
    EXPECT_EQ(players_->Playing(), nullptr);

    // A label is the bird's name with its row in brackets, -1 standing for the best bird. The
    // events follow the order of the taps.
    EXPECT_EQ(EventLabels(), (std::vector<std::string>{"European Robin [-1]", "Eurasian Blue Tit [1]"}));
}

TEST_F(ResultScreenTest, TheBestBirdAndEachCandidateOpenTheirBirdPage) {
    auto* screen = Open({"european_robin", "common_blackbird", "blue_tit"});
    ASSERT_NE(screen, nullptr);
    // A sound is started first so that leaving the screen has something to stop.
    Tap(*screen->bestResultPlayButton);
    Tap(*screen->bestResultButton);
    auto* page = WaitForTopScreen<ArchiveSingleBirdViewController>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ShownBird(), nullptr);
    EXPECT_EQ(page->ShownBird()->Key(), "european_robin");
    // The sound stops and its button is free again.
    EXPECT_EQ(players_->Playing(), nullptr);
    EXPECT_TRUE(screen->bestResultPlayButton->Enabled());

    // Called on the result screen, this closes the page above it; the check below makes sure the
    // same screen comes back and not a new one.
    screen->DismissViewController(false);
    ASSERT_EQ(WaitForTopScreen<ResultViewController>(), screen);
    ClickRow(*screen, 1);
    page = WaitForTopScreen<ArchiveSingleBirdViewController>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ShownBird(), nullptr);
    EXPECT_EQ(page->ShownBird()->Key(), "blue_tit");
}

// Nothing is stored here: the single-spotting screen gets a new spotting with
// a copy of the result (a list of its own holding the same matches).
TEST_F(ResultScreenTest, SavingHandsANewSpottingOfTheBestBirdToTheSpottingScreen) {
    // The optional fields are unset when no bird is left, which is not the same as holding an
    // empty name or key.
    struct Case {
        const char* name;
        std::vector<std::string> answer;
        std::optional<std::string> birdName;
        std::optional<std::string> birdKey;
    };
    const Case cases[] = {
        {"recognised", {"european_robin", kExcluded, "common_blackbird"}, "European Robin", "european_robin"},
        {"no bird left", {kExcluded}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = Open(c.answer);
        ASSERT_NE(screen, nullptr);
        // Set before the save, as the new spotting takes its coordinates from here.
        core::AppStatics::SetPosition({59.91, 10.75});
        // The recording is playing when save is tapped, so the checks below show that saving stops
        // it and frees its button, also when there is no bird.
        Tap(*screen->playRecordingButton);
        Tap(*screen->saveResultButton);
        auto* next = WaitForTopScreen<MySpottingViewController>();
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(screen->playRecordingButton->Enabled());
        EXPECT_EQ(players_->Playing(), nullptr);

        const auto spotting = next->CurrentSpotting();
        ASSERT_NE(spotting, nullptr);
        EXPECT_EQ(spotting->Name(), c.birdName);
        EXPECT_EQ(spotting->BirdKey(), c.birdKey);
        // Tells an empty description from an absent one: with a bird it is set and empty, without
        // one it is not set, which reads as "none".
        EXPECT_EQ(spotting->Description().value_or("none"), c.birdKey ? "" : "none");
        EXPECT_EQ(spotting->RecordingPath(), std::nullopt);
        EXPECT_EQ(spotting->Latitude(), 59.91);
        EXPECT_EQ(spotting->Longitude(), 10.75);
        ASSERT_NE(spotting->Result(), nullptr);
        // Three steps show how deep the copy goes: another result object, another list, but equal
        // entries. The entries are shared pointers, so equal means the very same matches.
        EXPECT_NE(spotting->Result(), screen->CurrentResult);
        EXPECT_NE(&*spotting->Result()->Matches(), &*screen->CurrentResult->Matches());
        EXPECT_EQ(*spotting->Result()->Matches(), *screen->CurrentResult->Matches());
        // Handing the spotting over does not count as saving, so the result must not be marked as
        // saved yet.
        EXPECT_FALSE(State().ResultSaved());
    }
}

TEST_F(ResultScreenTest, ReportAndSaveButtonsFollowTheStateOnEveryAppearance) {
    auto* screen = Open({"european_robin"});
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->resultReportOKButton->Enabled());
    EXPECT_TRUE(screen->saveResultButton->Enabled());

    // A screen opened from here reports the report accepted and the result saved.
    screen->PresentViewController(platform::ui::ViewController::Make<platform::ui::ViewController>(), false);
    RunPending();
    // Both flags change while the screen is covered; it can pick them up only when it appears
    // again, not from its loading.
    State().SetReportSent(true);
    State().SetResultSaved(true);
    screen->DismissViewController(false);
    ASSERT_EQ(WaitForTopScreen<ResultViewController>(), screen);
    EXPECT_FALSE(screen->resultReportOKButton->Enabled());
    EXPECT_FALSE(screen->saveResultButton->Enabled());
}

TEST_F(ResultScreenTest, BackStopsTheSoundAndTheScreenGoes) {
    // A second result screen is laid over this one so that Back has a screen to return to.
    auto* under = Open({"european_robin"});
    ASSERT_NE(under, nullptr);
    under->PresentViewController(Storyboard().InstantiateViewController(ResultViewController::kClassName), false);
    auto* screen = WaitForTopScreen<ResultViewController>();
    // Both screens have the same type, so waiting by type alone could not tell them apart.
    ASSERT_NE(screen, under);

    Tap(*screen->bestResultPlayButton);
    auto sound = players_->Playing();
    ASSERT_NE(sound, nullptr);
    Tap(*screen->backButton);
    // The player is asked directly, because the screen that started it is on its way out.
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(WaitForTopScreen<ResultViewController>(), under);
}

}  // namespace
