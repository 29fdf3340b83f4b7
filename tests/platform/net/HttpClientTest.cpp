/*
 * Sends real requests to servers on the local machine and checks both the client's results and
 * what the servers received. A test sets the answer for a method and path first, then sends, and
 * blocks in Wait() on the returned task. An answer with an error status is an ordinary response,
 * while a request that is refused, breaks, takes too long, grows too large or is redirected where
 * it may not go throws HttpError with a kind. An empty method in SetAnswer() stands for whatever
 * method comes. Most tests share a fixture with one server and one client; the redirect tests add
 * a second server as a foreign origin.
 */
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/Wait.h"
#include "platform/net/HttpClient.h"

#include "tests/support/TestRecognitionService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

using platform::dispatch::Task;
using platform::dispatch::Wait;
using platform::net::HttpClient;
using platform::net::HttpError;
using platform::net::HttpRequest;
using platform::net::HttpResponse;
using testing_support::TestRecognitionService;
using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    // The base address ends in a slash, so paths are given without one: "status" arrives as
    // "/status". The method stays at the default, GET.
    HttpRequest Get(const std::string& path) {
        HttpRequest request;
        request.url = service.BaseAddress() + path;
        return request;
    }

    // Returns the kind of the error that the request ends with. If it succeeds, the test is marked
    // as failed and Status is returned merely to have a value; no caller expects that kind.
    // Exceptions of other types pass through to the test.
    HttpError::Kind FailureKind(HttpRequest request) {
        try {
            Wait(client->Send(std::move(request)));
        } catch (const HttpError& e) {
            return e.GetKind();
        }
        ADD_FAILURE() << "the request did not fail";
        return HttpError::Kind::Status;
    }

    // Declared before the client, so the client is destroyed first, while the server is still
    // there.
    TestRecognitionService service;
    std::shared_ptr<HttpClient> client = HttpClient::CreateDefault();
};

// Reports whether the code after co_await runs on a pool thread. The request is held by value and
// lives as long as the coroutine; the client is a reference and must outlive the task.
Task<bool> ContinuesOnPool(HttpClient& client, HttpRequest request) {
    co_await client.Send(std::move(request));
    co_return platform::dispatch::ThreadPool::Shared().IsPoolThread();
}

TEST_F(HttpClientTest, GetSendsHeadersAndReadsTheWholeAnswer) {
    service.SetAnswer("GET", "/status", {200, "up and running", "text/plain", 0ms, {{"X-Served-By", "test"}}});
    auto request = Get("status?a=1&b=x%20y");
    request.headers = {{"X-Client", "sivarond"}};

    const HttpResponse response = Wait(client->Send(request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "up and running");
    EXPECT_NE(std::find(response.headers.begin(), response.headers.end(),
                        std::pair<std::string, std::string>("X-Served-By", "test")),
              response.headers.end());
    const auto received = service.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].path, "/status");
    // The query travels exactly as written, with %20 still in it; decoding happens when a
    // parameter is looked up.
    EXPECT_EQ(received[0].query, "a=1&b=x%20y");
    EXPECT_EQ(received[0].Param("b"), "x y");
    // The name was sent as X-Client, so the lookup must ignore case.
    EXPECT_EQ(received[0].Header("x-client"), "sivarond");
}

