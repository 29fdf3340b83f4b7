/*
 * Checks the screen for one spotting: what it shows, how it recognises, plays, edits, saves and
 * deletes. A typical case builds a spotting, opens the screen over the intro screen, taps its
 * outlets, and compares four places: the views, the spotting object, the stored copy and the
 * requests the test service received. Recognition finishes later than the tap that starts it, so
 * those cases wait for the spotting's result or for an alert, then run pending work before reading
 * the views. Looping cases dismiss the screen and wait for the intro screen, so that the next pass
 * opens from the same place.
 */
#include "screens/spottings/MySpottingViewController.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/Base64.h"
#include "core/web/NetworkStatusMonitor.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "recognition/RecognitionState.h"
#include "recognition/RecordingSession.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/SpottingsViewController.h"

#include "SpottingScreenTest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::net::Reachability;
using recognition::RecognitionState;
using screens::IntroSceneViewController;
using screens::MySpottingViewController;

// gtest names the tests after this fixture.
class MySpottingTest : public spotting_tests::SpottingScreenTest {};
using Alert = testing_support::ScreenHarness::Alert;
using spotting_tests::MakeSpotting;
using spotting_tests::Positive;
using spotting_tests::kIdentifyPath;

// Opens the screen once for each mix of bird, result and reachability. Having a bird decides
// picture, detail and share together; reachability only chooses which of the two offers a spotting
// without a bird gets.
TEST_F(MySpottingTest, ViewStatesFollowTheBirdTheResultAndTheServicesReach) {
    const struct {
        const char* name;
        // Absent means no bird. A key the catalogue lacks, such as "dodo", has to end the same
        // way: the loop expects the key to be gone from the spotting once the screen is open.
        std::optional<std::string> birdKey;
        // Absent means that the spotting has no result, which hides the candidates' area as well
        // as leaving it without rows.
        std::optional<std::vector<std::string>> candidates;
        bool reachable;
        // What the user sees.
        std::string birdName;
        // At most one of recognise and offline is true in a row, and both are false when the
        // spotting has a known bird, whatever the reachability.
        bool picture, detail, share, recognise, offline, candidatesShown;
        int rows;
    } cases[] = {
        {"known bird with result", "blue_tit", std::vector<std::string>{"blue_tit", "great_tit", "european_robin"}, true,
         "Eurasian Blue Tit", true, true, true, false, false, true, 3},
        {"known bird without result", "blue_tit", std::nullopt, false, "Eurasian Blue Tit", true, true, true, false,
         false, false, 0},
        {"unknown bird with result, reachable", std::nullopt, std::vector<std::string>{"great_tit", "dunnock"}, true, "",
         false, false, false, true, false, true, 2},
        {"unknown bird without result, reachable", "", std::nullopt, true, "", false, false, false, true, false, false,
         0},
        {"unknown bird, unreachable", std::nullopt, std::vector<std::string>{"great_tit"}, false, "", false, false,
         false, false, true, true, 1},
        {"bird key the catalogue lacks", "dodo", std::nullopt, false, "", false, false, false, false, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before Open, because the offer is checked as soon as the screen is there.
        SetServiceReachable(c.reachable);
        auto spotting = MakeSpotting(c.birdKey, c.candidates);
        // Gives each spotting a recording of its own. Without one the screen makes a different
        // offer, even when the service is out of reach.
        spotting->SetRecordingPath(Recording("own.m4a"));
        auto* screen = Open(spotting);
        ASSERT_NE(screen, nullptr);

        EXPECT_EQ(screen->labelTitle->Text(), spotting->DateText2());
        EXPECT_EQ(screen->labelBirdName->Text(), c.birdName);
        // The table says what is visible while the views say what is hidden, hence the negations.
        // The share button stays visible and is only disabled.
        EXPECT_EQ(!screen->imageBird->Hidden(), c.picture);
        EXPECT_EQ(!screen->btnShowBirdDetail->Hidden(), c.detail);
        EXPECT_EQ(screen->btnShareOutlet->Enabled(), c.share);
        EXPECT_EQ(!screen->ViewRecognize->Hidden(), c.recognise);
        EXPECT_EQ(!screen->ViewRecognizeOffline->Hidden(), c.offline);
        EXPECT_EQ(!screen->ViewResultDetails->Hidden(), c.candidatesShown);
        EXPECT_EQ(Rows(*screen), c.rows);
        EXPECT_FALSE(screen->imagePencilEditOutlet->Hidden()) << "no description yet";
        if (c.picture) {
            EXPECT_NE(screen->imageBird->GetImage(), nullptr);
        } else {
            EXPECT_EQ(spotting->BirdKey(), std::nullopt) << "an unknown key is dropped";
        }

        // The next pass presents its own screen, so this one must be gone and the intro screen
        // back on top first.
        screen->DismissViewController(false);
        WaitForTopScreen<IntroSceneViewController>();
    }
}

// The start screen's offer keeps a failed recording as a spotting without a
// bird, a description or a recording of its own.
TEST_F(MySpottingTest, AKeptFailedRecordingIsSavedWithTheSessionsLastRecordingAndRecognisedFromIt) {
    // The content is recognisable text, so that the request body can show which file was read.
    const std::string sessionRecording = Recording("slot2.m4a", "the session's last recording");
    // Set before the screen is made: the kept spotting has no path of its own, and this session
    // path is what recognition and saving go back to.
    RecognitionState::Instance().SetRecordingPath(sessionRecording);
    auto* screen =
        Present(MySpottingViewController::ForKeptRecording(Storyboard(), MySpottingViewController::kKeptSpottingName));
    ASSERT_NE(screen, nullptr);
    const auto spotting = screen->CurrentSpotting();
    EXPECT_EQ(screen->labelTitle->Text(), spotting->DateText2());
    EXPECT_TRUE(screen->imageBird->Hidden());
    EXPECT_FALSE(screen->ViewRecognize->Hidden());

    // A success whose list of matches is empty, unlike the plain "Success": false answer used for
    // a negative result.
    service.SetAnswer("POST", kIdentifyPath, {200, Positive({})});
    Tap("btnRecognize");
    ASSERT_TRUE(service.WaitForRequests(1));
    // The whole body is one JSON string, in quotes, holding the Base64 form of the file's bytes;
    // it is not an object with fields.
    EXPECT_EQ(service.Requests()[0].body, nlohmann::json(core::Base64::Encode("the session's last recording")).dump());
    // A "yes" without candidates names no bird, so it counts as a "no": the
    // spotting stays without one, and the animation stops.
    ASSERT_TRUE(WaitUntil([&] { return spotting->Result() != nullptr; }));
    // The wait ends as soon as the result is set. Work still queued at that moment has to run
    // before the animation and the views are checked.
    RunPending();
    EXPECT_FALSE(screen->imageCircleImage->IsAnimating());
    EXPECT_EQ(spotting->BirdKey(), std::nullopt);
    // Compares the result objects themselves, not their content: the spotting must not share the
    // session's result here, though it does after an answer that names candidates.
    EXPECT_NE(spotting->Result(), RecognitionState::Instance().Result()) << "an empty result of its own";
    // The area shows because a result now exists, even though that result has no rows to list.
    EXPECT_FALSE(screen->ViewResultDetails->Hidden());
    EXPECT_EQ(Rows(*screen), 0);
    EXPECT_FALSE(screen->btnShareOutlet->Enabled());

    Tap("btnSave");
    // Stops the test here if there is no path, since the next lines dereference it.
    ASSERT_TRUE(spotting->RecordingPath());
    EXPECT_NE(*spotting->RecordingPath(), sessionRecording) << "a copy kept apart from the recorder slots";
    EXPECT_TRUE(fs::exists(*spotting->RecordingPath()));
    EXPECT_TRUE(RecognitionState::Instance().ResultSaved());
    auto stored = Stored(spotting->Id());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->RecordingPath(), spotting->RecordingPath());
}

