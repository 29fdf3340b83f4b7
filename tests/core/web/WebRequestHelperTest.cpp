/*
 * Checks the HTTP helper and the two text services built on top of it against a local test server.
 * GetText turns a failure into an empty optional, while PostText passes it on as an HttpError, and
 * the tests hold both to that difference. Addresses come from the bundle that UseBaseAddress
 * installs, so a test can redirect later calls by installing another one. The server's recorded
 * requests show what was really sent, and captured stderr shows what was logged.
 */
#include "core/web/RemoteTextService.h"
#include "core/web/ServerStatusService.h"
#include "core/web/WebRequestHelper.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/dispatch/Wait.h"
#include "platform/net/HttpError.h"

#include "tests/support/TestRecognitionService.h"

#include <gtest/gtest.h>


namespace {

using core::RemoteTextService;
using core::ServerStatusService;
using core::WebRequestHelper;
using platform::dispatch::Wait;
using platform::net::HttpError;
using testing_support::TestRecognitionService;
using namespace std::chrono_literals;

constexpr auto kShort = 300ms;
// The 10 second delay far exceeds the 300 ms limit of kShort, so a request with that limit times
// out before this answer comes.
const TestRecognitionService::Answer kNeverInTime{200, "too late", "text/plain", 10000ms};

class WebRequestHelperTest : public ::testing::Test {
protected:
    void SetUp() override { UseBaseAddress(service.BaseAddress()); }
    void TearDown() override { platform::Platform::Instance().Reset(); }

    // Installs a fresh bundle, so a test may call it repeatedly. The status address is plain
    // concatenation, so the base needs its trailing slash unless the path brings one.
    void UseBaseAddress(const std::string& base, const std::string& statusPath = "status") {
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
            {platform::Bundle::kServiceBaseAddressKey, base},
            {ServerStatusService::kStatusAddressKey, base + statusPath},
        }));
    }

    TestRecognitionService service;
};

TEST_F(WebRequestHelperTest, GetTextGivesTheBody) {
    service.SetAnswer("GET", "/spotting", {200, R"({"Id":"17","Status":"ok"})"});
    EXPECT_EQ(Wait(WebRequestHelper::GetText(service.BaseAddress() + "spotting?id=1")), R"({"Id":"17","Status":"ok"})");
    EXPECT_EQ(service.Requests().at(0).query, "id=1");
}

TEST_F(WebRequestHelperTest, GetTextGivesNoneAfterAnyFailure) {
    service.SetAnswer("GET", "/error", {500, "server error"});
    service.SetAnswer("GET", "/missing", {404, "not found"});
    service.SetAnswer("GET", "/silent", kNeverInTime);
    // One address per way to fail: unparsable, two error statuses, an answer that comes too late,
    // and a server that isn't there. The caller can't tell them apart, as all give nullopt.
    const std::string cases[] = {
        "not an absolute url",
        service.BaseAddress() + "error",
        service.BaseAddress() + "missing",
        service.BaseAddress() + "silent",
        TestRecognitionService::ClosedBaseAddress() + "spotting",
    };
    for (const auto& url : cases) {
        EXPECT_EQ(Wait(WebRequestHelper::GetText(url, kShort)), std::nullopt) << url;
    }
}

