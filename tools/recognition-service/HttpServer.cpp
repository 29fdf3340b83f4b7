#include "HttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace recognition_service {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kListenerTag = 0;
constexpr uint64_t kWakeTag = 1;
constexpr std::size_t kMaxChunkLine = 256;
// After a refusal the rest of what the client sends is read and dropped for a
// while, so that the client sees the answer rather than a reset connection.
constexpr std::chrono::milliseconds kLinger{2000};

const char* Reason(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Serialize(const httplib::Response& response, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        if (!SameText(name, "Content-Length") && !SameText(name, "Connection")) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return head + response.body;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

struct HttpServer::Connection {
    enum class State { kHead, kBody, kChunked, kBusy, kWriting, kLingering };
    enum class ChunkPhase { kSize, kData, kDataEnd, kTrailer };

    uint64_t id = 0;
    int fd = -1;
    State state = State::kHead;
    std::string in;
    std::string out;
    std::size_t written = 0;
    bool started = false;  // the current request's first byte has come
    Clock::time_point deadline;
    Clock::time_point lastActive;

    std::shared_ptr<httplib::Request> request;
    const RouteEntry* route = nullptr;
    std::size_t bodyLeft = 0;
    ChunkPhase chunkPhase = ChunkPhase::kSize;
    std::size_t trailerBytes = 0;
    bool keepAlive = true;
    bool closeAfter = false;
    uint32_t watched = 0;
};

// A fixed set of threads taking work in arrival order.
class HttpServer::Workers {
public:
    // `nice` above 0 lets every other thread of the process go first when the cores are busy.
    Workers(unsigned count, int nice) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this, nice] {
                if (nice != 0) setpriority(PRIO_PROCESS, gettid(), nice);
                Serve();
            });
    }
    ~Workers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        threads_.clear();
    }
    void Add(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    void Serve() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

HttpServer::HttpServer(Limits limits) : limits_(limits) {
    if (limits_.heavyWorkers == 0) limits_.heavyWorkers = std::max(1U, std::thread::hardware_concurrency());
    limits_.lightWorkers = std::max(1U, limits_.lightWorkers);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0) throw std::runtime_error(std::string("cannot set up the server: ") + std::strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeTag;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
}

HttpServer::~HttpServer() {
    for (auto& [id, connection] : connections_) close(connection->fd);
    if (listener_ >= 0) close(listener_);
    close(wake_);
    close(epoll_);
}

void HttpServer::Route(const std::string& method, const std::string& path, Lane lane, Handler handler) {
    routes_[{method, path}] = RouteEntry{lane, std::move(handler)};
}

int HttpServer::Bind(int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerTag;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
    listening_ = true;
    return ntohs(address.sin_port);
}

void HttpServer::Stop() {
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
}

void HttpServer::Run() {
    light_ = std::make_unique<Workers>(limits_.lightWorkers, 0);
    // Quick requests and the connections are answered at once while heavy work queues.
    heavy_ = std::make_unique<Workers>(limits_.heavyWorkers, 5);
    epoll_event events[64];
    while (!stopping_) {
        const int count = epoll_wait(epoll_, events, 64, NextTimeoutMs());
        if (count < 0 && errno != EINTR) break;
        for (int i = 0; i < count; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kListenerTag) {
                Accept();
            } else if (tag == kWakeTag) {
                uint64_t value;
                [[maybe_unused]] const auto read = ::read(wake_, &value, sizeof value);
                TakeFinished();
            } else if (const auto found = connections_.find(tag); found != connections_.end()) {
                Connection& connection = *found->second;
                // Gone, or reset: nothing more can be sent or read.
                if (events[i].events & (EPOLLHUP | EPOLLERR)) Close(tag);
                else if (events[i].events & EPOLLIN) Read(connection);
                else if (events[i].events & EPOLLOUT) Flush(connection);
            }
        }
        ExpireDeadlines();
    }
    // Work under way finishes; its answers are dropped with the connections.
    light_.reset();
    heavy_.reset();
    while (!connections_.empty()) Close(connections_.begin()->first);
}