// Follows a choice from the chooser back to the screen: the spotting, the label, the picture and
// the detail page must all move to the new bird, and the choice must be applied only once.
TEST_F(MySpottingTest, ABirdChosenInTheChooserBecomesTheSpottingsBirdAndMarksItNotSaved) {
    auto spotting = MakeSpotting("blue_tit", std::vector<std::string>{"blue_tit", "great_tit"});
    // Starts as saved, so that the false expected further down can only come from the choice.
    spotting->SetSaved(true);
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);

    // The chooser opens on the spotting's bird; the next one on its wheel is the great tit.
    Tap(*screen->btnSelectedBird);
    auto* chooser = WaitForTopScreen<screens::SelectBirdViewController>();
    ASSERT_NE(chooser, nullptr);
    // One step on from the blue tit, where the wheel opened, is the great tit.
    TurnPicker(*chooser->pickerBirdList, 1);
    Tap("btnOK");
    ASSERT_EQ(WaitForTopScreen<MySpottingViewController>(), screen);

    EXPECT_EQ(screen->labelBirdName->Text(), "Great Tit");
    EXPECT_EQ(spotting->BirdKey(), "great_tit");
    EXPECT_FALSE(spotting->Saved());
    // The value handed back by the chooser is used up. Were it kept, the next return to this
    // screen would apply it again.
    EXPECT_EQ(screen->CallBackValue(), std::nullopt);
    // Loaded separately from the screen's picture, so the native images are compared and not the
    // objects around them.
    const auto picture = platform::graphics::Image::FromFile(platform::Files::Resource("birds/great_tit.png"));
    ASSERT_NE(screen->imageBird->GetImage(), nullptr);
    EXPECT_EQ(screen->imageBird->GetImage()->Native(), picture->Native());
    EXPECT_EQ(Rows(*screen), 2) << "the candidates stay";

    // The detail page must open on the newly chosen bird and not on the one the screen was opened
    // with.
    Tap(*screen->btnShowBirdDetail);
    auto* page = WaitForTopScreen<screens::ArchiveSingleBirdViewController>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ShownBird(), nullptr);
    EXPECT_EQ(page->ShownBird()->Key(), "great_tit");
    page->DismissViewController(false);
    ASSERT_EQ(WaitForTopScreen<MySpottingViewController>(), screen);

    // Coming back from a screen that chose nothing changes nothing.
    spotting->SetSaved(true);
    // Saved was set to true just before, so a bird applied a second time would show here as false.
    CoverAndReturn(*screen);
    EXPECT_EQ(spotting->BirdKey(), "great_tit");
    EXPECT_TRUE(spotting->Saved());
}

