/*
 * Drives the shared RecognitionState against a scripted HTTP service and checks both ends: the
 * requests the service received, and the result, last response and flags left in the state. The
 * fixture installs a Bundle with the service's address, version and signing key before it resets
 * the singletons. Wait turns a request into a bool or a rethrown exception, which is how a
 * negative answer and a failure are told apart. A positive answer to an encoded recording replaces
 * the result, while the candidates for raw samples are added to what is there.
 */
#include "recognition/RecognitionState.h"

#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/support/HashHelper.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/dispatch/Wait.h"
#include "tests/support/TestRecognitionService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace recognition {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::Wait;
using testing_support::TestRecognitionService;
using Answer = TestRecognitionService::Answer;

constexpr const char* kKey = "test-signing-key";
constexpr const char* kVersion = "2.3.4";
constexpr const char* kIdentifyPath = "/identify";
constexpr const char* kReportPath = "/report";
constexpr const char* kSamplesPath = "/identify/samples";

// The signature as the service checks it: MD5 of text + key, first 6 hex digits.
std::string Signature(const std::string& text) { return core::HashHelper::Md5Hex(text + kKey).substr(0, 6); }

// Every match gets the score 0.5, so the score cannot settle a best match among several keys.
// "Matches" starts as an explicit array: without keys the answer holds [], and with keys push_back
// adds the two pairs as one object.
std::string Positive(std::initializer_list<const char*> keys) {
    nlohmann::json answer = {{"Success", true}, {"AnswerText", "answer"}, {"Matches", nlohmann::json::array()}};
    for (const char* key : keys) answer["Matches"].push_back({{"BirdKey", key}, {"Match", 0.5}});
    return answer.dump();
}

// An empty documents folder of the test's own.
class DocumentsFolder {
public:
    DocumentsFolder() {
        static int counter = 0;
        // Process id plus counter keep test processes and the tests of one process apart: the
        // third folder of process 4711 ends in "-4711-2". A leftover from an earlier process with
        // the same id is removed before use.
        path_ = fs::temp_directory_path() /
                ("sivarond-recognition-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
        platform::Files::OverrideDocumentsFolder(path_);
    }
    ~DocumentsFolder() {
        platform::Files::OverrideDocumentsFolder({});
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

class RecognitionStateTest : public ::testing::Test {
protected:
    // The members are built before this runs, so the service already has an address to put in the
    // Bundle. TearDown undoes the steps in reverse, the platform last.
    void SetUp() override {
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
            {"Version", kVersion}, {"ServiceBaseAddress", service.BaseAddress()}, {"RequestSigningKey", kKey}}));
        core::SettingsStore::ResetForTest();
        core::UserSettings::ResetForTest();
        RecognitionState::ResetForTest();
    }
    void TearDown() override {
        RecognitionState::ResetForTest();
        core::UserSettings::ResetForTest();
        core::SettingsStore::ResetForTest();
        platform::Platform::Instance().Reset();
    }

    bool Recognise(int32_t counter = 1, const std::string& stamp = "20240501-120000", double latitude = 52.52,
                   double longitude = 13.405) {
        return Wait(state.RequestRecognition("QUJD", latitude, longitude, counter, "install-id", stamp));
    }

    DocumentsFolder documents;
    TestRecognitionService service;
    // Bound before SetUp and used after each ResetForTest, so a reset has to clear the instance
    // where it stands; one that replaced it would leave this reference dangling.
    RecognitionState& state = RecognitionState::Instance();
};

TEST_F(RecognitionStateTest, PositiveAnswerBecomesTheResult) {
    // All three score 0.5 and "blackbird" comes first by name, so "robin" as the best match means
    // that the first of equals wins.
    const auto answer = Positive({"robin", "wren", "blackbird"});
    service.SetAnswer("POST", kIdentifyPath, {200, answer});
    const auto before = state.Result();

    EXPECT_TRUE(Recognise());

    const auto result = state.Result();
    ASSERT_TRUE(result);
    EXPECT_NE(result, before);
    EXPECT_EQ(state.Result(), result);  // shared, not copied on each read
    ASSERT_EQ(result->Matches()->size(), 3U);
    EXPECT_EQ(result->BestMatch()->BirdKey(), "robin");
    EXPECT_TRUE(state.HasMatches());
    EXPECT_EQ(state.LastResponse(), answer);

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, "\"QUJD\"");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
}