void HttpServer::Accept() {
    for (;;) {
        if (connections_.size() >= limits_.maxConnections) {
            // Make room by the connection that has idled longest; with none idle, wait for one to close.
            Connection* oldest = nullptr;
            for (auto& [id, connection] : connections_)
                if (connection->state == Connection::State::kHead && !connection->started &&
                    (!oldest || connection->lastActive < oldest->lastActive))
                    oldest = connection.get();
            if (!oldest) {
                epoll_event event{};
                event.data.u64 = kListenerTag;
                epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &event);
                listening_ = false;
                return;
            }
            Close(oldest->id);
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Every answer leaves in one write; waiting to fill a segment only delays it.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_unique<Connection>();
        connection->id = ++nextId_ + kWakeTag;
        connection->fd = fd;
        connection->lastActive = Clock::now();
        connection->deadline = connection->lastActive + limits_.idle;
        epoll_event event{};
        event.events = connection->watched = EPOLLIN;
        event.data.u64 = connection->id;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        connections_.emplace(connection->id, std::move(connection));
    }
}

void HttpServer::Watch(Connection& connection, bool writing) {
    uint32_t events = 0;
    if (writing) events = EPOLLOUT;
    else if (connection.state != Connection::State::kBusy) events = EPOLLIN;
    if (events == connection.watched) return;
    epoll_event event{};
    event.events = events;
    event.data.u64 = connection.id;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event);
    connection.watched = events;
}

void HttpServer::Close(uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    close(found->second->fd);
    connections_.erase(found);
    if (!listening_ && listener_ >= 0 && !stopping_) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = kListenerTag;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &event);
        listening_ = true;
    }
}

void HttpServer::Read(Connection& connection) {
    char buffer[64 * 1024];
    for (;;) {
        // A request that has fully come waits for its answer before more is taken.
        if (connection.state == Connection::State::kBusy || connection.state == Connection::State::kWriting) return;
        const ssize_t got = recv(connection.fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Close(connection.id);
            return;
        }
        if (got < 0) return;
        connection.lastActive = Clock::now();
        if (connection.state == Connection::State::kLingering) continue;
        connection.in.append(buffer, std::size_t(got));
        const uint64_t id = connection.id;
        if (!Advance(connection) || !connections_.count(id)) return;
    }
}

bool HttpServer::Advance(Connection& connection) {
    using State = Connection::State;
    for (;;) {
        switch (connection.state) {
        case State::kHead: {
            if (!connection.started) {
                // Blank lines between requests are allowed.
                const auto first = connection.in.find_first_not_of("\r\n");
                connection.in.erase(0, first == std::string::npos ? connection.in.size() : first);
                if (connection.in.empty()) return true;
                connection.started = true;
                connection.deadline = Clock::now() + limits_.arrival;
            }
            const auto end = connection.in.find("\r\n\r\n");
            if (end == std::string::npos || end + 4 > limits_.maxHeadBytes) {
                if (connection.in.size() < limits_.maxHeadBytes) return true;
                Refuse(connection, 431);
                return false;
            }
            if (!ParseHead(connection, end)) return false;
            connection.in.erase(0, end + 4);
            break;
        }
        case State::kBody: {
            const std::size_t take = std::min(connection.bodyLeft, connection.in.size());
            connection.request->body.append(connection.in, 0, take);
            connection.in.erase(0, take);
            connection.bodyLeft -= take;
            if (connection.bodyLeft > 0) return true;
            Dispatch(connection);
            return true;
        }
        case State::kChunked:
            if (!ParseChunked(connection)) return false;
            if (connection.state == State::kChunked) return true;
            break;
        default:
            return true;
        }
        if (connection.state == State::kHead) {
            Dispatch(connection);
            return true;
        }
    }
}

