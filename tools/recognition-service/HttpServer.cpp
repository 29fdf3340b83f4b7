#include "HttpServer.h"

#include <httplib.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace recognition_service {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Answer = http::response<http::string_body>;

// After a refusal the rest of what the client sends is read and dropped for a
// while, so that the client sees the answer rather than a reset connection.
constexpr std::chrono::milliseconds kLinger{2000};
// Out of file descriptors: a pause before the next accept, so the listener does not spin.
constexpr std::chrono::milliseconds kAcceptPause{100};
// Once nothing has been worked on for this long, the heap a burst left free goes back.
constexpr std::chrono::milliseconds kTrimAfter{1000};
// Descriptors kept for the rest of the process (store, decoder, listener) when the limit is low.
constexpr std::size_t kReservedFiles = 48;
// A connection's read buffer is kept between requests only up to this size.
constexpr std::size_t kKeptBuffer = 16 * 1024;

// A share of the memory for bodies; taken as a request's body is announced, given back once it is answered.
class Budget {
public:
    explicit Budget(std::size_t bytes) : left_(bytes) {}
    bool Take(std::size_t bytes) {
        auto left = left_.load();
        do {
            if (bytes > left) return false;
        } while (!left_.compare_exchange_weak(left, left - bytes));
        return true;
    }
    void Give(std::size_t bytes) { left_ += bytes; }

private:
    std::atomic<std::size_t> left_;
};

struct Held {
    Budget& budget;
    std::size_t bytes;
    ~Held() { budget.Give(bytes); }
};

// A fixed set of threads taking work in arrival order.
class Workers {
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

std::shared_ptr<Answer> MakeAnswer(httplib::Response& response, bool close) {
    auto answer = std::make_shared<Answer>();
    answer->result(unsigned(response.status));
    answer->version(11);
    for (const auto& [name, value] : response.headers)
        if (!beast::iequals(name, "Content-Length") && !beast::iequals(name, "Connection")) answer->set(name, value);
    answer->set(http::field::connection, close ? "close" : "keep-alive");
    answer->body() = std::move(response.body);
    answer->prepare_payload();
    return answer;
}

bool OutOfDescriptors(const beast::error_code& error) {
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || error == beast::error_code(ENFILE, beast::system_category());
}

class Session;

}  // namespace

class HttpServer::Impl {
public:
    explicit Impl(Limits limits) : limits_(limits), budget_(limits.maxBodiesInFlight) {
        if (limits_.heavyWorkers == 0) limits_.heavyWorkers = std::max(1U, std::thread::hardware_concurrency());
        limits_.lightWorkers = std::max(1U, limits_.lightWorkers);
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
            limits_.maxConnections = std::min<std::size_t>(
                limits_.maxConnections, files.rlim_cur > 2 * kReservedFiles ? files.rlim_cur - kReservedFiles : files.rlim_cur / 2);
        limits_.maxConnections = std::max<std::size_t>(1, limits_.maxConnections);
    }

    void Accept();
    void Forget(uint64_t id);
    // Closes the connection that has waited longest with no request under way, other than `keep`.
    bool Evict(const Session* keep);
    bool Evictable() const;
    void Finished(uint64_t id, std::shared_ptr<Answer> answer, bool close);
    void Work(Lane lane, std::function<void()> work);
    void Stop();

    struct RouteEntry {
        Lane lane;
        Handler handler;
    };

    Limits limits_;
    std::map<std::pair<std::string, std::string>, RouteEntry> routes_;
    ErrorHandler errorHandler_;
    asio::io_context io_{1};
    // Keeps Run serving while every connection waits on a worker, until Stop.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> serving_{io_.get_executor()};
    tcp::acceptor acceptor_{io_};
    asio::steady_timer acceptPause_{io_};
    asio::steady_timer trim_{io_};
    bool paused_ = false;
    std::atomic<bool> stopping_{false};
    uint64_t nextId_ = 0;
    std::map<uint64_t, std::shared_ptr<Session>> sessions_;
    std::size_t working_ = 0;  // requests with a worker, counted on the I/O thread
    Budget budget_;
    std::unique_ptr<Workers> light_, heavy_;
};

namespace {

// One connection. Lives on the I/O thread; a worker only ever sees its id.
class Session : public std::enable_shared_from_this<Session> {
public:
    enum class State { kWaiting, kArriving, kBusy, kWriting, kLingering, kClosed };