// A spotting added with the list's add button has no recording and no
// result: nothing else is played or sent for it, and its bird comes from the chooser.
TEST_F(MySpottingTest, AHandMadeSpottingIsNotRecognisedFromAnotherRecordingAndGetsItsBirdFromTheChooser) {
    // A recording that must not be used: the session has one, but it belongs to something else,
    // and this spotting must neither play, send nor store it.
    RecognitionState::Instance().SetRecordingPath(Recording("slot1.m4a", "an earlier session's recording"));
    // The key the list gives a new spotting counts as no bird, so the screen shows the offer and
    // no detail page.
    auto spotting = MakeSpotting(std::string(screens::SpottingsViewController::kNewSpottingBirdKey));
    SetServiceReachable(false);  // nothing to send either way: the offer asks for the bird
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    // With a recording, an unreachable service would bring up the offline view. Without one the
    // recognise view shows instead, with a hint in place of its hidden button.
    EXPECT_FALSE(screen->ViewRecognize->Hidden());
    EXPECT_TRUE(screen->ViewRecognizeOffline->Hidden());
    EXPECT_EQ(screen->labelRecognizeHint->Text(), MySpottingViewController::kNothingToRecogniseText);
    EXPECT_TRUE(screen->btnRecognize->Hidden());
    EXPECT_FALSE(screen->btnPlayOwnSound->Enabled());

    // Asked all the same, it says why nothing is sent.
    screen->btnRecognizeAction(nullptr);
    ASSERT_TRUE(WaitForAlert());
    // The texts come as title first, then message, and the first button closes the alert.
    EXPECT_EQ(PressAlertButton(0).texts, (std::vector<std::string>{MySpottingViewController::kNoRecordingTitle,
                                                                    MySpottingViewController::kNoRecordingMessage}));
    EXPECT_EQ(service.RequestCount(), 0u);
    EXPECT_FALSE(screen->imageCircleImage->IsAnimating());

    Tap(*screen->btnSelectedBird);
    auto* chooser = WaitForTopScreen<screens::SelectBirdViewController>();
    ASSERT_NE(chooser, nullptr);
    // Row 1 is read next, so the wheel needs at least two rows.
    ASSERT_GE(chooser->Rows.size(), 2u);
    // Takes the name from the wheel itself and looks the bird up by it, so the test does not
    // depend on which bird comes second.
    const std::string name = chooser->Rows[1];
    const auto bird = core::BirdDatabase::Instance().GetBirdByName(name);
    ASSERT_NE(bird, nullptr);
    // One step has to land on row 1, which relies on the wheel starting at row 0 when the spotting
    // has no bird.
    TurnPicker(*chooser->pickerBirdList, 1);
    Tap("btnOK");
    ASSERT_EQ(WaitForTopScreen<MySpottingViewController>(), screen);

    EXPECT_EQ(spotting->BirdKey(), bird->Key());
    // A bird from the chooser shows its name as DisplayText gives it, while a bird taken from an
    // answer shows the name as stored.
    EXPECT_EQ(screen->labelBirdName->Text(), core::DisplayText::Of(name));
    EXPECT_FALSE(screen->imageBird->Hidden());
    EXPECT_FALSE(screen->btnShowBirdDetail->Hidden());
    EXPECT_TRUE(screen->btnShareOutlet->Enabled());
    // With a bird chosen there is nothing left to ask for, so the offer goes away.
    EXPECT_TRUE(screen->ViewRecognize->Hidden());

    Tap("btnSave");
    const auto stored = Stored(spotting->Id());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->BirdKey(), bird->Key());
    EXPECT_EQ(stored->RecordingPath(), std::nullopt) << "no other recording is kept with it";
}