bool HttpServer::ParseHead(Connection& connection, std::size_t headEnd) {
    auto request = std::make_shared<httplib::Request>();
    connection.request = request;
    const std::string_view head(connection.in.data(), headEnd);
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const auto space1 = line.find(' '), space2 = line.rfind(' ');
    if (space1 == std::string_view::npos || space2 == space1) {
        Refuse(connection, 400);
        return false;
    }
    request->method = std::string(line.substr(0, space1));
    request->target = std::string(line.substr(space1 + 1, space2 - space1 - 1));
    request->version = std::string(line.substr(space2 + 1));
    if (request->version != "HTTP/1.1" && request->version != "HTTP/1.0") {
        Refuse(connection, request->version.rfind("HTTP/", 0) == 0 ? 505 : 400);
        return false;
    }
    const auto mark = request->target.find('?');
    request->path = httplib::detail::decode_url(request->target.substr(0, mark), false);
    if (mark != std::string::npos) httplib::detail::parse_query_text(request->target.substr(mark + 1), request->params);

    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const auto colon = field.find(':');
        // No name, a name with blanks, or a folded line.
        if (colon == 0 || colon == std::string_view::npos ||
            field.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
            Refuse(connection, 400);
            return false;
        }
        request->headers.emplace(std::string(field.substr(0, colon)), std::string(Trimmed(field.substr(colon + 1))));
    }

    const std::string connectionHeader = request->get_header_value("Connection");
    connection.keepAlive = request->version == "HTTP/1.1" ? !SameText(connectionHeader, "close")
                                                          : SameText(connectionHeader, "keep-alive");
    const bool chunked = request->has_header("Transfer-Encoding");
    const bool sized = request->has_header("Content-Length");
    std::size_t length = 0;
    if (sized) {
        const std::string text = request->get_header_value("Content-Length");
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (ec == std::errc::result_out_of_range) length = SIZE_MAX;
        else if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
                 request->get_header_value_count("Content-Length") > 1) {
            Refuse(connection, 400);
            return false;
        }
    }
    const auto refuse = [&](int status) {
        // What is left of the body is not read: the connection closes after the answer.
        Refuse(connection, status);
        return false;
    };
    if (chunked && (sized || !SameText(request->get_header_value("Transfer-Encoding"), "chunked") ||
                    request->get_header_value_count("Transfer-Encoding") > 1))
        return refuse(sized ? 400 : 501);
    // Every body is taken as sent: an unpacked size is not known before unpacking.
    if (request->has_header("Content-Encoding") && !SameText(request->get_header_value("Content-Encoding"), "identity"))
        return refuse(415);
    if (length > limits_.maxBodyBytes) return refuse(413);
    const auto route = routes_.find({request->method, request->path});
    if (route == routes_.end()) {
        if (chunked || length > 0) return refuse(404);
        connection.route = nullptr;
    } else {
        connection.route = &route->second;
    }
    if (SameText(request->get_header_value("Expect"), "100-continue") && (chunked || length > 0)) {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const auto sent = send(connection.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
    }
    connection.bodyLeft = length;
    connection.chunkPhase = Connection::ChunkPhase::kSize;
    connection.trailerBytes = 0;
    connection.state = chunked ? Connection::State::kChunked
                               : length > 0 ? Connection::State::kBody : Connection::State::kHead;
    return true;
}

bool HttpServer::ParseChunked(Connection& connection) {
    using Phase = Connection::ChunkPhase;
    std::string& in = connection.in;
    std::string& body = connection.request->body;
    for (;;) {
        switch (connection.chunkPhase) {
        case Phase::kSize: {
            const auto end = in.find("\r\n");
            if (end == std::string::npos) {
                if (in.size() <= kMaxChunkLine) return true;
                Refuse(connection, 400);
                return false;
            }
            const std::string_view line(in.data(), std::min(end, in.find(';')));
            const std::string_view digits = Trimmed(line);
            std::size_t size = 0;
            const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            if (digits.empty() || end > kMaxChunkLine || stop != digits.data() + digits.size()) {
                Refuse(connection, 400);
                return false;
            }
            if (ec == std::errc::result_out_of_range || size > limits_.maxBodyBytes - body.size()) {
                Refuse(connection, 413);
                return false;
            }
            in.erase(0, end + 2);
            connection.bodyLeft = size;
            connection.chunkPhase = size == 0 ? Phase::kTrailer : Phase::kData;
            break;
        }
        case Phase::kData: {
            const std::size_t take = std::min(connection.bodyLeft, in.size());
            body.append(in, 0, take);
            in.erase(0, take);
            connection.bodyLeft -= take;
            if (connection.bodyLeft > 0) return true;
            connection.chunkPhase = Phase::kDataEnd;
            break;
        }
        case Phase::kDataEnd:
            if (in.size() < 2) return true;
            if (in.compare(0, 2, "\r\n") != 0) {
                Refuse(connection, 400);
                return false;
            }
            in.erase(0, 2);
            connection.chunkPhase = Phase::kSize;
            break;
        case Phase::kTrailer: {
            const auto end = in.find("\r\n");
            if (end == std::string::npos || connection.trailerBytes + end > limits_.maxHeadBytes) {
                if (connection.trailerBytes + in.size() <= limits_.maxHeadBytes) return true;
                Refuse(connection, 431);
                return false;
            }
            in.erase(0, end + 2);
            connection.trailerBytes += end + 2;
            if (end == 0) {
                connection.state = Connection::State::kHead;
                return true;
            }
            break;
        }
        }
    }
}