TEST_F(RecognitionStateTest, NegativeAnswersLeaveTheResult) {
    // A "yes" that names no bird is a "no": there is nothing to show.
    for (const char* answer : {R"({"Success": false, "Matches": [{"BirdKey": "robin"}]})", "{}",
                               R"({"Success": true, "Matches": null})", R"({"Success": true, "Matches": []})",
                               R"({"Success": true})",
                               R"({"Success": true, "Matches": [{"BirdKey": ""}, {"BirdKey": "background_noise"}]})"}) {
        service.SetAnswer("POST", kIdentifyPath, {200, answer});
        const auto before = state.Result();
        EXPECT_FALSE(Recognise()) << answer;
        EXPECT_EQ(state.Result(), before) << answer;
        EXPECT_EQ(state.LastResponse(), answer);
    }
}

TEST_F(RecognitionStateTest, FailuresReachTheCaller) {
    const auto before = state.Result();
    // Unreadable text under status 200 is still an answer and is kept as the last response,
    // although the parse fails. Under status 500 a valid positive body does not count, and the
    // earlier text stays.
    service.SetAnswer("POST", kIdentifyPath, {200, "Service busy, try later"});
    EXPECT_ANY_THROW(Recognise());
    EXPECT_EQ(state.LastResponse(), "Service busy, try later");

    service.SetAnswer("POST", kIdentifyPath, {500, Positive({"robin"})});
    EXPECT_ANY_THROW(Recognise());
    EXPECT_EQ(state.LastResponse(), "Service busy, try later");  // no answer arrived
    EXPECT_EQ(state.Result(), before);
}

// An empty body is no answer: it cannot be read, like any other unreadable one.
TEST_F(RecognitionStateTest, EmptyAnswersAreErrors) {
    const auto before = state.Result();
    // The last body is valid JSON, yet null counts as empty too. nlohmann's own exceptions do not
    // derive from std::runtime_error, so a bare parser error would fail this check.
    for (const Answer& answer : {Answer{200, ""}, Answer{204, ""}, Answer{200, " \r\n"}, Answer{200, "null"}}) {
        service.SetAnswer("POST", kIdentifyPath, answer);
        EXPECT_THROW(Recognise(), std::runtime_error) << answer.status << " '" << answer.body << "'";
        EXPECT_EQ(state.Result(), before);
    }
}

TEST_F(RecognitionStateTest, HostileAnswersAreErrorsAndLeaveTheResult) {
    const std::string deep(100000, '[');
    // The first would exhaust the stack of a reader that recursed per level. The second is over 5
    // MiB (5 << 20 is 5,242,880 letters). In the third, 1e300 is a valid double but far above the
    // largest float, about 3.4e38.
    const struct {
        const char* what;
        std::string answer;
    } cases[] = {
        {"nested 100,000 levels", R"({"Success":true,"AnswerObject":)" + deep + std::string(deep.size(), ']') + "}"},
        {"larger than any answer", R"({"Success":true,"AnswerText":")" + std::string(5 << 20, 'a') + "\"}"},
        {"match beyond the float range", R"({"Success":true,"Matches":[{"BirdKey":"robin","Match":1e300}]})"},
    };
    const auto before = state.Result();
    for (const auto& c : cases) {
        service.SetAnswer("POST", kIdentifyPath, {200, c.answer});
        EXPECT_ANY_THROW(Recognise()) << c.what;
        EXPECT_EQ(state.Result(), before) << c.what;
    }
}

TEST_F(RecognitionStateTest, ARedirectToAnotherHostIsAnErrorAndSendsItNothing) {
    TestRecognitionService other;
    // The other service would answer with a positive result, so a followed redirect would show as
    // a request there and a match here. Clients commonly turn a POST into a GET on 302 but repeat
    // method and body on 307, hence both.
    other.SetDefaultAnswer({200, Positive({"elsewhere"})});
    for (int status : {302, 307}) {
        service.SetAnswer("POST", kIdentifyPath,
                          {status, "", "text/plain", {}, {{"Location", other.BaseAddress() + "identify"}}});
        EXPECT_ANY_THROW(Recognise()) << status;
    }
    EXPECT_EQ(other.RequestCount(), 0U);
    EXPECT_FALSE(state.HasMatches());
}

