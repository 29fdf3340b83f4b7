#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/Wait.h"
#include "platform/net/CurlHttpClient.h"

#include "tests/support/TestRecognitionService.h"

#include <gtest/gtest.h>


namespace {

using platform::dispatch::Task;
using platform::dispatch::Wait;
using platform::net::CurlHttpClient;
using platform::net::HttpError;
using platform::net::HttpRequest;
using platform::net::HttpResponse;
using testing_support::TestRecognitionService;
using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    HttpRequest Get(const std::string& path) {
        HttpRequest request;
        request.url = service.BaseAddress() + path;
        return request;
    }

    HttpError::Kind FailureKind(HttpRequest request) {
        try {
            Wait(client.Send(std::move(request)));
        } catch (const HttpError& e) {
            return e.GetKind();
        }
        ADD_FAILURE() << "the request did not fail";
        return HttpError::Kind::Status;
    }

    TestRecognitionService service;
    CurlHttpClient client;
};

Task<bool> ContinuesOnPool(CurlHttpClient& client, HttpRequest request) {
    co_await client.Send(std::move(request));
    co_return platform::dispatch::ThreadPool::Shared().IsPoolThread();
}

TEST_F(HttpClientTest, GetSendsHeadersAndReadsTheWholeAnswer) {
    service.SetAnswer("GET", "/status", {200, "up and running", "text/plain", 0ms, {{"X-Served-By", "test"}}});
    auto request = Get("status?a=1&b=x%20y");
    request.headers = {{"X-Client", "sivarond"}};

    const HttpResponse response = Wait(client.Send(request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "up and running");
    EXPECT_NE(std::find(response.headers.begin(), response.headers.end(),
                        std::pair<std::string, std::string>("X-Served-By", "test")),
              response.headers.end());
    const auto received = service.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].path, "/status");
    EXPECT_EQ(received[0].query, "a=1&b=x%20y");
    EXPECT_EQ(received[0].Param("b"), "x y");
    EXPECT_EQ(received[0].Header("x-client"), "sivarond");
}

TEST_F(HttpClientTest, LargeBodiesTravelWholeBothWays) {
    const std::string sent(200000, 'q');
    const std::string answered(300000, 'a');
    service.SetAnswer("POST", "/upload", {200, answered});
    auto request = Get("upload");
    request.method = "POST";
    request.body = sent;
    request.headers = {{"Content-Type", "application/json"}};

    const HttpResponse response = Wait(client.Send(request));

    EXPECT_EQ(response.body.size(), answered.size());
    EXPECT_EQ(response.body, answered);
    const auto received = service.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body.size(), sent.size());
    EXPECT_EQ(received[0].body, sent);
    EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponses) {
    for (int status : {301, 404, 500, 503}) {
        service.SetAnswer("", "/fail", {status, "status " + std::to_string(status), "text/plain"});
        const HttpResponse response = Wait(client.Send(Get("fail")));
        EXPECT_EQ(response.status, status);
        EXPECT_FALSE(response.IsSuccess());
        EXPECT_EQ(response.body, "status " + std::to_string(status));
    }
}

TEST_F(HttpClientTest, RejectsWhatIsNotAnAbsoluteHttpUrlOrASafeHeader) {
    const struct {
        const char* url;
        HttpError::Kind kind;
    } cases[] = {
        {"", HttpError::Kind::BadUrl},
        {"not a url", HttpError::Kind::BadUrl},
        {"/relative/path", HttpError::Kind::BadUrl},
        {"127.0.0.1/status", HttpError::Kind::BadUrl},
        {"ftp://127.0.0.1/file", HttpError::Kind::BadUrl},
        {"file:///etc/passwd", HttpError::Kind::BadUrl},
        {"http://127.0.0.1/a\r\nX-Injected: 1", HttpError::Kind::BadUrl},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = c.url;
        EXPECT_EQ(FailureKind(request), c.kind) << c.url;
    }

    auto injected = Get("status");
    injected.headers = {{"X-Note", "a\r\nX-Injected: 1"}};
    EXPECT_EQ(FailureKind(injected), HttpError::Kind::BadRequest);
    auto method = Get("status");
    method.method = "DELETE";
    EXPECT_EQ(FailureKind(method), HttpError::Kind::BadRequest);
    EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(HttpClientTest, TimeOutAndRefusedConnectionFailWithTheirKind) {
    service.SetAnswer("GET", "/slow", {200, "late", "text/plain", 5000ms});
    auto slow = Get("slow");
    slow.timeout = 200ms;
    EXPECT_EQ(FailureKind(slow), HttpError::Kind::Timeout);

    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(TestRecognitionService::ClosedPort()) + "/status";
    EXPECT_EQ(FailureKind(refused), HttpError::Kind::Transport);
}

TEST_F(HttpClientTest, ASlowRequestDoesNotHoldUpOthers) {
    service.SetAnswer("GET", "/slow", {200, "late", "text/plain", 5000ms});
    service.SetAnswer("GET", "/fast", {200, "quick", "text/plain"});

    auto slow = client.Send(Get("slow"));
    ASSERT_TRUE(service.WaitForRequests(1));
    EXPECT_EQ(Wait(client.Send(Get("fast"))).body, "quick");
    EXPECT_FALSE(slow.IsCompleted());
}

TEST_F(HttpClientTest, ContinuationsRunOnTheWorkerPool) {
    service.SetAnswer("GET", "/status", {200, "up", "text/plain", 50ms});
    EXPECT_TRUE(Wait(ContinuesOnPool(client, Get("status"))));
}

TEST(HttpClientShutdownTest, ATransferInFlightFailsWhenTheClientGoes) {
    TestRecognitionService service;
    service.SetAnswer("GET", "/slow", {200, "late", "text/plain", 5000ms});
    auto client = std::make_unique<CurlHttpClient>();
    HttpRequest request;
    request.url = service.BaseAddress() + "slow";
    auto pending = client->Send(request);
    ASSERT_TRUE(service.WaitForRequests(1));

    client.reset();

    EXPECT_THROW(Wait(pending, 2s), HttpError);
}

}  // namespace