TEST_F(HttpClientTest, LargeBodiesTravelWholeBothWays) {
    // Different letters and lengths make a mix-up of the two directions visible.
    const std::string sent(200000, 'q');
    const std::string answered(300000, 'a');
    service.SetAnswer("POST", "/upload", {200, answered});
    auto request = Get("upload");
    request.method = "POST";
    request.body = sent;
    request.headers = {{"Content-Type", "application/json"}};

    const HttpResponse response = Wait(client->Send(request));

    // Comparing the sizes separately shows a shortened body as two plain numbers.
    EXPECT_EQ(response.body.size(), answered.size());
    EXPECT_EQ(response.body, answered);
    const auto received = service.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body.size(), sent.size());
    EXPECT_EQ(received[0].body, sent);
    EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponses) {
    // The 301 carries no Location header, so there is nowhere to go and it is returned like the
    // others.
    for (int status : {301, 404, 500, 503}) {
        service.SetAnswer("", "/fail", {status, "status " + std::to_string(status), "text/plain"});
        const HttpResponse response = Wait(client->Send(Get("fail")));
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
    // A line break inside a value would start a second header on the wire.
    injected.headers = {{"X-Note", "a\r\nX-Injected: 1"}};
    EXPECT_EQ(FailureKind(injected), HttpError::Kind::BadRequest);
    auto method = Get("status");
    method.method = "DELETE";
    EXPECT_EQ(FailureKind(method), HttpError::Kind::BadRequest);
    // The last two requests were addressed to this server, so a count of zero shows they were
    // turned down before sending.
    EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(HttpClientTest, TimeOutAndRefusedConnectionFailWithTheirKind) {
    // The answer comes after 5 s and the request gives up after 0.2 s, so the failure can only be
    // the timeout.
    service.SetAnswer("GET", "/slow", {200, "late", "text/plain", 5000ms});
    auto slow = Get("slow");
    slow.timeout = 200ms;
    EXPECT_EQ(FailureKind(slow), HttpError::Kind::Timeout);

    HttpRequest refused;
    refused.url = TestRecognitionService::ClosedBaseAddress() + "status";
    EXPECT_EQ(FailureKind(refused), HttpError::Kind::Transport);
}

// Whether the server was reached tells a service that is gone from one that
// stopped answering or broke its answer off.
TEST_F(HttpClientTest, AFailureSaysWhetherTheServerWasReached) {
    TestRecognitionService::Answer cut{200, std::string(4096, 'x'), "text/plain"};
    cut.cutShort = true;
    service.SetAnswer("GET", "/cut", cut);
    service.SetAnswer("GET", "/stalled", {200, "late", "text/plain", 5000ms});
    auto stalled = Get("stalled");
    stalled.timeout = 300ms;
    HttpRequest refused;
    refused.url = TestRecognitionService::ClosedBaseAddress() + "status";
    const struct {
        const char* what;
        HttpRequest request;
        HttpError::Kind kind;
        // True once the server was reached, even if no answer came back, as in the stalled case.
        bool reached;
    } cases[] = {
        {"refused", refused, HttpError::Kind::Transport, false},
        {"stalled", stalled, HttpError::Kind::Timeout, true},
        {"cut short", Get("cut"), HttpError::Kind::Interrupted, true},
    };
    for (const auto& c : cases) {
        try {
            Wait(client->Send(c.request));
            // Recording a failure does not leave the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": the request did not fail";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.GetKind(), c.kind) << c.what << ": " << e.what();
            EXPECT_EQ(e.Reached(), c.reached) << c.what;
        }
    }
}

TEST_F(HttpClientTest, ASlowRequestDoesNotHoldUpOthers) {
    service.SetAnswer("GET", "/slow", {200, "late", "text/plain", 5000ms});
    service.SetAnswer("GET", "/fast", {200, "quick", "text/plain"});

    auto slow = client->Send(Get("slow"));
    // Makes sure the slow request is already at the server before the fast one is sent; without it
    // the fast one might simply be served first.
    ASSERT_TRUE(service.WaitForRequests(1));
    EXPECT_EQ(Wait(client->Send(Get("fast"))).body, "quick");
    // Holds as long as the quick answer came within the slow one's 5 s.
    EXPECT_FALSE(slow.IsCompleted());
}

TEST_F(HttpClientTest, ContinuationsRunOnTheWorkerPool) {
    // The delay makes it likely that the answer is still outstanding at the co_await, so that the
    // coroutine really suspends and is resumed by the client.
    service.SetAnswer("GET", "/status", {200, "up", "text/plain", 50ms});
    EXPECT_TRUE(Wait(ContinuesOnPool(*client, Get("status"))));
}

TEST_F(HttpClientTest, AnswersLargerThanTheRequestAllowsFail) {
    const struct {
        std::size_t size;
        // The limit itself is allowed: 1000 of 1000 bytes fit and 1001 do not. Zero means that an
        // empty body is accepted and a single byte is too much, not that there is no limit.
        std::size_t max;
        bool fits;
    } cases[] = {
        {1000, 1000, true},
        {1001, 1000, false},
        {0, 0, true},
        {1, 0, false},
        {5 * 1024 * 1024, HttpRequest::kDefaultMaxResponseBytes, false},
    };
    for (const auto& c : cases) {
        service.SetAnswer("GET", "/answer", {200, std::string(c.size, 'a'), "text/plain"});
        auto request = Get("answer");
        request.maxResponseBytes = c.max;
        if (c.fits) {
            EXPECT_EQ(Wait(client->Send(request)).body.size(), c.size) << c.size << " of " << c.max;
        } else {
            EXPECT_EQ(FailureKind(request), HttpError::Kind::TooLarge) << c.size << " of " << c.max;
        }
    }
}

// An answer without a length, streamed for as long as the client reads.
TEST(HttpClientStreamTest, AnEndlessAnswerStopsAtTheBound) {
    constexpr std::size_t kChunk = 64 * 1024;
    // Ends the stream after 8192 chunks, so a client that reads on without a bound fails the test
    // instead of hanging it.
    constexpr std::size_t kGiveUp = 512 * 1024 * 1024;
    // Both values are written on the server's threads and read here, hence atomics.
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> ended{false};
    httplib::Server server;
    server.Get("/stream", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream",
            [&](std::size_t, httplib::DataSink& sink) {
                static const std::string chunk(kChunk, 's');
                // A write fails once the client has closed the connection, and returning false
                // ends the stream.
                if (sent >= kGiveUp || !sink.write(chunk.data(), chunk.size())) return false;
                sent += chunk.size();
                return true;
            },
            [&](bool) { ended = true; });
    });
    // Binding comes before the listener thread starts, because the request needs the port number.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });

    const auto client = HttpClient::CreateDefault();
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/stream";
    // 1 MiB, which is 16 chunks.
    request.maxResponseBytes = 1024 * 1024;
    try {
        Wait(client->Send(request), 20s);
        ADD_FAILURE() << "the endless answer was accepted";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.GetKind(), HttpError::Kind::TooLarge) << e.what();
    }
    // Waits up to 500 * 10 ms = 5 s for the server to notice that the client hung up. It has to
    // happen before stop(), or the shutdown could be what ended the stream.
    for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
    server.stop();
    // The listener returns only after stop(), so joining it earlier would block.
    listener.join();
    EXPECT_TRUE(ended);
    // The bound and what the sockets' buffers held: the client stopped reading.
    EXPECT_LT(sent.load(), 32u * 1024 * 1024);
}