TEST_F(RecognitionStateTest, TheConsoleShowsOnlyTheStartOfALongAnswer) {
    // 1 MiB of text in each answer against a log limit of 16 KiB for both calls together. The
    // shortening concerns the log alone: the result must still hold the whole text.
    const std::string text(1 << 20, 'a');
    service.SetAnswer("POST", kIdentifyPath, {200, R"({"Success":true,"Matches":[{"BirdKey":"robin"}],"AnswerText":")" + text + "\"}"});
    service.SetAnswer("GET", kReportPath, {200, "OK" + text, "text/plain"});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Recognise());
    EXPECT_TRUE(Wait(state.SendReport("install-id", "Robin", 1, false)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(state.Result()->AnswerText(), text);
    EXPECT_LT(log.size(), 16U * 1024) << log.substr(0, 200);
}

// The query is compared as one string, so the order of the parameters counts too. The signature
// covers the stamp as given, not its escaped form: in the third case it signs spaces, comma and
// colon, while the URL carries %20, %2C and %3A. Coordinates drop needless zeros, so 0.0 is sent
// as "0".
TEST_F(RecognitionStateTest, UrlCarriesTheArgumentsAndTheSignature) {
    struct Case {
        int32_t counter;
        std::string stamp;
        double latitude, longitude;
        const char* upload;
        const char* rawStamp;  // as it stands in the URL
        const char* lat;
        const char* lng;
    };
    const Case cases[] = {
        {1, "20240501-120000-123", 52.52, 13.404954, "1", "20240501-120000-123", "52.52", "13.404954"},
        {-1, "20240501-120000-123", -33.8688, 151.2093, "-1", "20240501-120000-123", "-33.8688", "151.2093"},
        {0, "1 May 2024, 12:00", 0.0, 0.0, "0", "1%20May%202024%2C%2012%3A00", "0", "0"},
    };
    service.SetAnswer("POST", kIdentifyPath, {200, "{}"});
    for (const auto& c : cases) {
        service.ClearRequests();
        EXPECT_FALSE(Recognise(c.counter, c.stamp, c.latitude, c.longitude));
        const auto request = service.Requests().at(0);
        EXPECT_EQ(request.path, kIdentifyPath);
        EXPECT_EQ(request.query, std::string("lat=") + c.lat + "&lng=" + c.lng + "&client=sivarond&session=" +
                                     c.rawStamp + "&upload=" + c.upload +
                                     "&mode=0&id=install-id&version=2.3.4&channel=birdsong&sig=" +
                                     Signature(c.stamp + "install-id" + "birdsong"));
        EXPECT_EQ(request.Param("session"), c.stamp);
    }
}

TEST_F(RecognitionStateTest, OverlappingRequestsEndWithTheLastAnswer) {
    // The first request is answered late, after the second.
    service.SetAnswers("POST", kIdentifyPath,
                       {{200, Positive({"first"}), "application/json", std::chrono::milliseconds(600)},
                        {200, Positive({"second"})}});
    auto first = state.RequestRecognition("QQ==", 1, 2, 1, "id", "stamp");
    // The second request may go out once the first has arrived: the service hands out its answers
    // in order, and otherwise the late one could go to the wrong request.
    ASSERT_TRUE(service.WaitForRequests(1));
    auto second = state.RequestRecognition("Qg==", 1, 2, 2, "id", "stamp");
    EXPECT_TRUE(Wait(second));
    EXPECT_EQ(state.Result()->BestMatch()->BirdKey(), "second");
    // This answer comes about 600 ms after its request and still replaces the newer request's
    // result: the order of arrival decides, not the order of asking.
    EXPECT_TRUE(Wait(first));
    EXPECT_EQ(state.Result()->BestMatch()->BirdKey(), "first");
}

TEST_F(RecognitionStateTest, ReportIsEscapedSignedAndJudgedByItsAnswer) {
    core::UserSettings::Instance().SetEmail("anna+birds@example.org");
    state.SetUploadCounter(5);
    service.SetAnswer("GET", kReportPath, {200, "Report stored. OK", "text/plain"});

    // The query escapes both the id and the e-mail address, but the signature takes the id escaped
    // ("id%2B1") and the address as it is. "OK" need not stand at the start of the answer.
    EXPECT_TRUE(Wait(state.SendReport("id+1", "Blue tit, Rotkehlchen ä", 2, true)));
    EXPECT_TRUE(state.ReportSent());

    const auto request = service.Requests().at(0);
    EXPECT_EQ(request.query,
              "id=id%2B1&email=anna%2Bbirds%40example.org&context=&upload=5"
              "&names=Blue%20tit%2C%20Rotkehlchen%20%C3%A4&plays=2&chosen=True&sig=" +
                  Signature("id%2B1anna+birds@example.org"));
    EXPECT_EQ(request.Param("names"), "Blue tit, Rotkehlchen ä");
    EXPECT_EQ(request.Param("email"), "anna+birds@example.org");
}

TEST_F(RecognitionStateTest, ReportWithoutEmailSignsTheIdAlone) {
    // SetUp reset the user settings, so the e-mail parameter is sent empty and adds nothing to the
    // signed text.
    service.SetAnswer("GET", kReportPath, {200, "OK"});
    EXPECT_TRUE(Wait(state.SendReport("install-id", std::nullopt, 0, false)));
    const auto request = service.Requests().at(0);
    EXPECT_EQ(request.Param("email"), "");
    EXPECT_EQ(request.Param("names"), "");
    EXPECT_EQ(request.Param("chosen"), "False");
    EXPECT_EQ(request.Param("sig"), Signature("install-id"));
}

TEST_F(RecognitionStateTest, FailedReportClearsReportSent) {
    // Three ways to fail: no "OK" in the text, the wrong case, and a good text under status 500.
    // Unlike a recognition request, a failed report gives false and does not throw.
    for (const Answer& answer : {Answer{200, "refused"}, Answer{200, "ok"}, Answer{500, "OK"}}) {
        service.SetAnswer("GET", kReportPath, answer);
        state.SetReportSent(true);  // an earlier report of the session succeeded
        EXPECT_FALSE(Wait(state.SendReport("install-id", "Robin", 1, false))) << answer.body;
        EXPECT_FALSE(state.ReportSent()) << answer.body;
    }
}

TEST_F(RecognitionStateTest, TipShowsAfterTheLimitOrWhenTheResultAsks) {
    std::string answers;
    for (int i = 0; i < 8; ++i) answers += state.ShouldShowTip() ? 'T' : 'F';
    EXPECT_EQ(answers, "FFFTFFFT");

    // A count of 1 is still short of the limit, so this tip comes from the result's flag. It sets
    // the count to 0 but leaves the flag, which is why the next call shows the tip again.
    state.SetTipCounter(1);
    state.Result()->SetShowTip(true);
    EXPECT_TRUE(state.ShouldShowTip());
    EXPECT_EQ(state.TipCounter(), 0);
    EXPECT_TRUE(state.ShouldShowTip());
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RecognitionStateTest, KeepRecordingCopiesUnderAFreeName) {
    const fs::path kept = documents.Path() / RecognitionState::kKeptRecordingsFolder;
    EXPECT_EQ(state.KeepRecording(std::nullopt), std::nullopt);
    EXPECT_FALSE(fs::exists(kept));

    const fs::path recordings = documents.Path() / "Recordings";
    fs::create_directories(recordings);
    const fs::path source = recordings / "Slot1.m4a";
    std::ofstream(source, std::ios::binary) << "first";

    const auto first = state.KeepRecording(source.string());
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::path(*first), kept / "Slot1.m4a");
    EXPECT_TRUE(fs::exists(source));  // the session can still play it

    // Overwriting the source proves that the first copy has its own bytes: a link to the source
    // would now read "second". As the name is taken, the second copy gets "-1" before the
    // extension.
    std::ofstream(source, std::ios::binary | std::ios::trunc) << "second";
    const auto second = state.KeepRecording(source.string());
    ASSERT_TRUE(second);
    EXPECT_EQ(fs::path(*second), kept / "Slot1-1.m4a");

    fs::remove_all(recordings);  // the slots' clean-up
    EXPECT_EQ(ReadAll(*first), "first");
    EXPECT_EQ(ReadAll(*second), "second");
    EXPECT_EQ(state.KeepRecording(source.string()), std::nullopt);
}