// Both passes get the same answer. The candidates are replaced either way, but the first candidate
// becomes the bird only where there was none: blue_tit stays blue_tit, and an absent key becomes
// great_tit.
TEST_F(MySpottingTest, APositiveReRecognitionReplacesTheCandidatesAndGivesABirdOnlyToASpottingWithout) {
    const struct {
        const char* name;
        std::optional<std::string> birdKey;
        std::string keyAfter;
        std::string nameShown;  // a bird taken from the answer shows its name as stored
    } cases[] = {
        {"spotting with a bird", "blue_tit", "blue_tit", "Eurasian Blue Tit"},
        {"spotting without a bird", std::nullopt, "great_tit", "Great Tit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One old candidate against two in the answer: two rows afterwards show that the list was
        // replaced and not extended, which would give three.
        auto spotting = MakeSpotting(c.birdKey, std::vector<std::string>{"blue_tit"});
        spotting->SetRecordingPath(Recording("own.m4a"));
        spotting->SetSaved(true);
        auto* screen = Open(spotting);
        ASSERT_NE(screen, nullptr);
        // Used only in the pass that has a bird, to show that its picture stays the same.
        const auto pictureBefore = screen->imageBird->GetImage();

        service.SetAnswer("POST", kIdentifyPath, {200, Positive({"great_tit", "dunnock"})});
        // Called directly and not through the button, because the view offering recognition is
        // hidden for a spotting that already has a bird.
        auto recognising = screen->Recognize(*spotting->RecordingPath());
        ASSERT_TRUE(WaitUntil([&] { return recognising.IsCompleted(); }));
        RunPending();

        // After an answer with candidates the spotting and the session hold the same result
        // object.
        EXPECT_EQ(spotting->Result(), RecognitionState::Instance().Result());
        // A new result is an unsaved change, so the flag set above has to fall.
        EXPECT_FALSE(spotting->Saved());
        EXPECT_EQ(Rows(*screen), 2);
        EXPECT_EQ(spotting->BirdKey(), c.keyAfter);
        EXPECT_EQ(screen->labelBirdName->Text(), c.nameShown);
        EXPECT_FALSE(screen->imageBird->Hidden());
        if (c.birdKey) {
            EXPECT_EQ(screen->imageBird->GetImage()->Native(), pictureBefore->Native());
        }
        EXPECT_TRUE(screen->btnShareOutlet->Enabled());
        EXPECT_FALSE(screen->btnShowBirdDetail->Hidden());
        EXPECT_TRUE(screen->ViewRecognize->Hidden());
        EXPECT_FALSE(screen->ViewResultDetails->Hidden());

        screen->DismissViewController(false);
        WaitForTopScreen<IntroSceneViewController>();
    }
}

// A plain "no" and a recording that cannot be read must end alike: an empty result, the
// not-recognised text and the placeholder picture. They differ only in whether a request goes out.
TEST_F(MySpottingTest, ANegativeOrUnreadableReRecognitionEmptiesTheResultAndShowsThePlaceholder) {
    const struct {
        const char* name;
        bool readable;
        // With the file gone there is nothing to send, so the count has to stay at zero.
        std::size_t requests;
    } cases[] = {{"negative answer", true, 1}, {"recording missing", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is compared exactly, so requests from the pass before must not be included.
        service.ClearRequests();
        auto spotting = MakeSpotting(std::nullopt, std::vector<std::string>{"great_tit", "dunnock"});
        const std::string recording = Recording("own.m4a");
        spotting->SetRecordingPath(recording);
        spotting->SetSaved(true);
        // Kept to tell when recognition has finished: the outcome is a new result object, so the
        // wait below watches for a different one. Waiting for a result that is not null would end
        // at once.
        const auto earlier = spotting->Result();
        auto* screen = Open(spotting);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(Rows(*screen), 2);
        if (!c.readable) fs::remove(recording);  // gone while the screen shows

        service.SetAnswer("POST", kIdentifyPath, {200, R"({"Success": false})"});
        Tap("btnRecognize");
        ASSERT_TRUE(WaitUntil([&] { return spotting->Result() != earlier; }));
        RunPending();

        EXPECT_EQ(service.RequestCount(), c.requests);
        ASSERT_NE(spotting->Result(), nullptr);
        // A missing list and an empty one both count as no candidates. The missing case is tested
        // first, because the second test dereferences the list.
        EXPECT_TRUE(!spotting->Result()->Matches() || spotting->Result()->Matches()->empty());
        EXPECT_EQ(Rows(*screen), 0);
        EXPECT_EQ(screen->labelRecognizeText->Text(), MySpottingViewController::kNotRecognisedText);
        // The spotting still has no bird, so the label falls back to the name used for a kept
        // recording.
        EXPECT_EQ(screen->labelBirdName->Text(), MySpottingViewController::kKeptSpottingName);
        const auto placeholder =
            platform::graphics::Image::FromFile(platform::Files::Resource(MySpottingViewController::kUnknownBirdPicture));
        ASSERT_NE(screen->imageBird->GetImage(), nullptr);
        EXPECT_EQ(screen->imageBird->GetImage()->Native(), placeholder->Native());
        EXPECT_FALSE(screen->imageBird->Hidden());
        EXPECT_FALSE(screen->btnShareOutlet->Enabled());
        // The offer is withdrawn once there is an outcome, while the empty result area stays. A
        // request that fails outright keeps the offer instead.
        EXPECT_TRUE(screen->ViewRecognize->Hidden());
        EXPECT_FALSE(screen->ViewResultDetails->Hidden());
        EXPECT_FALSE(screen->imageCircleImage->IsAnimating());
        // Unlike a positive answer, this outcome does not mark the spotting as changed.
        EXPECT_TRUE(spotting->Saved()) << "stored only when next saved";
        EXPECT_EQ(spotting->BirdKey(), std::nullopt);

        screen->DismissViewController(false);
        WaitForTopScreen<IntroSceneViewController>();
    }
}

// A request that fails stops the animation, says what failed in the words of
// the recording screens, and leaves the spotting and the screen as they were.
TEST_F(MySpottingTest, AFailedReRecognitionSaysWhatFailedAndChangesNothing) {
    using recognition::RecordingSession;
    // Kept so that each pass can put the original bundle back before the next one starts.
    const auto bundle = platform::Platform::Instance().Get<platform::Bundle>();
    const struct {
        testing_support::TestRecognitionService::Answer answer;
        bool serviceGone;
        // The full message after the alert's title. The first row expects the error text followed
        // by " (status 500)."; the other two add only a full stop.
        std::string told;
    } cases[] = {
        {{500, "down"}, false, std::string(RecordingSession::kErrorAnswerText) + " (status 500)."},
        {{200, "not an answer", "text/plain"}, false, std::string(RecordingSession::kUnreadableAnswerText) + "."},
        {{200, Positive({"great_tit"})}, true, std::string(RecordingSession::kUnreachableText) + "."},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.told);
        // A copy taken from the original bundle in each pass, so that the closed address is set
        // only where serviceGone asks for it.
        auto info = bundle->Info();
        if (failure.serviceGone)
            info[platform::Bundle::kServiceBaseAddressKey] =
                testing_support::TestRecognitionService::ClosedBaseAddress();
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(info));
        // Even the unreachable case has a good answer waiting. If the request did arrive, the
        // screen would show a result and raise no alert.
        service.SetAnswer("POST", kIdentifyPath, failure.answer);
        auto spotting = MakeSpotting(std::nullopt, std::vector<std::string>{"great_tit"});
        spotting->SetRecordingPath(Recording("own.m4a"));
        spotting->SetSaved(true);
        const auto earlier = spotting->Result();
        auto* screen = Open(spotting);
        ASSERT_NE(screen, nullptr);

        Tap("btnRecognize");
        ASSERT_TRUE(WaitForAlert());
        EXPECT_EQ(PressAlertButton(0),
                  (Alert{{MySpottingViewController::kRecognizeFailedTitle, failure.told},
                         {recognition::RecordingSession::kCommonButtonText}}));
        EXPECT_FALSE(screen->imageCircleImage->IsAnimating());
        // The very same result object as before, not an equal or an emptied one.
        EXPECT_EQ(spotting->Result(), earlier);
        EXPECT_EQ(spotting->BirdKey(), std::nullopt);
        EXPECT_TRUE(spotting->Saved());
        // The offer is still there, so the user can try again. The picture stays hidden too: the
        // placeholder belongs to a recognition that ended without a bird.
        EXPECT_FALSE(screen->ViewRecognize->Hidden());
        EXPECT_TRUE(screen->imageBird->Hidden());
        EXPECT_EQ(Rows(*screen), 1);

        screen->DismissViewController(false);
        WaitForTopScreen<IntroSceneViewController>();
        platform::Platform::Instance().Install(bundle);
    }
}