TEST_F(WebRequestHelperTest, FailuresAreLoggedWithoutTheQuery) {
    service.SetAnswer("GET", "/report", {500, "server error"});
    testing::internal::CaptureStderr();
    // Both failure paths are covered: an address refused before sending and an error status from
    // the server. Queries can carry keys and mail addresses, so the log may name the address only
    // up to the question mark.
    Wait(WebRequestHelper::GetText("no url?key=secret-user-key"));
    Wait(WebRequestHelper::GetText(service.BaseAddress() + "report?email=someone%40example.org"));
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find(WebRequestHelper::kGetFailedText + std::string(HttpError::KindName(HttpError::Kind::BadUrl))),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("status 500"), std::string::npos) << log;
    EXPECT_NE(log.find(service.BaseAddress() + "report"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-user-key"), std::string::npos) << log;
    EXPECT_EQ(log.find("someone"), std::string::npos) << log;
}

TEST_F(WebRequestHelperTest, PostTextSendsTheWholeJsonBodyToBaseAddressPlusUrl) {
    // 199998 letters and two quotes make the 200000 bytes expected below, enough to show that a
    // large body is not cut short.
    const std::string body = "\"" + std::string(199998, 'Q') + "\"";
    service.SetAnswer("POST", "/recognize", {200, R"({"Success":true})"});

    const std::string answer = Wait(WebRequestHelper::PostText("recognize?lat=52.5&lon=13.4", body));

    EXPECT_EQ(answer, R"({"Success":true})");
    const auto received = service.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/recognize?lat=52.5&lon=13.4");
    EXPECT_EQ(received[0].Header("Content-Type"), WebRequestHelper::kPostContentType);
    EXPECT_EQ(received[0].body.size(), 200000u);
    EXPECT_EQ(received[0].body, body);
}

TEST_F(WebRequestHelperTest, PostTextAddsNoSeparatorToTheBaseAddress) {
    // Base and url are joined as they stand. "api" with "recognize" runs together as
    // "/apirecognize", and a base that ends in a slash with a url that starts with one gives
    // "//recognize". Callers have to supply exactly one slash.
    const struct {
        std::string base;
        std::string url;
        std::string target;
    } cases[] = {
        {service.BaseAddress() + "api", "/recognize", "/api/recognize"},
        {service.BaseAddress() + "api", "recognize", "/apirecognize"},
        {service.BaseAddress(), "/recognize", "//recognize"},
    };
    service.SetDefaultAnswer({200, "ok"});
    for (const auto& c : cases) {
        UseBaseAddress(c.base);
        // Forgets the previous round, so that the count of 1 and index 0 below refer to this
        // request.
        service.ClearRequests();
        EXPECT_EQ(Wait(WebRequestHelper::PostText(c.url, "\"x\"")), "ok");
        ASSERT_EQ(service.RequestCount(), 1u);
        EXPECT_EQ(service.Requests()[0].target, c.target) << c.base << " + " << c.url;
    }
}

TEST_F(WebRequestHelperTest, PostTextPassesEveryFailureToTheCaller) {
    service.SetAnswer("POST", "/missing", {404, "not found"});
    service.SetAnswer("POST", "/error", {500, "server error"});
    service.SetAnswer("POST", "/silent", kNeverInTime);
    // An error status keeps its number, 404 or 500. A timeout has no answer to take one from, so
    // its status is 0.
    const struct {
        std::string url;
        HttpError::Kind kind;
        long status;
    } cases[] = {
        {"missing", HttpError::Kind::Status, 404},
        {"error", HttpError::Kind::Status, 500},
        {"silent", HttpError::Kind::Timeout, 0},
    };
    for (const auto& c : cases) {
        try {
            Wait(WebRequestHelper::PostText(c.url, "\"x\"", kShort));
            ADD_FAILURE() << c.url << " did not fail";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.GetKind(), c.kind) << c.url;
            EXPECT_EQ(e.Status(), c.status) << c.url;
        }
    }

    UseBaseAddress(TestRecognitionService::ClosedBaseAddress());
    // Only the exception type is checked here, not which kind a refused connection is given.
    EXPECT_THROW(Wait(WebRequestHelper::PostText("recognize", "\"x\"")), HttpError);
}

TEST_F(WebRequestHelperTest, AnswersBeyondTheBoundFailAndTheConsoleShowsOnlyTheirStart) {
    // The bound is inclusive: kMaxAnswerBytes bytes are accepted and one more is refused. The
    // empty method lets the same answers serve the POST and GET calls below.
    const std::string allowed(WebRequestHelper::kMaxAnswerBytes, 'a');
    service.SetAnswer("", "/big", {200, allowed, "text/plain"});
    service.SetAnswer("", "/huge", {200, allowed + "b", "text/plain"});

    testing::internal::CaptureStderr();
    EXPECT_EQ(Wait(WebRequestHelper::PostText("big", "\"x\"")).size(), allowed.size());
    const std::string log = testing::internal::GetCapturedStderr();
    // The answer is logged only in part. Twice the excerpt length leaves room for the prefix and
    // other text on the console.
    EXPECT_LT(log.size(), 2 * WebRequestHelper::kLoggedAnswerBytes) << log.substr(0, 200);

    try {
        Wait(WebRequestHelper::PostText("huge", "\"x\""));
        ADD_FAILURE() << "the answer was accepted";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.GetKind(), HttpError::Kind::TooLarge);
    }
    // GetText obeys the same bound but reports the excess as nullopt, like its other failures.
    EXPECT_EQ(Wait(WebRequestHelper::GetText(service.BaseAddress() + "huge")), std::nullopt);
    EXPECT_EQ(Wait(WebRequestHelper::GetText(service.BaseAddress() + "big"))->size(), allowed.size());
}

TEST_F(WebRequestHelperTest, TextServicesGiveTheBodyOrTheirFallback) {
    service.SetAnswer("GET", "/status", {200, "service up", "text/plain"});
    service.SetAnswer("GET", "/busy", {503, "busy"});
    service.SetAnswer("GET", "/silent", kNeverInTime);
    EXPECT_EQ(Wait(ServerStatusService::Instance().FetchText()), "service up");
    EXPECT_EQ(Wait(RemoteTextService::Instance().FetchText(service.BaseAddress() + "status")), "service up");

    for (const std::string path : {"busy", "silent"}) {
        // Points the status service at the failing path. The other service takes its address as an
        // argument, so the bundle does not matter to it.
        UseBaseAddress(service.BaseAddress(), path);
        EXPECT_EQ(Wait(ServerStatusService::Instance().FetchText(kShort)), std::nullopt) << path;
        // The services differ on failure: ServerStatusService gives nullopt, RemoteTextService a
        // fixed text that can be shown in place of the answer.
        EXPECT_EQ(Wait(RemoteTextService::Instance().FetchText(service.BaseAddress() + path, kShort)),
                  RemoteTextService::kUnavailableText)
            << path;
    }

    UseBaseAddress(TestRecognitionService::ClosedBaseAddress());
    EXPECT_EQ(Wait(ServerStatusService::Instance().FetchText()), std::nullopt);
    EXPECT_EQ(Wait(RemoteTextService::Instance().FetchText(TestRecognitionService::ClosedBaseAddress())), RemoteTextService::kUnavailableText);
}

}  // namespace