void HttpServer::Dispatch(Connection& connection) {
    connection.state = Connection::State::kBusy;
    Watch(connection, false);
    const bool close = !connection.keepAlive;
    auto request = std::move(connection.request);
    if (!connection.route) {
        httplib::Response response;
        response.status = 404;
        if (errorHandler_) errorHandler_(*request, response);
        connection.out = Serialize(response, close);
        connection.closeAfter = close;
        connection.state = Connection::State::kWriting;
        Flush(connection);
        return;
    }
    const RouteEntry& route = *connection.route;
    (route.lane == Lane::kHeavy ? heavy_ : light_)->Add([this, id = connection.id, request, close, &route] {
        httplib::Response response;
        try {
            route.handler(*request, response);
            if (response.status < 0) response.status = 200;
        } catch (const std::exception& error) {
            response = httplib::Response();
            response.status = 500;
            response.set_content(std::string("internal error: ") + error.what() + "\n", "text/plain; charset=utf-8");
            if (errorHandler_) errorHandler_(*request, response);
        }
        std::string bytes = Serialize(response, close);
        {
            std::lock_guard lock(finishedMutex_);
            finished_.push_back({id, std::move(bytes), close});
        }
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    });
}

void HttpServer::TakeFinished() {
    std::vector<Finished> finished;
    {
        std::lock_guard lock(finishedMutex_);
        finished.swap(finished_);
    }
    for (auto& done : finished) {
        const auto found = connections_.find(done.id);
        if (found == connections_.end()) continue;  // the client left meanwhile
        Connection& connection = *found->second;
        connection.out = std::move(done.bytes);
        connection.closeAfter = done.close;
        connection.state = Connection::State::kWriting;
        Flush(connection);
    }
}

void HttpServer::Refuse(Connection& connection, int status) {
    httplib::Response response;
    response.status = status;
    if (errorHandler_) errorHandler_(connection.request ? *connection.request : httplib::Request(), response);
    connection.request.reset();
    connection.in.clear();
    connection.out = Serialize(response, true);
    connection.closeAfter = true;
    connection.state = Connection::State::kWriting;
    Flush(connection);
}

void HttpServer::Flush(Connection& connection) {
    if (connection.state != Connection::State::kWriting) return;
    while (connection.written < connection.out.size()) {
        const ssize_t sent = send(connection.fd, connection.out.data() + connection.written,
                                  connection.out.size() - connection.written, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A client that does not take its answer gets as long as one to arrive.
            connection.deadline = Clock::now() + limits_.arrival;
            Watch(connection, true);
            return;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) {
            Close(connection.id);
            return;
        }
        connection.written += std::size_t(sent);
    }
    connection.out.clear();
    connection.written = 0;
    connection.started = false;
    connection.lastActive = Clock::now();
    if (connection.closeAfter) {
        shutdown(connection.fd, SHUT_WR);
        connection.state = Connection::State::kLingering;
        connection.in.clear();
        connection.deadline = connection.lastActive + kLinger;
        Watch(connection, false);
        return;
    }
    connection.state = Connection::State::kHead;
    connection.deadline = connection.lastActive + limits_.idle;
    Watch(connection, false);
    // A request sent behind the last one is already here.
    if (!connection.in.empty()) Advance(connection);
}

int HttpServer::NextTimeoutMs() {
    auto next = Clock::time_point::max();
    for (const auto& [id, connection] : connections_)
        if (connection->state != Connection::State::kBusy) next = std::min(next, connection->deadline);
    if (next == Clock::time_point::max()) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<long long>(wait, 0, 60000));
}

void HttpServer::ExpireDeadlines() {
    const auto now = Clock::now();
    std::vector<uint64_t> expired;
    for (const auto& [id, connection] : connections_)
        if (connection->state != Connection::State::kBusy && connection->deadline <= now) expired.push_back(id);
    for (const uint64_t id : expired) {
        Connection& connection = *connections_.at(id);
        const bool arriving = connection.started && (connection.state == Connection::State::kHead ||
                                                     connection.state == Connection::State::kBody ||
                                                     connection.state == Connection::State::kChunked);
        if (arriving) Refuse(connection, 408);
        else Close(id);
    }
}

}  // namespace recognition_service
