/*
 * Runs RecordingSession on a virtual clock with fake recorders, while a test service receives its
 * requests. The session's timers come from HooksDouble, which also writes down the hook calls as
 * lines of text for the tests to compare. RecordAction starts a stopped session and stops a
 * running one. Advance waits after each virtual second until the answers are handled on the main
 * thread; tests that need an answer still under way move the clock directly and give the service a
 * real delay.
 */
#include "recognition/RecordingSession.h"

#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/Spotting.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "core/support/Base64.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/net/HttpError.h"
#include "recognition/RecognitionState.h"
#include "support/AnalyticsCapture.h"
#include "support/AudioFiles.h"
#include "support/FakeRecorder.h"
#include "support/FakeRecorderDevices.h"
#include "support/TempDocumentsFolder.h"
#include "support/TestRecognitionService.h"

#include <QObject>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::dispatch::MainThread;
using platform::dispatch::Timer;
using recognition::RecognitionState;
using recognition::RecordingSession;
using recognition::RecordingSessionHooks;
using testing_support::FakeRecorder;
using testing_support::FakeRecorderDevices;
using testing_support::TestRecognitionService;
using Answer = TestRecognitionService::Answer;
using Status = RecordingSessionHooks::Status;

constexpr const char* kIdentifyPath = "/identify";
// SetUp scripts this as the default answer: it shows nothing and leaves the session recording, so
// a test runs on until its own answer or the time limit.
const std::string kNegative = R"({"Success": false})";
const std::string kPositive = R"({"Success": true, "AnswerText": "answer", "Matches": [{"BirdKey": "robin", "Match": 0.9}]})";

const char* Name(Status status) {
    switch (status) {
        case Status::Started: return "started";
        case Status::Stopped: return "stopped";
        case Status::TenthSecond: return "tenth";
        case Status::NinthSecond: return "ninth";
        case Status::TimeLimit: return "time limit";
    }
    // The switch has no default case, so a compiler can warn when a new status has no name here;
    // "?" is for values outside the enum.
    return "?";
}

// A screen as the session sees it: every hook call, in order, on the main thread.
class HooksDouble final : public RecordingSessionHooks {
public:
    ~HooksDouble() override {
        for (auto& timer : timers) timer->Dispose();
    }
    void ShowStatus(Status status) override { Record(std::string("status ") + Name(status)); }
    void StartFrameAnimation(double seconds) override {
        // A stream writes 1.0 as "1" and 1.6 as "1.6", which the tests expect; std::to_string
        // would give "1.000000".
        std::ostringstream text;
        text << "animate " << seconds;
        Record(text.str());
    }
    void StopFrameAnimation() override { Record("stop animation"); }
    void SetNavigationEnabled(bool enabled) override { Record(enabled ? "navigation on" : "navigation off"); }
    void PresentResult() override { Record("result"); }
    void OfferSaveAsSpotting(const std::string& message) override { Record("offer " + message); }
    void ShowFailure(const std::string& text) override { Record("failure " + text); }
    void ShowRecordingProblem(const std::string& title, const std::string& message, const std::string&) override {
        Record("problem " + title + ": " + message);
    }
    // The double owns the timers and the session gets a reference. Each timer sits behind its own
    // unique_ptr, so a growing vector moves the pointers and not the timers, and the reference
    // stays valid.
    Timer& MakeTimer(std::chrono::milliseconds period, std::function<void()> handler) override {
        timers.push_back(std::make_unique<Timer>(period, std::move(handler)));
        return *timers.back();
    }

    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    int CountStarting(const std::string& start) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(start); }));
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> found;
        for (const auto& call : calls)
            if (call.rfind("status ", 0) == 0) found.push_back(call.substr(7));
        return found;
    }

    std::vector<std::string> calls;
    std::vector<std::unique_ptr<Timer>> timers;

private:
    // Hooks belong to the main thread, which is why the list needs no lock; a call from another
    // thread fails here and is named.
    void Record(std::string call) {
        EXPECT_TRUE(MainThread::IsMainThread()) << call;
        calls.push_back(std::move(call));
    }
};