// A copy cut short, as on a full disk: the file may grow to a few bytes only.
TEST_F(RecognitionStateTest, AKeptCopyCutShortLeavesNoFile) {
    const fs::path recordings = documents.Path() / "Recordings";
    fs::create_directories(recordings);
    const fs::path source = recordings / "Slot1.m4a";
    std::ofstream(source, std::ios::binary) << std::string(4096, 'a');

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);  // a failed write rather than the end of the process
    // The hard limit is kept, so the process may raise the soft one again without privileges. Of
    // the 4096 bytes 16 fit, and the write beyond them fails.
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    const auto kept = state.KeepRecording(source.string());
    // The limit holds for every file the process writes, so it is lifted before the checks report
    // anything. It also goes before the signal's earlier handling returns, as SIGXFSZ ends the
    // process by default. An ASSERT between lowering and restoring could return with the limit
    // still on.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(kept, std::nullopt);
    const fs::path folder = documents.Path() / RecognitionState::kKeptRecordingsFolder;
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
}

class SamplesTest : public RecognitionStateTest {
protected:
    bool Send(const nlohmann::json& answer) {
        service.SetAnswer("POST", kSamplesPath, {200, answer.dump()});
        return Wait(state.RequestRecognitionFromSamples({1, -2, 0x1234}, 48.1, 11.5, 3, "install-id"));
    }
    // push_back makes an array whatever the count: Array({}) is [] and one item gives [item]. A
    // plain brace list would leave nlohmann to choose between array and object.
    static nlohmann::json Array(std::initializer_list<nlohmann::json> items) {
        auto array = nlohmann::json::array();
        for (const auto& item : items) array.push_back(item);
        return array;
    }
    static nlohmann::json Item(const char* label, const char* key, double score, double level) {
        return {{"label", label}, {"key", key}, {"score", score}, {"level", level}};
    }
};