// Save stores what changed, a typed note too, whether or not Done ended it;
// an unchanged spotting is not stored (nor announced) again.
TEST_F(MySpottingTest, SaveStoresAChangedSpottingAndATypedNoteWithOrWithoutDone) {
    auto spotting = MakeSpotting("blue_tit", std::vector<std::string>{"blue_tit"}, std::string("At the pond"));
    spotting->SetRecordingPath(Recording("own.m4a"));
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->imagePencilEditOutlet->Hidden());

    Tap("btnSave");
    ASSERT_TRUE(spotting->Saved());
    ASSERT_NE(Stored(spotting->Id()), nullptr);
    EXPECT_EQ(Stored(spotting->Id())->Description(), "At the pond");
    EXPECT_EQ(spotting->RecordingPath(), Recording("own.m4a")) << "an own recording is kept as it is";
    // The first save sends a single request. Waiting for it here gives the count after the second
    // tap a fixed starting point: still one means that nothing was sent again.
    ASSERT_TRUE(service.WaitForRequests(1));
    Tap("btnSave");
    EXPECT_EQ(service.RequestCount(), 1u) << "nothing changed, nothing stored";

    // The text changes without an edit being started or ended, so Save has to fetch the note from
    // the text view itself.
    screen->textDescription->SetText("At the pond, early morning");
    Tap("btnSave");
    EXPECT_EQ(Stored(spotting->Id())->Description(), "At the pond, early morning") << "stored without Done";

    // Starts the edit by hand and ends it with Done, the other way for a note to reach the
    // spotting.
    screen->EditingStarted(*screen->textDescription);
    screen->textDescription->SetText("At the pond, at dusk");
    Tap(*screen->btnEditDone);
    // Done takes the note over but does not store it; the spotting counts as changed until Save is
    // tapped.
    EXPECT_FALSE(spotting->Saved());
    Tap("btnSave");
    EXPECT_EQ(Stored(spotting->Id())->Description(), "At the pond, at dusk");
    EXPECT_EQ(TopScreen(), screen) << "the screen stays open";
}