class RecordingSessionTest : public testing::Test {
protected:
    // The platform is reset first, as a later reset would throw away what is installed here. The
    // session comes last, since its service, clock and recorders have to be in place by then.
    void SetUp() override {
        ResetSingletons();
        documents = std::make_unique<TempDocumentsFolder>();
        auto& services = platform::Platform::Instance();
        UseService(service.BaseAddress());
        services.Install<platform::dispatch::Scheduler>(clock);
        devices = FakeRecorderDevices::Install();
        analytics = std::make_unique<testing_support::AnalyticsCapture>();
        service.SetAnswer("POST", kIdentifyPath, {200, kNegative});
        MakeSession({});
    }
    void TearDown() override {
        // Waits for open requests so that a late answer does not reach the next test; a test may
        // have dropped the session itself. The session goes before the hooks it refers to, and the
        // singletons are reset while the documents folder still exists.
        if (session) MainThread::RunUntil([&] { return session->RequestsUnderWay() == 0; });
        session.reset();
        hooks.reset();
        MainThread::RunPending();
        analytics.reset();
        ResetSingletons();
        documents.reset();
    }
    static void ResetSingletons() {
        platform::Platform::Instance().Reset();
        RecognitionState::ResetForTest();
        core::UserSettings::ResetForTest();
        core::SettingsStore::ResetForTest();
        core::AppStatics::ResetForTest();
        core::SpottingManager::ResetForTest();
        core::SpottingDatabase::ResetForTest();
    }
    void UseService(const std::string& baseAddress) {
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
            {"Version", "1.0"}, {"ServiceBaseAddress", baseAddress}, {"RequestSigningKey", "key"}}));
    }

    void MakeSession(RecordingSession::Settings settings) {
        // The old session refers to the old hooks, so it has to go before they are replaced. The
        // new double starts with an empty list, which lets one test run several cases.
        session.reset();
        hooks = std::make_unique<HooksDouble>();
        session = std::make_unique<RecordingSession>(*hooks, &owner, settings);
    }

    // Lets virtual time pass in whole seconds, and after each second waits
    // until every answer that arrived has been handled, as a user's minute
    // would go by.
    void Advance(std::chrono::seconds by) {
        for (auto second = 0s; second < by; ++second) {
            // One second at a time: a single clock->Advance(60s) would fire every tick before the
            // first answer was handled, and the session could not react in between.
            clock->Advance(1s);
            Settle();
        }
    }
    void Settle() {
        // A failed ASSERT leaves Settle but not the test that called it. RunPending then runs what
        // the handled answers may have queued in turn.
        ASSERT_TRUE(MainThread::RunUntil([&] { return session->RequestsUnderWay() == 0; }));
        MainThread::RunPending();
    }

    // The slot file name and the body of each request the service received.
    struct Sent {
        std::string upload;
        std::string file;
    };
    // A request holds no file name, so the file is found by content: the body is a JSON string of
    // base64, compared with the fake recorder's bytes for each file still in the folder. The name
    // is cut at "_", which leaves for instance "Slot0-Start1", and stays empty when no file
    // matches.
    std::vector<Sent> SentRequests() const {
        std::vector<Sent> sent;
        for (const auto& request : service.Requests()) {
            const std::string base64 = nlohmann::json::parse(request.body).get<std::string>();
            std::string file;
            for (const auto& entry : fs::directory_iterator(recognition::SoundRecorder::RecordingsFolder()))
                if (core::Base64::Encode(FakeRecorder::WavBytes(entry.path().string())) == base64)
                    file = entry.path().filename().string();
            sent.push_back({request.Param("upload").value_or("?"), file.substr(0, file.find('_'))});
        }
        return sent;
    }
    std::vector<std::string> EventLabels(const std::string& action) {
        std::vector<std::string> labels;
        for (const auto& hit : analytics->Hits())
            if (hit.value("action", "") == action) labels.push_back(hit.value("label", ""));
        return labels;
    }
    // A slot that has no recorder yet counts as stopped.
    bool AllSlotsStopped() const {
        for (int slot = 0; slot < RecordingSession::kSlotCount; ++slot) {
            auto recorder = session->Recorder(slot);
            if (recorder && recorder->Recorder() && recorder->Recorder()->IsRecording()) return false;
        }
        return true;
    }

    TestRecognitionService service;
    std::unique_ptr<TempDocumentsFolder> documents;
    std::shared_ptr<platform::dispatch::VirtualScheduler> clock = std::make_shared<platform::dispatch::VirtualScheduler>();
    std::shared_ptr<FakeRecorderDevices> devices;
    std::unique_ptr<testing_support::AnalyticsCapture> analytics;
    // Declared before the session, which gets its address, and so destroyed after it.
    QObject owner;
    std::unique_ptr<HooksDouble> hooks;
    std::unique_ptr<RecordingSession> session;
};