TEST_F(SamplesTest, SendsLittleEndianSamplesWithoutSignature) {
    // An empty list is a negative answer, but here the request is what counts. A sample becomes
    // two bytes, low byte first: -2 is FFFE and goes out as FE FF. Unlike the encoded route, the
    // query has neither session nor sig.
    Send(nlohmann::json::array());
    const auto request = service.Requests().at(0);
    EXPECT_EQ(request.body, "\"AQD+/zQS\"");  // 01 00 FE FF 34 12
    EXPECT_EQ(request.query, "lat=48.1&lng=11.5&client=sivarond&upload=3&mode=0&id=install-id&version=2.3.4"
                             "&channel=birdsong");
}

TEST_F(SamplesTest, BestCandidateAndThresholds) {
    struct Case {
        nlohmann::json answer;
        bool success;
    };
    // The noise entry is passed over as a bird, but its level still counts: 3000 passes with
    // Robin's own at 0, and 2500 fails with Robin's at 9000. The bird's score must exceed 25 after
    // rounding to a whole number: 25.4 becomes 25 and fails, 25.6 becomes 26 and passes.
    const Case cases[] = {
        {Array({Item("Background noise", "bg", 90, 3000), Item("Robin", "robin", 30, 0)}), true},
        {Array({Item("Background noise", "bg", 90, 2500), Item("Robin", "robin", 30, 9000)}), false},
        {Array({Item("Background noise", "bg", 90, 3000), Item("Robin", "robin", 25, 9000)}), false},
        {Array({Item("Robin", "robin", 25.4, 3000)}), false},
        {Array({Item("Robin", "robin", 25.6, 3000)}), true},
        {Array({Item("Background noise", "bg", 90, 3000)}), false},
        {Array({}), false},
    };
    for (const auto& c : cases) {
        RecognitionState::ResetForTest();
        EXPECT_EQ(Send(c.answer), c.success) << c.answer;
        // Every candidate is appended, the best one or not.
        ASSERT_EQ(state.Result()->Matches()->size(), c.answer.size()) << c.answer;
        for (size_t i = 0; i < c.answer.size(); ++i) {
            EXPECT_EQ(state.Result()->Matches()->at(i)->BirdKey(), c.answer[i]["key"]);
            // Rounds to float before the division and again after it; the expected value needs
            // both steps to compare exactly for scores such as 25.4.
            EXPECT_EQ(state.Result()->Matches()->at(i)->Match(),
                      static_cast<float>(static_cast<float>(c.answer[i]["score"].get<double>()) / 100.0));
        }
    }
}

