#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace recognition_service {

// HTTP/1.1 on 127.0.0.1 with keep-alive, on Boost.Beast. One thread reads and
// writes every connection, so a connection costs nothing while it idles or
// trickles in; a request runs on a worker only once it has fully arrived.
// Heavy routes share one worker per core, light routes have workers of their
// own, so quick requests are answered while heavy ones queue. Every request
// is bounded in size and in the time it may take to arrive, and the bodies
// held at once share one budget; bodies are taken as sent (a compressed one
// is refused). At capacity a new connection takes the place of the one that
// has waited longest without a request under way. Requests and answers are
// carried in cpp-httplib's records, whose query parsing the handlers use.
class HttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Fills in a plain-text reason for a status the server sets itself.
    using ErrorHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    enum class Lane { kLight, kHeavy };

    struct Limits {
        std::size_t maxHeadBytes = 16 * 1024;
        std::size_t maxBodyBytes = 8 * 1024 * 1024;
        // Every body received and not yet answered, together.
        std::size_t maxBodiesInFlight = 64 * 1024 * 1024;
        // From the first byte of a request to its last.
        std::chrono::milliseconds arrival{10000};
        // A kept-alive connection with no new request for this long is closed.
        std::chrono::milliseconds idle{60000};
        // Fewer when the process may not open that many files.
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
    void SetErrorHandler(ErrorHandler handler);

    // Binds 127.0.0.1 at `port` (0: any free port) and gives the port; throws when it cannot.
    int Bind(int port);
    // Serves until Stop (from any thread).
    void Run();
    void Stop();

    const Limits& GetLimits() const;

    class Impl;  // Boost.Beast's side, in the source file

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace recognition_service