// The slots start at 0, 4 and 8 s and are sent after 12 s of recording, so one is due every 4 s
// from then on: 12, 16, 20, 24, 28 and 32 make six requests. Each slot has then started three
// times, slot 0 at 0, 12 and 24 s.
TEST_F(RecordingSessionTest, SendsTheSlotThatHasJustRecordedTwelveSecondsEveryFourSeconds) {
    session->RecordAction();
    EXPECT_TRUE(session->IsRecording());
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"status started", "navigation off", "animate 1"}));
    EXPECT_FALSE(session->SessionTimeStamp().empty());

    Advance(11s);
    EXPECT_EQ(service.RequestCount(), 0u);
    EXPECT_EQ(devices->RecordersMade(), 3);  // slots 0, 1 and 2 started at 0, 4 and 8 s

    Advance(21s);  // to 32 s
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1", "Slot0-Start1"}, {"2", "Slot1-Start1"}, {"3", "Slot2-Start1"},
        {"4", "Slot0-Start2"}, {"5", "Slot1-Start2"}, {"6", "Slot2-Start2"}};
    const auto sent = SentRequests();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].upload, expected[i].first);
        EXPECT_EQ(sent[i].file, expected[i].second);
    }
    // Every request carries the session's time stamp; each sent slot records again at once.
    for (const auto& request : service.Requests()) EXPECT_EQ(request.Param("session"), session->SessionTimeStamp());
    EXPECT_EQ(session->StartCount(0), 3);
    EXPECT_EQ(session->StartCount(1), 3);
    EXPECT_EQ(session->StartCount(2), 3);
    EXPECT_EQ(session->ElapsedSeconds(), 32);
    EXPECT_EQ(session->UploadCounter(), 6);
    EXPECT_EQ(RecognitionState::Instance().UploadCounter(), 6);
    // The path is that of the recording last sent, although slot 2 is by now on its third.
    EXPECT_NE(RecognitionState::Instance().RecordingPath().value_or("").find("Slot2-Start2_"), std::string::npos);
    EXPECT_TRUE(session->IsRecording());
    EXPECT_EQ(hooks->CountStarting("offer") + hooks->Count("result"), 0);
}

TEST_F(RecordingSessionTest, ARecognisedAnswerStopsEverythingAndOpensTheResult) {
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive});
    session->RecordAction();
    Advance(12s);

    EXPECT_FALSE(session->IsRecording());
    EXPECT_TRUE(AllSlotsStopped());
    // The last three calls fix the order: the animation stops and navigation comes back before the
    // result opens.
    const std::vector<std::string> tail(hooks->calls.end() - 3, hooks->calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"stop animation", "navigation on", "result"}));
    EXPECT_EQ(EventLabels(RecordingSession::kRecognisedAction), std::vector<std::string>{"Upload 1"});
    ASSERT_TRUE(RecognitionState::Instance().Result());

    // Both timers are stopped: no further request, no further tick.
    Advance(20s);
    EXPECT_EQ(service.RequestCount(), 1u);
    EXPECT_EQ(session->TickSeconds(), 12);
    EXPECT_EQ(hooks->Count("result"), 1);
}

