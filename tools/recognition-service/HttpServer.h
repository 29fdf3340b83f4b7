#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace recognition_service {

// A small HTTP/1.1 server on 127.0.0.1 with keep-alive. One thread reads and
// writes every connection, so a connection costs nothing while it idles or
// trickles in; a request runs on a worker only once it has fully arrived.
// Heavy routes share one worker per core, light routes have workers of their
// own, so quick requests are answered while heavy ones queue. Every request
// is bounded in size and in the time it may take to arrive; bodies are taken
// as sent (a compressed one is refused). Requests and answers are carried in
// cpp-httplib's records, whose query parsing the handlers use.
class HttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Fills in a plain-text reason for a status the server sets itself.
    using ErrorHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    enum class Lane { kLight, kHeavy };

    struct Limits {
        std::size_t maxHeadBytes = 16 * 1024;
        std::size_t maxBodyBytes = 8 * 1024 * 1024;
        // From the first byte of a request to its last.
        std::chrono::milliseconds arrival{10000};
        // A kept-alive connection with no new request for this long is closed.
        std::chrono::milliseconds idle{60000};
        std::size_t maxConnections = 512;
        unsigned heavyWorkers = 0;  // 0: one per core
        unsigned lightWorkers = 2;
    };

    explicit HttpServer(Limits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes are set before Run; the path is matched whole.
    void Route(const std::string& method, const std::string& path, Lane lane, Handler handler);
    void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

    // Binds 127.0.0.1 at `port` (0: any free port) and gives the port; throws when it cannot.
    int Bind(int port);
    // Serves until Stop (from any thread).
    void Run();
    void Stop();

    const Limits& GetLimits() const { return limits_; }

private:
    struct Connection;
    struct Work;
    class Workers;

    void Accept();
    void Read(Connection& connection);
    // Takes what the buffer holds as far as it goes; false when the connection is to close now.
    bool Advance(Connection& connection);
    bool ParseHead(Connection& connection, std::size_t headEnd);
    bool ParseChunked(Connection& connection);
    void Dispatch(Connection& connection);
    void Refuse(Connection& connection, int status);
    void Answer(Connection& connection, httplib::Response& response);
    void Flush(Connection& connection);
    void Close(uint64_t id);
    void TakeFinished();
    void Watch(Connection& connection, bool writing);
    int NextTimeoutMs();
    void ExpireDeadlines();

    struct RouteEntry {
        Lane lane;
        Handler handler;
    };

    Limits limits_;
    std::map<std::pair<std::string, std::string>, RouteEntry> routes_;
    ErrorHandler errorHandler_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::unique_ptr<Connection>> connections_;
    bool listening_ = false;

    // Answers made by the workers, for the I/O thread to send.
    struct Finished {
        uint64_t id;
        std::string bytes;
        bool close;
    };
    std::mutex finishedMutex_;
    std::vector<Finished> finished_;
    std::unique_ptr<Workers> light_, heavy_;
};

}  // namespace recognition_service