class HttpRedirectTest : public HttpClientTest {
protected:
    TestRecognitionService other;  // another origin: the same host on another port
};

TEST_F(HttpRedirectTest, RedirectsWithinTheOriginKeepTheMethodAndBody) {
    // Covers the ways to write a target in the same origin: an absolute path, a path relative to
    // /start, a full address, and a scheme in capitals. POST stays POST with its body for 301, 302
    // and 303 too, where browsers commonly switch to GET.
    const struct {
        const char* method;
        int status;
        std::string location;
    } cases[] = {
        {"POST", 301, "/moved?x=1"},
        {"POST", 302, "moved?x=1"},
        {"POST", 303, service.BaseAddress() + "moved?x=1"},
        {"POST", 307, "/moved?x=1"},
        {"POST", 308, "/moved?x=1"},
        {"GET", 302, "/moved?x=1"},
        {"GET", 301, "HTTP://127.0.0.1:" + std::to_string(service.Port()) + "/moved?x=1"},
    };
    service.SetAnswer("", "/moved", {200, "arrived", "text/plain"});
    for (const auto& c : cases) {
        // Starts the count afresh for each case, so received[0] is the request to /start and
        // received[1] the one that followed the redirect.
        service.ClearRequests();
        service.SetAnswer("", "/start", {c.status, "moved", "text/plain", 0ms, {{"Location", c.location}}});
        auto request = Get("start");
        request.method = c.method;
        if (request.method == "POST") request.body = "{\"audio\":\"QUJD\"}";

        const HttpResponse response = Wait(client->Send(request));

        EXPECT_EQ(response.status, 200) << c.method << " " << c.status;
        EXPECT_EQ(response.body, "arrived") << c.method << " " << c.status;
        const auto received = service.Requests();
        ASSERT_EQ(received.size(), 2u) << c.method << " " << c.status;
        EXPECT_EQ(received[1].target, "/moved?x=1");
        EXPECT_EQ(received[1].method, c.method) << c.status;
        EXPECT_EQ(received[1].body, received[0].body) << c.status;
    }
}