TEST_F(RecordingSessionTest, AnswersThatArriveAfterTheUserStoppedChangeNothing) {
    // The delay of 300 ms is real time while the 16 virtual seconds pass at once, so the requests
    // of 12 and 16 s are both open when the user stops.
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive, "application/json", 300ms});
    session->RecordAction();
    clock->Advance(16s);  // two requests go out; their answers take a while
    ASSERT_TRUE(service.WaitForRequests(2));
    session->RecordAction();
    EXPECT_FALSE(session->IsRecording());
    EXPECT_EQ(hooks->Statuses().back(), "stopped");
    const auto calls = hooks->calls;

    Settle();
    EXPECT_EQ(hooks->calls, calls);  // no result screen, no time-limit text
    EXPECT_TRUE(EventLabels(RecordingSession::kRecognisedAction).empty());
}

// Requests go out at 12, 16 and so on to 56 s, twelve in all, and the thirteenth at 60 s. Slot 0
// then starts again at once, its sixth start after 0, 12, 24, 36 and 48 s, and is stopped when the
// answer brings the limit. The limit is thus applied while an answer is handled.
TEST_F(RecordingSessionTest, OnlyNegativeAnswersStopAtTheFirstAnswerHandledAtSixtySeconds) {
    session->RecordAction();
    Advance(59s);
    EXPECT_TRUE(session->IsRecording());
    EXPECT_EQ(service.RequestCount(), 12u);

    Advance(1s);
    EXPECT_FALSE(session->IsRecording());
    EXPECT_TRUE(AllSlotsStopped());
    EXPECT_EQ(hooks->Statuses().back(), "time limit");
    EXPECT_EQ(EventLabels(RecordingSession::kTimeLimitAction), std::vector<std::string>{"Upload 13"});
    EXPECT_EQ(session->StartCount(0), 6);

    Advance(8s);
    EXPECT_EQ(service.RequestCount(), 13u);
}

TEST_F(RecordingSessionTest, ARecognisedAnswerAtSixtySecondsOpensTheResultAndThenShowsTheTimeLimit) {
    // The thirteenth answer belongs to the request of 60 s, so recognition and time limit fall on
    // the same answer. Both take effect, the result first, which the search from "result" onward
    // checks, and both events carry "Upload 13".
    std::vector<Answer> answers(12, Answer{200, kNegative});
    answers.push_back({200, kPositive});
    service.SetAnswers("POST", kIdentifyPath, answers);
    session->RecordAction();
    Advance(60s);

    const auto result = std::find(hooks->calls.begin(), hooks->calls.end(), "result");
    ASSERT_NE(result, hooks->calls.end());
    EXPECT_NE(std::find(result, hooks->calls.end(), "status time limit"), hooks->calls.end());
    EXPECT_EQ(EventLabels(RecordingSession::kRecognisedAction), std::vector<std::string>{"Upload 13"});
    EXPECT_EQ(EventLabels(RecordingSession::kTimeLimitAction), std::vector<std::string>{"Upload 13"});
    EXPECT_FALSE(session->IsRecording());
}

// A request that fails (the service errs, answers nonsense): while recording,
// the session stops itself and says what failed, once; after the stop it only logs.
TEST_F(RecordingSessionTest, AFailedRequestWhileRecordingStopsAndSaysWhatFailedAfterTheStopItOnlyLogs) {
    for (const Answer& failure : {Answer{500, "busy"}, Answer{200, "not json"}}) {
        SCOPED_TRACE(failure.body);
        MakeSession({});
        service.SetAnswer("POST", kIdentifyPath, failure);
        session->RecordAction();
        Advance(12s);
        EXPECT_FALSE(session->IsRecording());
        EXPECT_TRUE(AllSlotsStopped());
        EXPECT_EQ(hooks->CountStarting("failure "), 1);
        EXPECT_EQ(hooks->CountStarting("offer "), 1);

        // The second half: the clock alone moves and the answer takes 300 real milliseconds, so
        // the stop comes before the failure. Above, Advance let it arrive while the session was
        // still recording.
        MakeSession({});
        service.SetAnswer("POST", kIdentifyPath, {failure.status, failure.body, "application/json", 300ms});
        session->RecordAction();
        clock->Advance(12s);
        session->RecordAction();
        Settle();
        EXPECT_EQ(hooks->CountStarting("offer") + hooks->CountStarting("failure"), 0);
        EXPECT_EQ(hooks->Statuses(), (std::vector<std::string>{"started", "tenth", "stopped"}));
    }
}