// Makes the first save fail, then lets a second one through. The failure must leave both saved
// flags down, as otherwise the second tap would find nothing to store.
TEST_F(MySpottingTest, ASaveThatFailsSaysSoAndWhyAndCanBeTriedAgain) {
    auto spotting = MakeSpotting("blue_tit", std::vector<std::string>{"blue_tit"}, std::string("At the pond"));
    spotting->SetRecordingPath(Recording("own.m4a"));
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    auto& database = *core::SpottingDatabase::Instance().Connection();
    // SQLite then refuses every write on this connection while reads go on working.
    database.Execute("PRAGMA query_only = ON");  // as a read-only file

    // Arranged before the tap, so that the alert gets its first button pressed when the failing
    // save raises it.
    AnswerNextAlert(0);
    // Whatever the failing write prints to stderr is collected and dropped, to keep it out of the
    // test's output.
    testing::internal::CaptureStderr();
    Tap("btnSave");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(WaitUntil([&] { return !AnsweredAlerts().empty(); }));
    EXPECT_EQ(AnsweredAlerts().front().texts,
              (std::vector<std::string>{MySpottingViewController::kNotSavedTitle,
                                        std::string(MySpottingViewController::kNotSavedMessage) +
                                            core::SpottingDatabase::kReadOnlyReason}));
    EXPECT_FALSE(spotting->Saved());
    EXPECT_FALSE(RecognitionState::Instance().ResultSaved()) << "the result screen still offers saving";

    // The connection belongs to the shared database, so writing has to be allowed again before the
    // retry can succeed.
    database.Execute("PRAGMA query_only = OFF");
    Tap("btnSave");
    EXPECT_TRUE(spotting->Saved());
    EXPECT_NE(Stored(spotting->Id()), nullptr);
    // Still the one alert from the failed save: the successful retry says nothing.
    EXPECT_EQ(AnsweredAlerts().size(), 1u);
}

TEST_F(MySpottingTest, EditingRaisesTheDescriptionAboveTheKeyboardAreaAndEndingReturnsIt) {
    auto* screen = Open(MakeSpotting("blue_tit"));
    ASSERT_NE(screen, nullptr);
    // Read before editing moves the view, as the place it has to return to.
    const ui::Point resting = screen->ViewDescriptionText->Center();
    EXPECT_EQ(screen->RestingCenter(), resting);
    EXPECT_TRUE(screen->btnEditDone->Hidden());

    // Only gives the widget the focus. The screen has to notice the edit by itself, with no direct
    // call to EditingStarted.
    screen->textDescription->Widget()->setFocus();
    RunPending();
    ASSERT_EQ(screen->EditingFrame(), screen->textDescription->Frame()) << "begins through the text view";
    // Puts the view's lower edge one editing frame above the window's bottom. With a window height
    // of 600, a frame of 100 and a view of 200, the centre is 600 - 100 - 100 = 400 and the lower
    // edge is at 500.
    const double raised = ui::Window::kHeight - screen->EditingFrame().Height -
                          screen->ViewDescriptionText->Bounds().Height / 2;
    // Only the height changes; the horizontal position is that of the resting view.
    EXPECT_EQ(screen->ViewDescriptionText->Center(), (ui::Point{resting.X, raised}));
    EXPECT_DOUBLE_EQ(screen->ViewDescriptionTextBackground->Alpha(), 1.0);
    EXPECT_EQ(screen->textDescription->TextColor(), MySpottingViewController::kEditingTextColor);
    EXPECT_FALSE(screen->btnEditDone->Hidden());
    EXPECT_TRUE(screen->imagePencilEditOutlet->Hidden());

    Tap(*screen->btnEditDone);
    EXPECT_EQ(screen->ViewDescriptionText->Center(), resting);
    // The background is opaque while editing and goes back to this faint value afterwards.
    EXPECT_DOUBLE_EQ(screen->ViewDescriptionTextBackground->Alpha(), 0.2);
    EXPECT_EQ(screen->textDescription->TextColor(), MySpottingViewController::kRestingTextColor);
    EXPECT_TRUE(screen->btnEditDone->Hidden());
    EXPECT_TRUE(screen->imagePencilEditOutlet->Hidden()) << "the next appearance decides";
}

// How the note card shows its text: the index of the first line in sight,
// and whether a line shows cut at the card's upper or lower edge.
struct NoteInSight {
    int firstLine = -1;
    bool cutLine = false;
};