TEST_F(HttpRedirectTest, RedirectsToAnotherOriginOrBeyondTheLimitAreErrors) {
    // The second server answers anything with success, so a redirect that was followed there would
    // show up as a request that did not fail.
    other.SetDefaultAnswer({200, R"({"Success":true})"});
    const struct {
        const char* method;
        int status;
        std::string location;
    } cases[] = {
        {"POST", 302, other.BaseAddress() + "identify"},
        {"POST", 307, other.BaseAddress() + "identify"},
        {"POST", 308, other.BaseAddress() + "identify"},
        {"GET", 301, other.BaseAddress()},
        {"GET", 302, "https://127.0.0.1:" + std::to_string(service.Port()) + "/moved"},
        {"GET", 302, "//127.0.0.1:" + std::to_string(other.Port()) + "/moved"},
        {"GET", 302, "http://localhost:" + std::to_string(service.Port()) + "/moved"},  // another host name
        {"GET", 300, "/moved"},  // a choice for a person, not a redirect
    };
    for (const auto& c : cases) {
        service.SetAnswer("", "/start", {c.status, "moved", "text/plain", 0ms, {{"Location", c.location}}});
        auto request = Get("start");
        request.method = c.method;
        request.body = std::string(c.method) == "POST" ? "\"recording\"" : "";
        EXPECT_EQ(FailureKind(request), HttpError::Kind::Redirect) << c.status << " " << c.location;
    }
    // Neither a request nor a posted body reached the other origin.
    EXPECT_EQ(other.RequestCount(), 0u);

    service.ClearRequests();
    service.SetAnswer("", "/loop", {302, "again", "text/plain", 0ms, {{"Location", "/loop"}}});
    EXPECT_EQ(FailureKind(Get("loop")), HttpError::Kind::Redirect);
    // The first request plus one for each redirect followed: with a limit of 3 the server would
    // see 4. The count was cleared above, so the earlier cases do not add to it.
    EXPECT_EQ(service.RequestCount(), static_cast<std::size_t>(HttpClient::kMaxRedirects + 1));
}

TEST(HttpClientShutdownTest, ATransferInFlightFailsWhenTheClientGoes) {
    TestRecognitionService service;
    service.SetAnswer("GET", "/slow", {200, "late", "text/plain", 5000ms});
    auto client = HttpClient::CreateDefault();
    HttpRequest request;
    request.url = service.BaseAddress() + "slow";
    auto pending = client->Send(request);
    // The transfer must have reached the server; otherwise the client might go before anything was
    // in flight.
    ASSERT_TRUE(service.WaitForRequests(1));

    client.reset();

    // The task outlives its client and must still complete. The 2 s limit is shorter than the 5 s
    // answer, so the error comes from the client's end and not from a late reply.
    EXPECT_THROW(Wait(pending, 2s), HttpError);
}

}  // namespace
