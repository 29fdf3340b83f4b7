/*
 * Runs a scripted HTTP server on a listener thread with a pool of workers. Each request goes
 * through Handle, which records it, picks its answer and sends that at once, late or cut short.
 * Test threads and workers share the scripts, the request log and the stopping flag under one
 * mutex, and one condition variable signals both arrivals and shutdown. An answer is chosen when
 * its request arrives, so script it before the client sends.
 */
#include "tests/support/TestRecognitionService.h"

#include "platform/dispatch/MainThread.h"

#include <httplib.h>

#include <stdexcept>
#include <strings.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Returns a copy of the first match in list order. Header names compare without case, as HTTP
// defines them, while parameter names must match exactly.
std::optional<std::string> FindFirst(const TestRecognitionService::Headers& pairs, const std::string& name,
                                     bool anyCase) {
    for (const auto& [key, value] : pairs) {
        if (anyCase ? strcasecmp(key.c_str(), name.c_str()) == 0 : key == name) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TestRecognitionService::ReceivedRequest::Header(const std::string& name) const {
    return FindFirst(headers, name, true);
}

std::optional<std::string> TestRecognitionService::ReceivedRequest::Param(const std::string& name) const {
    return FindFirst(params, name, false);
}

std::string TestRecognitionService::ClosedBaseAddress() {
    return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
}

int TestRecognitionService::ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still zero here, which asks the system for a free port; getsockname then
    // reads back the one it chose. Each call binds afresh, so keep the result if a test needs the
    // same port twice.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TestRecognitionService::TestRecognitionService(int threads) : server_(std::make_unique<httplib::Server>()) {
    // No lock is needed yet: the listener thread that leads to Handle starts only at the end of
    // the constructor.
    defaultAnswer_.status = kNotScriptedStatus;
    defaultAnswer_.body = kNotScriptedBody;
    defaultAnswer_.contentType = "text/plain";

    // Zero or a negative count falls back to the default, because a pool without workers would
    // never answer.
    const auto poolSize = static_cast<std::size_t>(threads > 0 ? threads : kDefaultThreads);
    // The server takes ownership of the queue that this factory returns.
    server_->new_task_queue = [poolSize] { return new httplib::ThreadPool(poolSize); };
    // One request per connection: an idle keep-alive connection would hold a
    // server thread and stall clients that open many connections at once.
    server_->set_keep_alive_max_count(1);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    // The patterns match every path, so requests for unscripted paths also reach Handle, where
    // they are recorded and get the default answer.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->Patch(".*", handler);
    server_->Options(".*", handler);

    int listening = -1;
    // The callback runs inside bind_to_any_port, while the local variable it refers to still
    // exists. Setting a callback replaces the library's own, so the default options are applied
    // here by hand.
    server_->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test recognition service: cannot bind a port on 127.0.0.1");
    // cpp-httplib listens with a backlog of 5: a burst of connections would
    // wait for SYN retransmits or be reset. listen() again widens the queue.
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestRecognitionService::~TestRecognitionService() {
    {
        // The flag changes under the mutex so that a delayed handler cannot check it, miss the
        // notification and then sleep out its whole delay. Waking those handlers comes before the
        // join, since the listener thread ends only after the workers have finished.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    listener_.join();
}

std::string TestRecognitionService::BaseAddress() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void TestRecognitionService::SetAnswer(const std::string& method, const std::string& path, Answer answer) {
    SetAnswers(method, path, {std::move(answer)});
}

void TestRecognitionService::SetAnswers(const std::string& method, const std::string& path,
                                        std::vector<Answer> answers) {
    if (answers.empty()) throw std::invalid_argument("SetAnswers needs at least one answer");
    std::lock_guard lock(mutex_);
    // Replaces any earlier script for this method and path, and starts again from the first
    // answer.
    scripts_[{method, path}] = Script{std::move(answers), 0};
}

void TestRecognitionService::SetDefaultAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    defaultAnswer_ = std::move(answer);
}

std::vector<TestRecognitionService::ReceivedRequest> TestRecognitionService::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestRecognitionService::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool TestRecognitionService::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    using platform::dispatch::MainThread;
    // The mutex must not be held here: RequestCount locks it itself, and it is not recursive.
    if (MainThread::IsMainThread()) return MainThread::RunUntil([&] { return RequestCount() >= count; }, timeout);
    // The wait releases the mutex while it sleeps, so Handle can record the requests being waited
    // for.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void TestRecognitionService::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

TestRecognitionService::Answer TestRecognitionService::NextAnswerLocked(const std::string& method,
                                                                       const std::string& path) {
    // Looks for the exact method first, then the empty method, then falls back to the default
    // answer. The caller must hold the mutex, because this also advances the script.
    auto found = scripts_.find({method, path});
    if (found == scripts_.end()) found = scripts_.find({std::string(), path});
    if (found == scripts_.end()) return defaultAnswer_;
    Script& script = found->second;
    // With two answers, successive requests take index 0, 1, 1 and so on. The subtraction cannot
    // wrap, as SetAnswers refuses an empty list.
    const auto index = std::min(script.next, script.answers.size() - 1);
    ++script.next;
    return script.answers[index];
}

void TestRecognitionService::Handle(const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest received;
    received.method = request.method;
    received.path = request.path;
    received.target = request.target;
    // For the target "/a?b=1" the query is "b=1"; without a question mark it stays empty.
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        received.query = request.target.substr(mark + 1);
    for (const auto& [name, value] : request.headers) received.headers.emplace_back(name, value);
    for (const auto& [name, value] : request.params) received.params.emplace_back(name, value);
    received.body = request.body;

    Answer answer;
    {
        // Recording and choosing under one lock keeps the order of the log the same as the order
        // in which a script's answers are handed out. The record is moved away here, so later code
        // reads the original request.
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(received));
        answer = NextAnswerLocked(request.method, request.path);
    }
    changed_.notify_all();

    if (answer.delay.count() > 0) {
        // Other handlers can take the mutex during this wait, and a notification for a new request
        // does not end it, since only the stopping flag does. The delay does occupy a worker: with
        // 8 workers all waiting, a ninth request is not recorded until one is free.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, answer.delay, [this] { return stopping_; });
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (answer.cutShort) {
        // The provider runs after Handle has returned, so it holds its own copy of the body. For a
        // body of 100 bytes the response announces 100 and sends 50.
        response.set_content_provider(answer.body.size(), answer.contentType,
                                      [body = answer.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset == 0) sink.write(body.data(), body.size() / 2);
                                          return false;  // the connection closes here
                                      });
        return;
    }
    response.set_content(answer.body, answer.contentType);
}

}  // namespace testing_support