    Session(HttpServer::Impl& server, uint64_t id, tcp::socket socket)
        : server_(server), id_(id), socket_(std::move(socket)), timer_(server.io_) {
        onChunk_ = [this](std::uint64_t size, beast::string_view, beast::error_code& error) {
            if (!Hold(size)) error = asio::error::no_buffer_space;
        };
    }
    ~Session() { Release(); }

    uint64_t Id() const { return id_; }
    State GetState() const { return state_; }
    Clock::time_point Since() const { return since_; }

    void Start() { WaitForRequest(); }

    void Close() {
        if (state_ == State::kClosed) return;
        state_ = State::kClosed;
        ++phase_;
        timer_.cancel();
        beast::error_code ignored;
        socket_.close(ignored);
        Release();
        server_.Forget(id_);  // may destroy this session: nothing after it
    }

    void Send(std::shared_ptr<Answer> answer, bool close) {
        if (state_ != State::kBusy) return;
        Write(std::move(answer), close);
    }

private:
    // Each state change starts a new phase; what an earlier phase left pending is ignored when it completes.
    void Enter(State state, std::optional<std::chrono::milliseconds> timeout) {
        state_ = state;
        since_ = Clock::now();
        ++phase_;
        if (!timeout) {
            timer_.cancel();
            return;
        }
        timer_.expires_after(*timeout);
        timer_.async_wait([self = shared_from_this(), phase = phase_](beast::error_code error) {
            if (error || phase != self->phase_) return;
            if (self->state_ == State::kArriving) self->Refuse(408);
            else self->Close();
        });
    }

    template <typename Then>
    auto InPhase(Then then) {
        return [self = shared_from_this(), phase = phase_, then](beast::error_code error, std::size_t bytes) {
            if (phase == self->phase_) then(*self, error, bytes);
        };
    }