// A service that was reached is never told as one that could not be.
TEST(RecordingSessionFailureTest, EachFailureIsToldByWhatHappened) {
    using platform::net::HttpError;
    // A timeout is told in two ways: the last argument of the "stalled" error marks a service that
    // had been reached, which turns "unreachable" into "stopped answering". A status is added to
    // its text, as in " (status 503)", and an empty answer is told like an unreadable one.
    const struct {
        std::exception_ptr failure;
        std::string told;
    } cases[] = {
        {std::make_exception_ptr(HttpError(HttpError::Kind::Transport, "refused")), RecordingSession::kUnreachableText},
        {std::make_exception_ptr(HttpError(HttpError::Kind::Timeout, "no connection")),
         RecordingSession::kUnreachableText},
        {std::make_exception_ptr(HttpError(HttpError::Kind::Timeout, "stalled", 0, true)),
         RecordingSession::kStoppedAnsweringText},
        {std::make_exception_ptr(HttpError(HttpError::Kind::Interrupted, "cut")), RecordingSession::kBrokeOffText},
        {std::make_exception_ptr(HttpError(HttpError::Kind::Status, "busy", 503)),
         std::string(RecordingSession::kErrorAnswerText) + " (status 503)"},
        {std::make_exception_ptr(HttpError(HttpError::Kind::TooLarge, "big")), RecordingSession::kUnreadableAnswerText},
        {std::make_exception_ptr(std::runtime_error(RecognitionState::kEmptyAnswerError)),
         RecordingSession::kUnreadableAnswerText},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordingSession::DescribeFailure(c.failure), c.told);
}

TEST_F(RecordingSessionTest, ASecondSessionStartsAfresh) {
    // 17 s are enough for two requests, at 12 and 16 s, and leave counts behind that the next
    // start has to clear. StartCount(0) is then 1 and not 0 because the first slot records at
    // once; the recorder objects stay, with their lengths set to 0.
    session->RecordAction();
    Advance(17s);
    session->RecordAction();
    ASSERT_EQ(service.RequestCount(), 2u);

    session->RecordAction();
    EXPECT_EQ(session->ElapsedSeconds(), 0);
    EXPECT_EQ(session->UploadCounter(), 0);
    EXPECT_EQ(session->TickSeconds(), 0);
    EXPECT_EQ(session->StartCount(0), 1);
    EXPECT_EQ(session->StartCount(1), 0);
    EXPECT_EQ(session->StartCount(2), 0);
    for (int slot : {1, 2}) EXPECT_EQ(session->Recorder(slot)->LastRecordingSeconds(), 0);

    Advance(12s);
    // The service's list runs on over both sessions, so the new request is the third. Its upload
    // number and start number begin at 1 again.
    const auto sent = SentRequests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].upload, "1");
    EXPECT_EQ(sent[2].file, "Slot0-Start1");
    EXPECT_NE(RecognitionState::Instance().RecordingPath(), std::nullopt);
}

