#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testing_support {

// A stand-in for the recognition web service: an HTTP server on 127.0.0.1 at
// a free port, running from construction to destruction, that answers as the
// test scripts it and records every request it receives.
class TestRecognitionService {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Answer {
        Answer(int status = 200, std::string body = {}, std::string contentType = "application/json",
               std::chrono::milliseconds delay = {}, Headers headers = {})
            : status(status), body(std::move(body)), contentType(std::move(contentType)), delay(delay),
              headers(std::move(headers)) {}

        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::chrono::milliseconds delay{0};  // before answering; cut short when the service stops
        Headers headers;
        // Announces the whole body, sends its first half and closes the connection.
        bool cutShort = false;
    };

    struct ReceivedRequest {
        std::string method;
        std::string path;    // without the query
        std::string target;  // as sent: path and query, still escaped
        std::string query;   // after '?', still escaped
        Headers headers;
        std::string body;

        // First header of that name (any case), or none.
        std::optional<std::string> Header(const std::string& name) const;
        // First query parameter of that name, unescaped, or none.
        std::optional<std::string> Param(const std::string& name) const;

        std::vector<std::pair<std::string, std::string>> params;  // unescaped, sorted by name
    };

    static constexpr int kDefaultThreads = 8;
    static constexpr int kNotScriptedStatus = 404;
    static constexpr const char* kNotScriptedBody = "no answer scripted for this path";

    explicit TestRecognitionService(int threads = kDefaultThreads);
    ~TestRecognitionService();
    TestRecognitionService(const TestRecognitionService&) = delete;
    TestRecognitionService& operator=(const TestRecognitionService&) = delete;

    int Port() const { return port_; }
    std::string BaseAddress() const;  // "http://127.0.0.1:<port>/"

    // A loopback port nothing listens on (bound, then closed again), for refused connections.
    static int ClosedPort();
    // "http://127.0.0.1:<ClosedPort()>/": an address whose connections are refused.
    static std::string ClosedBaseAddress();

    // Scripts `path` (without query) for `method`; an empty method matches any.
    // An exact method beats the any-method script.
    void SetAnswer(const std::string& method, const std::string& path, Answer answer);
    // One answer per request in order; the last one repeats.
    void SetAnswers(const std::string& method, const std::string& path, std::vector<Answer> answers);
    // For paths nobody scripted (initially kNotScriptedStatus).
    void SetDefaultAnswer(Answer answer);

    std::vector<ReceivedRequest> Requests() const;
    std::size_t RequestCount() const;
    // Waits until `count` requests have arrived (they are recorded before any
    // delay); pumps main-thread work when called on the main thread.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void ClearRequests();

private:
    struct Script {
        std::vector<Answer> answers;
        std::size_t next = 0;
    };

    void Handle(const httplib::Request& request, httplib::Response& response);
    Answer NextAnswerLocked(const std::string& method, const std::string& path);

    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, Script> scripts_;
    Answer defaultAnswer_;
    std::vector<ReceivedRequest> requests_;
};

}  // namespace testing_support
