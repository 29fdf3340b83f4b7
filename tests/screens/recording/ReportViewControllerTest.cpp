/*
 * Drives the report screen from the result screen to the service's reply, with fake audio players
 * and a test service in place of the real ones. A recognition result put into the shared state
 * opens the result screen, whose report button leads to the screen under test and, from there, to
 * the bird chooser. The tests follow three things along this path: the number of plays handed
 * over, the one selected bird, and whether the report was taken. The shared state outlives the
 * screens, so a round that depends on it sets it first.
 */
#include "screens/recording/ReportViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "recognition/RecognitionState.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/recording/ResultViewController.h"
#include "platform/ui/views/PickerView.h"

#include "support/FakePlayerDevices.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using recognition::RecognitionState;
using screens::ReportViewController;
using screens::ResultViewController;
using screens::SelectBirdViewController;
using testing_support::FakePlayerDevices;
using Answer = testing_support::TestRecognitionService::Answer;

// The report screen as the user reaches it: from the result screen's report button.
class ReportScreenTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    // The players are replaced before a screen can play anything. The recording can therefore be
    // plain text: it just has to exist at the path kept in the shared state.
    void SetUp() override {
        players_ = FakePlayerDevices::Install();
        const auto recording = documents.Path() / "own.m4a";
        std::ofstream(recording) << "own recording";
        RecognitionState::Instance().SetRecordingPath(recording.string());
    }

    // The result screen over an answer with these candidates, best first.
    ResultViewController* OpenResult(const std::vector<std::string>& keys) {
        auto result = std::make_shared<core::RecognitionResult>();
        result->SetSuccess(true);
        for (const auto& key : keys) result->Matches()->push_back(std::make_shared<core::RecognitionMatch>(key, 50.0F));
        RecognitionState::Instance().SetResult(result);
        ShowScene(ResultViewController::kClassName);
        return result_ = WaitForTopScreen<ResultViewController>();
    }

    // With the default keys the third row is the blue tit, which the tests use to recognise the
    // name that is sent.
    ReportViewController* OpenReport(const std::vector<std::string>& keys = {"european_robin", "common_blackbird",
                                                                           "blue_tit", "great_tit"}) {
        if (!OpenResult(keys)) return nullptr;
        return OpenReportFromResult();
    }

    // Needs OpenResult to have succeeded before, as it taps a button of that screen. It can be
    // called again after going back, which gives a new report screen over the same result.
    ReportViewController* OpenReportFromResult() {
        Tap(*result_->resultReportOKButton);
        return WaitForTopScreen<ReportViewController>();
    }

    // Opens the chooser from the report screen.
    SelectBirdViewController* OpenChooser(ReportViewController& report) {
        Tap(*report.labelSelectedBird);
        return WaitForTopScreen<SelectBirdViewController>();
    }

    // The four candidates in row order, then the bird taken from the chooser. Comparing all five
    // at once also shows that the earlier selection was given up.
    std::vector<bool> Selection(ReportViewController& report) {
        return {report.selectBird1Button->Selected(), report.selectBird2Button->Selected(),
                report.selectBird3Button->Selected(), report.selectBird4Button->Selected(),
                report.selectChoosenBirdButton->Selected()};
    }

    std::shared_ptr<FakePlayerDevices> players_;
    ResultViewController* result_ = nullptr;
};

TEST_F(ReportScreenTest, TwoMatchesFillTwoRowsAndHideTheOthers) {
    auto* report = OpenReport({"european_robin", "common_blackbird"});
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->labelBird1->Text(), "European Robin");
    EXPECT_EQ(report->labelBird2->Text(), "Common Blackbird");
    EXPECT_EQ(report->labelBird3->Text(), "");
    EXPECT_EQ(report->labelBird4->Text(), "");
    EXPECT_FALSE(report->selectBird1Button->Hidden());
    EXPECT_FALSE(report->selectBird2Button->Hidden());
    EXPECT_TRUE(report->selectBird3Button->Hidden());
    EXPECT_TRUE(report->selectBird4Button->Hidden());
    // Nothing is selected when the screen opens, not even the best match, and without a selection
    // there is nothing to send.
    EXPECT_FALSE(report->sendReportButton->Enabled());
    EXPECT_EQ(Selection(*report), (std::vector<bool>(5, false)));
}