// The first slot cannot start: the user is told the real cause, not a missing microphone for every failure.
TEST_F(RecordingSessionTest, ASessionThatCannotRecordSaysWhyAndNothingRecords) {
    const auto folder = recognition::SoundRecorder::RecordingsFolder();
    const struct {
        const char* name;
        std::function<void()> breakIt;
        std::string status;
        std::string message;  // its start
    } cases[] = {
        {"no microphone", [&] { devices->RemoveMicrophone(); }, RecordingSession::kNoMicrophoneStatus,
         RecordingSession::kNoMicrophoneMessage},
        {"no room for recordings", [&] { std::ofstream(folder) << "a file where the folder belongs"; },
         RecordingSession::kStorageStatus, RecordingSession::kStorageMessage + folder.string() + " ("},
    };
    for (const auto& problem : cases) {
        SCOPED_TRACE(problem.name);
        // Fresh devices undo the missing microphone of the case before. The folder has to be gone
        // before breakIt: the second case puts a plain file at its path, which a directory there
        // would prevent.
        devices = FakeRecorderDevices::Install();
        fs::remove_all(folder);
        problem.breakIt();
        MakeSession({});
        session->RecordAction();

        EXPECT_FALSE(session->IsRecording());
        // "started" is shown even when the recorder then fails, so the screen gets the status
        // first and the failure on top of it.
        EXPECT_EQ(hooks->Statuses(), (std::vector<std::string>{"started"}));
        EXPECT_EQ(hooks->Count("failure " + problem.status), 1);
        EXPECT_EQ(hooks->CountStarting(std::string("problem ") + RecordingSession::kProblemTitle + ": " + problem.message),
                  1);
        // Goes past 12 and 16 s, when requests would be due: a failed start must leave no timer
        // running.
        Advance(16s);
        EXPECT_EQ(service.RequestCount(), 0u);
        EXPECT_EQ(session->TickSeconds(), 0);
    }
}

// Earlier sessions' recordings go when a session starts, but not those still wanted.
TEST_F(RecordingSessionTest, AStartClearsTheEarlierSlotRecordingsThatNothingKeeps) {
    const auto folder = recognition::SoundRecorder::RecordingsFolder();
    const auto keptFolder = documents->Path() / RecognitionState::kKeptRecordingsFolder;
    fs::create_directories(folder);
    fs::create_directories(keptFolder);
    const std::vector<std::string> earlier = {"Slot0-Start1_20260101-100000-000.m4a", "Slot2-Start5_20260101-100020-000.m4a"};
    const std::string spottingsOwn = "Slot1-Start3_20260101-100010-000.m4a";
    const std::string current = "Slot0-Start4_20260101-100012-000.m4a";
    const std::string testRecording = "RecordingTest_20260101-090000.wav";
    for (const auto& name : earlier) std::ofstream(folder / name) << "old";
    for (const auto& name : {spottingsOwn, current, testRecording}) std::ofstream(folder / name) << "wanted";
    // Three reasons for a file to stay: a spotting points to it, the state has it as its current
    // recording, or its name is not that of a slot. A copy under the same name in the kept folder
    // does not hold the original, so the first earlier file still goes.
    core::SpottingManager::Instance().AddToList(
        std::make_shared<core::Spotting>("Robin", "", "robin", (folder / spottingsOwn).string()));
    // Kept after the spottings were loaded, as a save of this run keeps it.
    std::ofstream(keptFolder / earlier[0]) << "kept";
    RecognitionState::Instance().SetRecordingPath((folder / current).string());

    session->RecordAction();

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left.count(earlier[0]) + left.count(earlier[1]), 0u);
    for (const auto& name : {spottingsOwn, current, testRecording}) EXPECT_EQ(left.count(name), 1u) << name;
    EXPECT_EQ(left.size(), 4u) << "and the new session's first recording";
    EXPECT_TRUE(fs::exists(keptFolder / earlier[0]));
}