// Compares each laid-out line with the visible strip in document coordinates: the scroll bar's
// value is the strip's top, and adding the viewport's height gives its bottom. A paragraph that
// wraps counts as several lines.
NoteInSight InSight(const ui::TextView& note) {
    // The note's widget has to be a QTextEdit; for another kind the cast gives null and the next
    // lines would fail.
    auto* edit = qobject_cast<QTextEdit*>(note.Widget());
    NoteInSight sight;
    const double top = edit->verticalScrollBar()->value();
    const double bottom = top + edit->viewport()->height();
    int index = 0;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        const double blockTop = edit->document()->documentLayout()->blockBoundingRect(block).top();
        // The index advances in the loop header, so lines skipped by the continue below are still
        // counted and numbering runs on across the blocks.
        for (int i = 0; i < block.layout()->lineCount(); ++i, ++index) {
            const QTextLine line = block.layout()->lineAt(i);
            // A line's position is relative to its block: in a block starting at 40, a line at 15
            // has its top at 55.
            const double lineTop = blockTop + line.y();
            const double lineBottom = lineTop + line.height();
            // Half a pixel of tolerance absorbs rounding. With the top at 30, a line ending at
            // 30.4 is out of sight, and one starting at 29.7 is in sight and not cut.
            if (lineBottom <= top + 0.5 || lineTop >= bottom - 0.5) continue;  // out of sight
            if (sight.firstLine < 0) sight.firstLine = index;
            // One cut line is enough, at either edge. With the bottom at 100, a line from 90 to
            // 106 sets the flag, and later whole lines do not clear it.
            sight.cutLine = sight.cutLine || lineTop < top - 0.5 || lineBottom > bottom + 0.5;
        }
    }
    return sight;
}

// The resting card shows whole lines from the note's start: when the screen
// opens, and again after Done, wherever the typing left the text.
TEST_F(MySpottingTest, TheRestingNoteShowsWholeLinesFromItsStart) {
    std::string note;
    // Has to be more than the card can hold, because the test needs the text to scroll.
    for (int line = 1; line <= 12; ++line) note += "Line " + std::to_string(line) + " of a long note about the bird.\n";
    auto* screen = Open(MakeSpotting("blue_tit", std::nullopt, note));
    ASSERT_NE(screen, nullptr);
    auto sight = InSight(*screen->textDescription);
    EXPECT_EQ(sight.firstLine, 0);
    EXPECT_FALSE(sight.cutLine);

    QWidget* edit = screen->textDescription->Widget();
    edit->setFocus();  // as a click into the note gives it the keys
    // Ctrl+End moves the cursor to the end of the note, so the typing below happens out of the
    // card's first view.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(edit, &end);
    for (char key : std::string("More.")) {
        // Carries the character as text with no key code, which is enough for the edit to insert
        // it. sendEvent delivers at once, so the event may live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
        QApplication::sendEvent(edit, &press);
    }
    RunPending();
    // Makes sure that the text really has scrolled. Otherwise the checks after Done would hold
    // without Done having moved anything.
    ASSERT_GT(InSight(*screen->textDescription).firstLine, 0) << "typing at the end scrolls there";

    Tap(*screen->btnEditDone);
    sight = InSight(*screen->textDescription);
    EXPECT_EQ(sight.firstLine, 0);
    EXPECT_FALSE(sight.cutLine);
}

// The spotting has no recording, so the path handed to Open is what plays. A second tap stops the
// first player and starts a new one from the beginning.
TEST_F(MySpottingTest, PlayingTheOwnRecordingTwiceStartsItAgainAndASpottingWithoutOneHearsTheSession) {
    const std::string sessionRecording = Recording("slot1.m4a");
    auto spotting = MakeSpotting("blue_tit");
    auto* screen = Open(spotting, sessionRecording);
    ASSERT_NE(screen, nullptr);

    Tap("btnPlayOwnSound");
    Tap("btnPlayOwnSound");
    const auto players = audio->Players();
    // One player for each tap, in order; the old player is not reused, and the screen holds on to
    // the newest.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->Path(), sessionRecording);
    EXPECT_FALSE(players[0]->IsPlaying());
    EXPECT_TRUE(players[1]->IsPlaying());
    EXPECT_EQ(screen->Player(), players[1]);

    // Ends the sound as if it had played through.
    players[1]->Finish();
    RunPending();
    EXPECT_FALSE(players[1]->IsPlaying());
}