TEST_F(ReportScreenTest, PlayCountStartsFromTheResultScreensAndCountsOn) {
    ASSERT_NE(OpenResult({"european_robin"}), nullptr);
    for (int play = 0; play < 3; ++play) {
        Tap(*result_->playRecordingButton);
        // Each play is brought to its end before the next tap, so three taps are three complete
        // plays.
        players_->Playing()->Finish();
        RunPending();
    }
    auto* report = OpenReportFromResult();
    ASSERT_NE(report, nullptr);
    // The three plays on the result screen are taken over, so the report tells how often the user
    // has listened in all.
    EXPECT_EQ(report->PlayCount, 3);

    Tap(*report->currentPlayingButton);
    EXPECT_EQ(report->PlayCount, 4);
    // Disabled while the recording plays and enabled again by its end, so one play cannot be
    // counted twice.
    EXPECT_FALSE(report->currentPlayingButton->Enabled());
    players_->Playing()->Finish();
    RunPending();
    EXPECT_TRUE(report->currentPlayingButton->Enabled());

    // Each report screen starts over from the result screen's count.
    Tap("backButton");
    ASSERT_EQ(WaitForTopScreen<ResultViewController>(), result_);
    auto* again = OpenReportFromResult();
    ASSERT_NE(again, nullptr);
    // The fourth play belonged to the closed report screen and was not passed back, so the new one
    // starts from 3 and not from 4.
    EXPECT_EQ(again->PlayCount, 3);
}

TEST_F(ReportScreenTest, TheSendButtonPlaysTheRecordingFirstWhenItWasNeverPlayed) {
    auto* report = OpenReport();
    ASSERT_NE(report, nullptr);
    // A selection is needed first, since the send button is disabled without one.
    Tap(*report->selectBird1Button);
    const auto title = report->sendReportButton->Title();
    Tap(*report->sendReportButton);
    RunPending();
    ASSERT_NE(players_->Playing(), nullptr);
    // With a count of 0 the tap starts the recording and raises the count to 1 instead of sending.
    // The button stays enabled with the same title, ready for the tap that sends.
    EXPECT_EQ(report->PlayCount, 1);
    EXPECT_EQ(report->sendReportButton->Title(), title);
    EXPECT_TRUE(report->sendReportButton->Enabled());
    EXPECT_EQ(TopScreen(), report);
    // Nothing has left for the service, although a bird was selected and the button tapped.
    EXPECT_EQ(service.RequestCount(), 0u);
}

// The report goes out, the user is told whether the service took it, and the
// screen closes; only an accepted report thanks the user, sends the report
// event and disables the result screen's report button.
TEST_F(ReportScreenTest, TheSendButtonSendsTheSelectionAndTellsWhetherItWasTaken) {
    struct Case {
        const char* name;
        Answer answer;
        bool accepted;
    };
    // A good status is not enough: the second case answers 200 with another text and must be
    // treated like the failure with status 500.
    const Case cases[] = {
        {"accepted", Answer(200, RecognitionState::kReportAcceptedText, "text/plain"), true},
        {"refused", Answer(200, "NO", "text/plain"), false},
        {"failed", Answer(500, "", "text/plain"), false},
    };
    // Counts over everything sent so far, so a round has to compare the values before and after.
    // The label is read from events alone, since other hits need not have one.
    const auto reportEvents = [&] {
        std::size_t sent = 0;
        for (const auto& hit : analytics.Hits())
            if (hit["type"] == "event" && hit["label"] == core::AnalyticsTracker::kReportSentLabel) ++sent;
        return sent;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the count again for each round, so one request below means one from this round.
        service.ClearRequests();
        service.SetAnswer("GET", "/report", c.answer);
        // The accepted first round leaves this set, and the result screens of the following rounds
        // would then open with their report button disabled.
        RecognitionState::Instance().SetReportSent(false);
        auto* report = OpenReport();
        ASSERT_NE(report, nullptr);
        // One play beforehand, otherwise the send button would play the recording instead of
        // sending. It is also the 1 expected in the request.
        Tap(*report->currentPlayingButton);
        Tap(*report->selectBird3Button);
        const auto eventsBefore = reportEvents();
        Tap(*report->sendReportButton);
        // Stays disabled while the report is on its way, so it cannot go out twice.
        EXPECT_FALSE(report->sendReportButton->Enabled());
        ASSERT_TRUE(WaitForAlert());
        EXPECT_EQ(ShownAlert(), c.accepted ? (Alert{{ReportViewController::kAlertTitle, ReportViewController::kAlertMessage},
                                                    {ReportViewController::kAlertButton}})
                                           : (Alert{{ReportViewController::kNotSentTitle,
                                                     ReportViewController::kNotSentMessage},
                                                    {ReportViewController::kAlertButton}}));
        ASSERT_EQ(service.RequestCount(), 1u);
        const auto request = service.Requests().front();
        // The separator follows a single name as well, so it ends each name rather than standing
        // between two.
        EXPECT_EQ(request.Param("names"), "Eurasian Blue Tit" + std::string(ReportViewController::kNamesSeparator));
        EXPECT_EQ(request.Param("plays"), "1");
        // The bird came from a candidate row and not from the chooser.
        EXPECT_EQ(request.Param("chosen"), "False");
        // The report screen waits under the alert and closes when the alert's button is pressed.
        EXPECT_EQ(TopScreen(), report);

        PressAlertButton(0);
        ASSERT_EQ(WaitForTopScreen<ResultViewController>(), result_);
        // The difference leaves out the events of earlier rounds: 1 after the accepted report, 0
        // after the others.
        EXPECT_EQ(reportEvents() - eventsBefore, c.accepted ? 1u : 0u);
        EXPECT_EQ(RecognitionState::Instance().ReportSent(), c.accepted);
        // After a refusal or a failure the button stays enabled, so the user can try again from
        // the result screen.
        EXPECT_EQ(result_->resultReportOKButton->Enabled(), !c.accepted);
    }
}