// A slot whose recording is gone by the time it is to be sent: the session
// stops through its usual stop and says why, rather than run on unheard.
TEST_F(RecordingSessionTest, ARecordingThatCannotBeReadStopsTheSession) {
    session->RecordAction();
    Advance(11s);
    // Slot 0 is stopped by hand while the session as a whole goes on; at 12 s it is due to be sent
    // and its file is gone.
    session->Recorder(0)->StopRecording();
    fs::remove_all(recognition::SoundRecorder::RecordingsFolder());

    Advance(1s);
    EXPECT_FALSE(session->IsRecording());
    EXPECT_TRUE(AllSlotsStopped());
    EXPECT_EQ(service.RequestCount(), 0u);
    EXPECT_EQ(hooks->Count(std::string("failure ") + RecordingSession::kUnreadableStatus), 1);
    EXPECT_EQ(hooks->Count(std::string("problem ") + RecordingSession::kProblemTitle + ": " +
                           RecordingSession::kUnreadableMessage),
              1);
    const int32_t ticks = session->TickSeconds();
    Advance(8s);
    EXPECT_EQ(session->TickSeconds(), ticks);
}

// On a full disk the slots stop without finishing their recordings: nothing
// of them is sent (not an earlier session's file either) and nothing is left.
TEST_F(RecordingSessionTest, RecordingsThatDidNotFinishAreNeitherSentNorLeftBehind) {
    const fs::path folder = recognition::SoundRecorder::RecordingsFolder();
    devices->FillDisk();
    session->RecordAction();

    testing::internal::CaptureStderr();
    // Twelve seconds reach the moment at which slot 0 would be sent. With the file unfinished
    // there is no request, the session has stopped and the folder is empty, partial files
    // included.
    Advance(12s);
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(service.RequestCount(), 0u);
    EXPECT_FALSE(session->IsRecording());
    EXPECT_TRUE(AllSlotsStopped());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// The screen goes while a request is under way: its answer reaches nothing.
TEST_F(RecordingSessionTest, ClosingStopsEverythingAndDropsTheAnswersUnderWay) {
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive, "application/json", 300ms});
    session->RecordAction();
    clock->Advance(12s);
    ASSERT_TRUE(service.WaitForRequests(1));
    auto slot0 = session->Recorder(0);
    const auto calls = hooks->calls;

    session->Close();
    EXPECT_EQ(hooks->calls, calls);  // closing is silent
    // Cleared so that whatever an answer or a tick still reports after closing stands out. The 8 s
    // below would bring the request of 16 s if a timer ran on.
    hooks->calls.clear();
    EXPECT_FALSE(session->IsRecording());
    EXPECT_FALSE(slot0->Recorder() && slot0->Recorder()->IsRecording());
    Settle();
    clock->Advance(8s);
    MainThread::RunPending();
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_EQ(service.RequestCount(), 1u);

    // The session may even go before its answer comes.
    MakeSession({});
    session->RecordAction();
    clock->Advance(12s);
    // The service counts on from the first half, so two requests mean that this session's own has
    // arrived. The session goes before the hooks it refers to; a late answer that touched either
    // would reach freed memory.
    ASSERT_TRUE(service.WaitForRequests(2));
    session.reset();
    hooks.reset();
    ASSERT_TRUE(MainThread::RunUntil([&] { return RecognitionState::Instance().LastResponse().has_value(); }));
    MainThread::RunUntil([] { return false; }, 200ms);
}

// The upload button's choice: the slot whose last stopped recording lasted
// longest in whole seconds, the lowest among equals, none under a second.
TEST_F(RecordingSessionTest, FindBestRecorderTakesTheLongestLastRecording) {
    EXPECT_EQ(session->FindBestRecorder(), -1);  // no slot objects yet

    session->RecordAction();
    // Eight seconds bring the third slot's start, so all three slots have a recorder whose length
    // can be set.
    Advance(8s);
    session->RecordAction();
    struct Case {
        int lengths[3];
        int best;
    };
    // {11, 12, 12} gives 1: slot 1 beats slot 0, and slot 2 with the same length does not displace
    // it. All zeros give -1, as nothing lasted a second.
    for (const Case& c : {Case{{12, 12, 12}, 0}, Case{{11, 12, 12}, 1}, Case{{3, 5, 9}, 2}, Case{{0, 0, 0}, -1}}) {
        for (int slot = 0; slot < 3; ++slot) session->Recorder(slot)->SetLastRecordingSeconds(c.lengths[slot]);
        EXPECT_EQ(session->FindBestRecorder(), c.best) << c.lengths[0] << "," << c.lengths[1] << "," << c.lengths[2];
    }
    // One call before the session and four in the loop: each search counts as an upload action,
    // also those that find nothing.
    EXPECT_EQ(EventLabels(core::AnalyticsTracker::kUploadAction).size(), 5u);
}