TEST_F(MySpottingTest, DeleteRemovesTheSpottingAndClosesTheScreenAtOnce) {
    auto spotting = MakeSpotting("blue_tit");
    spotting->SetRecordingPath(Recording("own.m4a"));
    // Listed, stored and, further down, playing: the spotting is put in each place that Delete has
    // to clear.
    core::SpottingManager::Instance().AddToList(spotting);
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    Tap("btnSave");
    ASSERT_NE(Stored(spotting->Id()), nullptr);
    Tap("btnPlayOwnSound");

    Tap("btnDelete");

    // Checked straight after the tap, before the wait for the intro screen: the deletion does not
    // depend on the screen having finished closing.
    EXPECT_EQ(screen->CurrentSpotting(), nullptr);
    EXPECT_EQ(audio->Playing(), nullptr);
    EXPECT_EQ(Stored(spotting->Id()), nullptr);
    const auto& listed = core::SpottingManager::Instance().Spottings()->Items();
    // Looks for this very object in the list, not for one with the same id.
    EXPECT_EQ(std::find(listed.begin(), listed.end(), spotting), listed.end());
    // Delete takes the recording's file along with the stored spotting.
    EXPECT_FALSE(fs::exists(documents.Path() / "Recordings" / "own.m4a"));
    EXPECT_NE(WaitForTopScreen<IntroSceneViewController>(), nullptr);
}

// The screen closes when the app goes into the background, so that no sound
// of it plays on there; under another screen, or once gone, it does not.
TEST_F(MySpottingTest, GoingIntoTheBackgroundStopsTheSoundAndClosesTheScreen) {
    auto spotting = MakeSpotting("blue_tit");
    spotting->SetRecordingPath(Recording("own.m4a"));
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    auto& notifications = platform::NotificationCenter::Default();

    // A plain screen on top, so that the notification finds the spotting screen covered.
    auto cover = ui::ViewController::Make<ui::ViewController>();
    screen->PresentViewController(cover, false);
    WaitUntil([&] { return TopScreen() == cover.get(); });
    notifications.Post(MySpottingViewController::kObservedNotification);
    RunPending();
    EXPECT_EQ(TopScreen(), cover.get()) << "a covered screen stays";
    cover->DismissViewController(false);
    ASSERT_EQ(WaitForTopScreen<MySpottingViewController>(), screen);

    Tap("btnPlayOwnSound");
    ASSERT_NE(audio->Playing(), nullptr);
    notifications.Post(MySpottingViewController::kObservedNotification);
    RunPending();
    EXPECT_EQ(audio->Playing(), nullptr);
    EXPECT_NE(WaitForTopScreen<IntroSceneViewController>(), nullptr);

    // Posted once more after the screen has closed: nothing may react, and the intro screen has to
    // stay on top.
    notifications.Post(MySpottingViewController::kObservedNotification);
    RunPending();
    EXPECT_EQ(TopScreen(), intro_);
}

// A name lookup that hangs must not hang the window: the screen shows the
// offline offer once the wait runs out.
class BlockingReachability final : public Reachability {
public:
    // Wakes probes that are still waiting, also when a failed assertion ends the test before its
    // own call to Release.
    ~BlockingReachability() override { Release(); }
    // Opens the gate for good. The flag changes under the lock, so a probe about to wait cannot
    // miss it, and calling this twice does no harm.
    void Release() {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
        gate_->opened.notify_all();
    }
    // The host does not matter: each probe, by name or by address, waits at the same gate.
    std::shared_ptr<platform::net::ReachabilityProbe> ForHostName(const std::string&) override {
        return std::make_shared<Probe>(gate_);
    }
    std::shared_ptr<platform::net::ReachabilityProbe> ForAddress(const std::string&) override {
        return std::make_shared<Probe>(gate_);
    }

private:
    // Shared with the probes: a probe may still be waking up when the test ends.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    class Probe final : public platform::net::ReachabilityProbe {
    public:
        explicit Probe(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
        // Blocks until the gate is open. The condition also covers a wake-up without cause and a
        // gate opened before the wait began. It then reports reachable, so an offline screen can
        // only come from a wait that ran out.
        std::optional<std::uint32_t> ReadFlags() override {
            std::unique_lock lock(gate_->mutex);
            gate_->opened.wait(lock, [&] { return gate_->open; });
            return Reachability::kReachable;
        }

    private:
        // Shared ownership keeps the mutex and the condition alive for a waiting probe after the
        // BlockingReachability object is gone.
        std::shared_ptr<Gate> gate_;
    };

    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

TEST_F(MySpottingTest, AHangingReachabilityTestCountsAsOfflineOnceItsWaitRunsOut) {
    auto blocking = std::make_shared<BlockingReachability>();
    // Has to be in place before Open, where the screen asks about the service.
    platform::Platform::Instance().Install<Reachability>(blocking);
    auto spotting = MakeSpotting(std::nullopt);
    spotting->SetRecordingPath(Recording("own.m4a"));
    // Returns while the probe is still blocked, which is the point of the test: the screen gives
    // up waiting by itself.
    auto* screen = Open(spotting);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->ViewRecognize->Hidden());
    EXPECT_FALSE(screen->ViewRecognizeOffline->Hidden());
    // Only after the checks, because a released probe answers reachable, the opposite of what they
    // expect.
    blocking->Release();
}

}  // namespace