TEST_F(ReportScreenTest, APickFromTheChooserReplacesTheCandidateAndACandidateReplacesThePick) {
    auto* report = OpenReport();
    ASSERT_NE(report, nullptr);
    // Selects a candidate first, so that the later check can show the pick taking its place.
    Tap(*report->selectBird2Button);

    auto* chooser = OpenChooser(*report);
    ASSERT_NE(chooser, nullptr);
    // Read from the chooser's own rows, so the test does not depend on which bird stands sixth in
    // the list.
    const std::string picked = chooser->Rows.at(5);
    ASSERT_EQ(chooser->pickerBirdList->SelectedRow(0), 0);
    // The picker opens on row 0, so row 5 can be reached by turning it and by nothing else.
    TurnPicker(*chooser->pickerBirdList, 5);
    Tap("btnOK");
    ASSERT_EQ(WaitForTopScreen<ReportViewController>(), report);
    EXPECT_EQ(report->labelSelectedBird->Title(), picked);
    // Row 2 is no longer selected: a report names either one candidate or the pick.
    EXPECT_EQ(Selection(*report), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(report->ChosenBirdSelected);
    EXPECT_TRUE(report->sendReportButton->Enabled());
    EXPECT_EQ(report->GetSelectedBirdNames(), picked + ReportViewController::kNamesSeparator);

    Tap(*report->selectBird3Button);
    // Selecting a candidate takes the pick out of the report but does not forget it, as the
    // chooser cancelled below shows.
    EXPECT_FALSE(report->ChosenBirdSelected);
    EXPECT_EQ(report->GetSelectedBirdNames(), "Eurasian Blue Tit" + std::string(ReportViewController::kNamesSeparator));

    // The pick outlives a chooser cancelled later: it is selected again on return.
    ASSERT_NE(OpenChooser(*report), nullptr);
    Tap("btnCancel");
    ASSERT_EQ(WaitForTopScreen<ReportViewController>(), report);
    // Coming back from the chooser selects the remembered pick even after Cancel, so the third
    // candidate loses its selection.
    EXPECT_EQ(Selection(*report), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(report->ChosenBirdSelected);
}

TEST_F(ReportScreenTest, CancellingTheChooserWithoutAPickKeepsTheCandidateButSendingWaitsForATap) {
    auto* report = OpenReport();
    ASSERT_NE(report, nullptr);
    Tap(*report->selectBird2Button);
    ASSERT_NE(OpenChooser(*report), nullptr);
    Tap("btnCancel");
    ASSERT_EQ(WaitForTopScreen<ReportViewController>(), report);
    EXPECT_EQ(Selection(*report), (std::vector<bool>{false, true, false, false, false}));
    // The candidate still looks selected, but coming back from the chooser has disabled sending
    // until a row is tapped again.
    EXPECT_FALSE(report->sendReportButton->Enabled());
    // Cancel stores no name, and with no earlier pick the value stays empty.
    EXPECT_FALSE(RecognitionState::Instance().ChosenBirdName());

    // A tap on the row already selected keeps it selected and enables sending.
    Tap(*report->selectBird2Button);
    EXPECT_TRUE(report->sendReportButton->Enabled());
}

TEST_F(ReportScreenTest, ANewReportForgetsThePickOfTheOneBefore) {
    auto* report = OpenReport();
    ASSERT_NE(report, nullptr);
    auto* chooser = OpenChooser(*report);
    ASSERT_NE(chooser, nullptr);
    // OK without turning the picker takes the row it opened on, so a pick exists afterwards.
    Tap("btnOK");
    ASSERT_EQ(WaitForTopScreen<ReportViewController>(), report);
    ASSERT_TRUE(RecognitionState::Instance().ChosenBirdName());
    EXPECT_TRUE(report->ChosenBirdSelected);

    Tap("backButton");
    ASSERT_EQ(WaitForTopScreen<ResultViewController>(), result_);
    auto* next = OpenReportFromResult();
    ASSERT_NE(next, nullptr);
    // Opening a new report clears the name in the shared state, which would otherwise carry over
    // from the closed screen.
    EXPECT_FALSE(RecognitionState::Instance().ChosenBirdName());
    EXPECT_FALSE(next->sendReportButton->Enabled());
    // Without a pick the button for the chosen bird has nothing to select, so all five stay off
    // and sending remains disabled.
    Tap(*next->selectChoosenBirdButton);
    EXPECT_EQ(Selection(*next), (std::vector<bool>(5, false)));
    EXPECT_FALSE(next->sendReportButton->Enabled());
}

}  // namespace