// A manual upload sends the slot as it is, with the counter the screen set,
// and its answer counts after the session has stopped.
TEST_F(RecordingSessionTest, AManualUploadIsSentAsItIsAndItsAnswerCountsAfterTheStop) {
    session->RecordAction();
    // At 6 s slot 0 has run from 0 and slot 1 from 4 s, and nothing has been sent. Slot 1 then
    // goes out with about two seconds, far below the twelve of an automatic upload, and its start
    // count stays 1 as it does not record again.
    Advance(6s);
    session->RecordAction();
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive});
    session->SetUploadCounter(-1);
    session->RecognizeRecorder(1, true);
    Settle();

    const auto sent = SentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].upload, "-1");
    EXPECT_EQ(sent[0].file, "Slot1-Start1");
    EXPECT_EQ(session->StartCount(1), 1);
    // An automatic request's answer is dropped after a stop; this one opens the result.
    EXPECT_EQ(hooks->Count("result"), 1);
}

// What the two screens' settings change: the slot tick of a stopped session,
// the location restart at the start and the animation's pace.
TEST_F(RecordingSessionTest, SettingsOfTheTwoScreens) {
    struct Case {
        RecordingSession::Settings settings;
        int32_t elapsedAfterStoppedTick;
        std::string animation;
    };
    const Case cases[] = {
        {{}, 0, "animate 1"},
        {{.restartsLocation = false, .slotTickNeedsRecording = false, .animationSecondsPerCycle = 1.6,
          .straightConsoleLines = true},
         4, "animate 1.6"},
    };
    for (const auto& c : cases) {
        MakeSession(c.settings);
        // One slot tick is worth 4 s. With the default settings a stopped session ignores it and
        // stays at 0; with slotTickNeedsRecording off it counts all the same.
        session->OnSlotTimer();
        EXPECT_EQ(session->ElapsedSeconds(), c.elapsedAfterStoppedTick);
        session->RecordAction();
        EXPECT_EQ(hooks->Count(c.animation), 1);
        session->RecordAction();
    }
}

// One short session on the real recorder and the virtual microphone (a test
// tone), virtual time for the timers and a little real time for the sound.
TEST_F(RecordingSessionTest, RealRecorderSmokeTest) {
    // Replaces the fake devices of SetUp although the session exists already; that is early enough
    // because the slots get their recorders after RecordAction.
    platform::Platform::Instance().Install<platform::audio::AudioDevices>(platform::audio::AudioDevices::Load(
        platform::audio::Microphone::Tone(), platform::audio::AudioDevices::Output::Silent));
    service.SetAnswer("POST", kIdentifyPath, {200, kPositive});
    session->RecordAction();
    ASSERT_TRUE(session->IsRecording());
    // Twelve pauses of 50 ms give about 0.6 s of real sound while the session counts 12 s. No
    // Settle is needed in between, as the one request goes out on the last step.
    for (int second = 0; second < 12; ++second) {
        std::this_thread::sleep_for(50ms);
        clock->Advance(1s);
    }
    Settle();

    ASSERT_EQ(service.RequestCount(), 1u);
    EXPECT_EQ(hooks->Count("result"), 1);
    const std::string path = RecognitionState::Instance().RecordingPath().value_or("");
    const auto info = AudioFiles::Inspect(path);
    EXPECT_TRUE(info.readable) << path;
    EXPECT_GT(info.duration.count(), 0);
    std::ifstream file(path, std::ios::binary);
    // Read unformatted and in binary: the body has to be the base64 of the file byte for byte, and
    // skipped white space or changed line ends would break the comparison.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(nlohmann::json::parse(service.Requests()[0].body).get<std::string>(), core::Base64::Encode(bytes));
}

}  // namespace