    void WaitForRequest() {
        Enter(State::kWaiting, server_.limits_.idle);
        if (buffer_.size() == 0 && buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();
        ReadFirst();
    }

    // The idle time ends, and the arrival time begins, with a request's first byte.
    void ReadFirst() {
        // Blank lines between requests are allowed.
        const auto data = buffer_.data();
        const char* bytes = static_cast<const char*>(data.data());
        std::size_t blank = 0;
        while (blank < data.size() && (bytes[blank] == '\r' || bytes[blank] == '\n')) ++blank;
        buffer_.consume(blank);
        if (buffer_.size() > 0) {
            BeginRequest();
            return;
        }
        socket_.async_read_some(buffer_.prepare(1024), InPhase([](Session& self, beast::error_code error, std::size_t got) {
            if (error) return self.Close();
            self.buffer_.commit(got);
            self.ReadFirst();
        }));
    }

    void BeginRequest() {
        Enter(State::kArriving, server_.limits_.arrival);
        parser_.emplace();
        parser_->header_limit(std::uint32_t(server_.limits_.maxHeadBytes));
        parser_->body_limit(server_.limits_.maxBodyBytes);
        parser_->on_chunk_header(onChunk_);
        http::async_read_header(socket_, buffer_, *parser_, InPhase([](Session& self, beast::error_code error, std::size_t) {
            if (error) self.Failed(error);
            else self.TakeHead();
        }));
    }

    void TakeHead() {
        const auto& head = parser_->get();
        request_ = std::make_shared<httplib::Request>();
        httplib::Request& request = *request_;
        request.method = std::string(head.method_string());
        request.target = std::string(head.target());
        request.version = head.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        const auto mark = request.target.find('?');
        request.path = httplib::detail::decode_url(request.target.substr(0, mark), false);
        if (mark != std::string::npos) httplib::detail::parse_query_text(request.target.substr(mark + 1), request.params);
        for (const auto& field : head) request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        keepAlive_ = head.keep_alive();

        if (head.version() != 10 && head.version() != 11) return Refuse(505);
        const auto coding = head[http::field::transfer_encoding];
        if (head.count(http::field::transfer_encoding) > 1 || (!coding.empty() && !beast::iequals(coding, "chunked")))
            return Refuse(501);
        // Every body is taken as sent: an unpacked size is not known before unpacking.
        const auto packing = head[http::field::content_encoding];
        if (!packing.empty() && !beast::iequals(packing, "identity")) return Refuse(415);
        const bool chunked = parser_->chunked();
        const std::uint64_t length = parser_->content_length().value_or(0);
        const auto route = server_.routes_.find({request.method, request.path});
        route_ = route == server_.routes_.end() ? nullptr : &route->second;
        if (!route_ && (chunked || length > 0)) return Refuse(404);
        if (!Hold(length)) return Refuse(503);
        if (beast::iequals(head[http::field::expect], "100-continue") && (chunked || length > 0)) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(socket_, asio::buffer(kContinue), InPhase([](Session& self, beast::error_code error, std::size_t) {
                if (error) self.Close();
                else self.ReadBody();
            }));
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(socket_, buffer_, *parser_, InPhase([](Session& self, beast::error_code error, std::size_t) {
            if (error) self.Failed(error);
            else self.Dispatch();
        }));
    }

    void Failed(const beast::error_code& error) {
        if (error == http::error::header_limit) return Refuse(431);
        if (error == http::error::body_limit) return Refuse(413);
        if (error == asio::error::no_buffer_space) return Refuse(503);
        // Gone before the request was whole.
        if (error == http::error::end_of_stream || error == http::error::partial_message ||
            error.category() != http::make_error_code(http::error::bad_method).category())
            return Close();
        Refuse(400);
    }

    void Dispatch() {
        Enter(State::kBusy, std::nullopt);
        request_->body = std::move(parser_->get().body());
        parser_.reset();
        auto request = std::move(request_);
        const bool close = !keepAlive_;
        if (!route_) {
            httplib::Response response;
            response.status = 404;
            if (server_.errorHandler_) server_.errorHandler_(*request, response);
            Write(MakeAnswer(response, close), close);
            return;
        }
        auto held = std::make_shared<Held>(Held{server_.budget_, held_});
        held_ = 0;
        server_.Work(route_->lane, [&server = server_, id = id_, request, held, &route = *route_, close]() mutable {
            httplib::Response response;
            try {
                route.handler(*request, response);
                if (response.status < 0) response.status = 200;
            } catch (const std::exception& error) {
                response = httplib::Response();
                response.status = 500;
                response.set_content(std::string("internal error: ") + error.what() + "\n", "text/plain; charset=utf-8");
                if (server.errorHandler_) server.errorHandler_(*request, response);
            }
            auto answer = MakeAnswer(response, close);
            // The body's share is free once the answer is made, not once it is sent.
            held.reset();
            asio::post(server.io_, [&server, id, answer = std::move(answer), close]() mutable {
                server.Finished(id, std::move(answer), close);
            });
        });
    }

    void Refuse(int status) {
        httplib::Response response;
        response.status = status;
        if (server_.errorHandler_) server_.errorHandler_(request_ ? *request_ : httplib::Request(), response);
        request_.reset();
        parser_.reset();
        Release();
        buffer_.clear();
        // A read may be pending: the refusal ends it.
        beast::error_code ignored;
        socket_.cancel(ignored);
        Write(MakeAnswer(response, true), true);
    }

    void Write(std::shared_ptr<Answer> answer, bool close) {
        // A client that does not take its answer gets as long as one to arrive.
        Enter(State::kWriting, server_.limits_.arrival);
        auto& message = *answer;
        http::async_write(socket_, message, InPhase([answer = std::move(answer), close](Session& self, beast::error_code error, std::size_t) {
            if (error) self.Close();
            else if (close) self.Linger();
            else self.WaitForRequest();
        }));
    }

    void Linger() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        Enter(State::kLingering, kLinger);
        buffer_.clear();
        buffer_.shrink_to_fit();
        Drain();
    }

    void Drain() {
        static char dropped[16 * 1024];
        socket_.async_read_some(asio::buffer(dropped), InPhase([](Session& self, beast::error_code error, std::size_t) {
            if (error) self.Close();
            else self.Drain();
        }));
    }

    bool Hold(std::uint64_t bytes) {
        if (!server_.budget_.Take(std::size_t(bytes))) return false;
        held_ += std::size_t(bytes);
        return true;
    }
    void Release() {
        server_.budget_.Give(held_);
        held_ = 0;
    }

    HttpServer::Impl& server_;
    const uint64_t id_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    State state_ = State::kWaiting;
    Clock::time_point since_ = Clock::now();
    uint64_t phase_ = 0;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> onChunk_;
    std::shared_ptr<httplib::Request> request_;
    const HttpServer::Impl::RouteEntry* route_ = nullptr;
    bool keepAlive_ = true;
    std::size_t held_ = 0;
};

}  // namespace