TEST_F(SamplesTest, MalformedAnswersReachTheCallerAfterEarlierCandidates) {
    // An object in place of a list adds nothing. The next three add one match each before they
    // throw: Robin ahead of the incomplete entry, Wren ahead of the score no float can hold, and
    // Robin again, whose level fails after the match is stored. That makes the 3 below.
    EXPECT_ANY_THROW(Send({{"label", "Robin"}}));
    EXPECT_ANY_THROW(Send(Array({Item("Robin", "robin", 40, 3000), {{"key", "wren"}, {"score", 30}}})));
    EXPECT_ANY_THROW(Send(Array({Item("Wren", "wren", 40, 3000), Item("Tit", "tit", 1e300, 3000)})));
    EXPECT_ANY_THROW(Send(Array({Item("Robin", "robin", 40, 1e300)})));  // the level, read as an integer
    ASSERT_EQ(state.Result()->Matches()->size(), 3U);
    EXPECT_EQ(state.Result()->Matches()->at(0)->BirdKey(), "robin");
    EXPECT_EQ(state.Result()->Matches()->at(1)->BirdKey(), "wren");

    const std::string deep(100000, '[');
    service.SetAnswer("POST", kSamplesPath,
                      {200, R"([{"label":"Robin","key":)" + deep + std::string(deep.size(), ']') + "}]"});
    EXPECT_ANY_THROW(Wait(state.RequestRecognitionFromSamples({1}, 48.1, 11.5, 3, "install-id")));
    EXPECT_EQ(state.Result()->Matches()->size(), 3U);
}

TEST_F(SamplesTest, AHeldResultIsNeverChangedByALaterAnswer) {
    auto positive = std::make_shared<RecognitionResult>();
    positive->SetSuccess(true);
    positive->SetAnswerText("answer");
    positive->Matches()->push_back(std::make_shared<RecognitionMatch>("robin", 80.0F));
    state.SetResult(positive);

    // A screen reads the result it holds without the state's lock.
    std::atomic<bool> done{false};
    // The loop takes the pointer anew each round and walks the list while the main thread sends.
    // If an answer appended in place, the walk could meet a vector that is being reallocated.
    std::thread reader([&] {
        while (!done) {
            const auto held = state.Result();
            std::size_t keys = 0;
            for (const auto& match : *held->Matches()) keys += match->BirdKey().size();
            EXPECT_GT(keys, 0U);
        }
    });
    for (int i = 0; i < 5; ++i) Send(Array({Item("Wren", "wren", 40, 3000)}));
    done = true;
    // Joined before the ASSERT below: a failed ASSERT returns from the test, and destroying a
    // joinable std::thread ends the process.
    reader.join();

    // Five answers add one match each, 1 + 5 = 6. The list is a new one but its matches are
    // shared, so the first entry is the same object in both results; success and text carry over.
    EXPECT_EQ(positive->Matches()->size(), 1U);
    const auto now = state.Result();
    EXPECT_NE(now, positive);
    EXPECT_TRUE(now->Success());
    EXPECT_EQ(now->AnswerText(), "answer");
    ASSERT_EQ(now->Matches()->size(), 6U);
    EXPECT_EQ(now->Matches()->at(0), positive->Matches()->at(0));
    EXPECT_EQ(now->Matches()->at(5)->BirdKey(), "wren");
}

}  // namespace
}  // namespace recognition