void HttpServer::Impl::Accept() {
    if (stopping_) return;
    if (sessions_.size() >= limits_.maxConnections && !Evictable()) {
        // Every connection has a request under way: the next one waits in the backlog until one closes.
        paused_ = true;
        return;
    }
    acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (stopping_) return;
        if (OutOfDescriptors(error)) {
            // The connection stays in the backlog; room is made, and the listener rests meanwhile.
            Evict(nullptr);
            acceptPause_.expires_after(kAcceptPause);
            acceptPause_.async_wait([this](beast::error_code waited) {
                if (!waited) Accept();
            });
            return;
        }
        if (!error) {
            // Every answer leaves in one write; waiting to fill a segment only delays it.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            auto session = std::make_shared<Session>(*this, ++nextId_, std::move(socket));
            sessions_.emplace(session->Id(), session);
            // At capacity the new connection takes the place of one that waits; it is never the one to go.
            if (sessions_.size() > limits_.maxConnections) Evict(session.get());
            session->Start();
        }
        Accept();
    });
}

namespace {

// Lingering first, then idle, then arriving; 3: not to be closed.
int EvictionRank(Session::State state) {
    switch (state) {
    case Session::State::kLingering: return 0;
    case Session::State::kWaiting: return 1;
    case Session::State::kArriving: return 2;
    default: return 3;
    }
}

}  // namespace

bool HttpServer::Impl::Evictable() const {
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [](const auto& entry) { return EvictionRank(entry.second->GetState()) < 3; });
}

bool HttpServer::Impl::Evict(const Session* keep) {
    // The longest waiting of the most dispensable.
    const auto rank = EvictionRank;
    std::shared_ptr<Session> victim;
    for (const auto& [id, session] : sessions_) {
        if (session.get() == keep || rank(session->GetState()) == 3) continue;
        if (!victim || std::pair(rank(session->GetState()), session->Since()) <
                           std::pair(rank(victim->GetState()), victim->Since()))
            victim = session;
    }
    if (!victim) return false;
    victim->Close();
    return true;
}

void HttpServer::Impl::Forget(uint64_t id) {
    sessions_.erase(id);
    if (paused_ && !stopping_) {
        paused_ = false;
        Accept();
    }
}

void HttpServer::Impl::Work(Lane lane, std::function<void()> work) {
    ++working_;
    trim_.cancel();
    (lane == Lane::kHeavy ? heavy_ : light_)->Add(std::move(work));
}

void HttpServer::Impl::Finished(uint64_t id, std::shared_ptr<Answer> answer, bool close) {
    if (--working_ == 0 && !stopping_) {
        trim_.expires_after(kTrimAfter);
        trim_.async_wait([this](beast::error_code error) {
            if (error || working_ != 0 || stopping_) return;
            // A burst's buffers were freed in many places at once; the heap gives them back now.
            light_->Add([] { malloc_trim(0); });
        });
    }
    if (const auto found = sessions_.find(id); found != sessions_.end()) found->second->Send(std::move(answer), close);
}

void HttpServer::Impl::Stop() {
    serving_.reset();
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    trim_.cancel();
    while (!sessions_.empty()) {
        const auto session = sessions_.begin()->second;
        session->Close();
    }
}

HttpServer::HttpServer(Limits limits) : impl_(std::make_unique<Impl>(limits)) {}

HttpServer::~HttpServer() = default;

void HttpServer::Route(const std::string& method, const std::string& path, Lane lane, Handler handler) {
    impl_->routes_[{method, path}] = Impl::RouteEntry{lane, std::move(handler)};
}

void HttpServer::SetErrorHandler(ErrorHandler handler) { impl_->errorHandler_ = std::move(handler); }

const HttpServer::Limits& HttpServer::GetLimits() const { return impl_->limits_; }

int HttpServer::Bind(int port) {
    try {
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
        impl_->acceptor_.open(endpoint.protocol());
        impl_->acceptor_.set_option(tcp::acceptor::reuse_address(true));
        impl_->acceptor_.bind(endpoint);
        impl_->acceptor_.listen(asio::socket_base::max_listen_connections);
        return impl_->acceptor_.local_endpoint().port();
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error.code().message());
    }
}

void HttpServer::Run() {
    Impl& impl = *impl_;
    impl.light_ = std::make_unique<Workers>(impl.limits_.lightWorkers, 0);
    // Quick requests and the connections are answered at once while heavy work queues.
    impl.heavy_ = std::make_unique<Workers>(impl.limits_.heavyWorkers, 5);
    impl.Accept();
    impl.io_.run();
    // Work under way finishes; its answers are dropped with the connections.
    impl.light_.reset();
    impl.heavy_.reset();
    impl.io_.restart();
    impl.Stop();
    impl.io_.run();
}

void HttpServer::Stop() {
    impl_->stopping_ = true;
    asio::post(impl_->io_, [impl = impl_.get()] { impl->Stop(); });
}

}  // namespace recognition_service
