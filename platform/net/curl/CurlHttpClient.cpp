/*
 * Runs all HTTP exchanges on one I/O thread around a libcurl multi handle. Send prepares a
 * Transfer on the caller's thread, queues it in pending_ and wakes the I/O thread; Run moves it to
 * active_, drives it, and passes each ended one to Finish. Finish either restarts it at a redirect
 * target or posts its result to the thread pool. mutex_ guards pending_ and stopping_, whereas
 * active_ has no lock: it belongs to the I/O thread until Shutdown has joined that thread.
 */
#include "platform/net/curl/CurlHttpClient.h"

#include "platform/dispatch/TaskCompletionSource.h"
#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <optional>
#include <string_view>

#include <strings.h>

namespace platform::net {

namespace {

using Clock = std::chrono::steady_clock;

// The response as it travels to its awaiter. It cannot be copied, so the
// completion hands it on by moving it instead of copying the body out.
struct Delivered {
    HttpResponse response;

    explicit Delivered(HttpResponse value) : response(std::move(value)) {}
    Delivered(Delivered&&) = default;
    Delivered(const Delivered&) = delete;
};

using Completion = dispatch::TaskCompletionSource<Delivered>;

// curl_global_init acts on the whole process, so it runs once however many clients are made;
// call_once makes concurrent first callers wait for it.
void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Completing from a pool job keeps the awaiter's work off the I/O thread and out of the caller of
// Send.
void CompleteOnPool(Completion completion, std::exception_ptr error) {
    dispatch::ThreadPool::Shared().Post([completion, error]() mutable { completion.SetException(error); });
}

// The task is taken by value so that it lives in the coroutine's frame for the whole wait.
dispatch::Task<HttpResponse> Unwrap(dispatch::Task<Delivered> delivery) {
    Delivered delivered = co_await delivery;
    co_return std::move(delivered.response);
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The length 3 is explicit because a view built from the bare literal would end at its NUL and
// miss that character.
bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

// tolower is undefined for negative values, hence the unsigned char parameter.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Scheme, host and port of a URL (the port filled in when it is the
// scheme's default); none when it does not parse.
std::optional<std::string> OriginOf(const char* url) {
    CURLU* parsed = curl_url();
    if (!parsed) return std::nullopt;
    std::optional<std::string> origin;
    if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            origin = Lower(scheme) + "://" + Lower(host) + ":" + port;
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

// Only absolute http(s) URLs; the URL itself stays out of the message because
// its query may carry keys.
void CheckUrl(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) throw HttpError(HttpError::Kind::Transport, "out of memory");
    // With flags 0 the parser guesses no scheme, so "example.com/a" is refused instead of being
    // taken as http.
    const CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    char* scheme = nullptr;
    std::string schemeText;
    if (rc == CURLUE_OK && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        schemeText = scheme;
        curl_free(scheme);
    }
    curl_url_cleanup(parsed);
    if (rc != CURLUE_OK)
        throw HttpError(HttpError::Kind::BadUrl, std::string("not an absolute URL (") + curl_url_strerror(rc) + ")");
    if (schemeText != "http" && schemeText != "https")
        throw HttpError(HttpError::Kind::BadUrl, "only http and https URLs are supported");
}

bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// All state of one exchange. libcurl keeps raw pointers into it (the callback argument, the error
// buffer, the request body), so the object must stay at one address until its handle is done. It
// is therefore held by unique_ptr, and only the pointer moves between Send, pending_, active_ and
// Finish.
struct CurlHttpClient::Transfer {
    HttpRequest request;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    // Header bytes of the current hop, interim answers included; Restart sets it back to 0.
    std::size_t headerBytes = 0;
    std::optional<std::size_t> passedLimit;  // set when the callbacks stopped the transfer for its size
    bool hasLocation = false;
    long redirects = 0;
    // Fixed once in Prepare and left alone by Restart, so all hops share one time budget.
    Clock::time_point deadline;
    char error[CURL_ERROR_SIZE] = {};

    // The easy handle must already be out of the multi set; Finish and Shutdown remove it before
    // the transfer is destroyed.
    ~Transfer() {
        curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }

    // A short count stops the transfer: memory stays bounded however long the server streams.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const size_t length = size * count;
        // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and
        // 8 bytes held, a chunk of 2 is taken and a chunk of 3 stops the transfer. Writing it as a
        // sum could overflow for a very large limit.
        if (length > t.request.maxResponseBytes - t.response.body.size()) {
            t.passedLimit = t.request.maxResponseBytes;
            return 0;
        }
        t.response.body.append(data, length);
        return length;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const size_t length = size * count;
        // Counted before the line is stored, and not reset by an interim answer, so a run of such
        // answers is bounded too.
        t.headerBytes += length;
        if (t.headerBytes > kMaxHeaderBytes) {
            t.passedLimit = kMaxHeaderBytes;
            return 0;
        }
        auto& headers = t.response.headers;
        const std::string_view line(data, length);
        // An interim answer starts a new header block: keep the last.
        if (line.starts_with("HTTP/")) {
            headers.clear();
            t.hasLocation = false;
        } else if (const auto colon = line.find(':'); colon != line.npos) {
            const auto name = Trim(line.substr(0, colon));
            // The view has no terminating NUL, so the length is checked first and the comparison
            // is held to 8 characters. The flag stays set once a Location line was seen in this
            // block.
            t.hasLocation = t.hasLocation || (name.size() == 8 && strncasecmp(name.data(), "Location", 8) == 0);
            headers.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
        }
        return length;
    }

    // Back to an empty response before the next hop.
    void Restart() {
        response = {};
        headerBytes = 0;
        hasLocation = false;
        error[0] = '\0';
    }
};

CurlHttpClient::CurlHttpClient() {
    EnsureCurlInitialised();
    multi_ = curl_multi_init();
    if (!multi_) throw HttpError(HttpError::Kind::Transport, "cannot create the transfer set");
    // Started last, because Run uses multi_ at once.
    thread_ = std::thread([this] { Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    Shutdown();
    // Shutdown has joined the thread and taken every handle out of the set, as this call requires.
    curl_multi_cleanup(multi_);
}

// Fails everything still open. Setting stopping_ and taking pending_ under one lock means each
// transfer is either in the local list or already with the I/O thread, and Send accepts none
// afterwards. A second call returns at once, so the destructor may follow an explicit Shutdown.
void CurlHttpClient::Shutdown() {
    std::vector<std::unique_ptr<Transfer>> pending;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        pending.swap(pending_);
    }
    // Ends a wait in curl_multi_poll; if the thread is not waiting yet, its next poll returns
    // immediately, so the signal is not lost.
    curl_multi_wakeup(multi_);
    // active_ may be touched from here on only because the thread that owns it has ended.
    thread_.join();

    const auto shutDown = std::make_exception_ptr(HttpError(HttpError::Kind::Transport, "the HTTP client was shut down"));
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        CompleteOnPool(transfer->completion, shutDown);
    }
    active_.clear();
    for (auto& transfer : pending) CompleteOnPool(transfer->completion, shutDown);
}

// Failures in preparing or queueing reach the caller through the task, not as an exception from
// Send itself.
dispatch::Task<HttpResponse> CurlHttpClient::Send(HttpRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    // Copied out first, because the transfer may be moved into pending_ or destroyed while the
    // catch block still needs a way to complete the task.
    auto completion = transfer->completion;
    auto delivery = completion.GetTask();
    try {
        Prepare(*transfer);
        {
            std::lock_guard lock(mutex_);
            // Tested under the same lock as the push: a transfer queued after Shutdown emptied the
            // list would never complete.
            if (stopping_) throw HttpError(HttpError::Kind::Transport, "the HTTP client was shut down");
            pending_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    } catch (...) {
        CompleteOnPool(completion, std::current_exception());
    }
    return Unwrap(std::move(delivery));
}

// Validates the request, then sets up its easy handle. It throws on the first problem, and the
// Transfer's destructor frees whatever was made so far.
void CurlHttpClient::Prepare(Transfer& t) {
    const HttpRequest& r = t.request;
    CheckUrl(r.url);
    const bool post = r.method == "POST";
    if (!post && r.method != "GET") throw HttpError(HttpError::Kind::BadRequest, "unsupported method " + r.method);
    for (const auto& [name, value] : r.headers) {
        // A line break in a header would smuggle in further headers.
        if (name.empty() || name.find(':') != name.npos || HasLineBreakOrNul(name) || HasLineBreakOrNul(value))
            throw HttpError(HttpError::Kind::BadRequest, "invalid header");
    }

    t.easy = curl_easy_init();
    if (!t.easy) throw HttpError(HttpError::Kind::Transport, "cannot create a transfer");
    CURL* e = t.easy;
    t.deadline = Clock::now() + r.timeout;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // FollowRedirect checks each target first
    // libcurl reads a time-out of 0 as no limit, so 0 and negative values become 1 ms.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, r.timeout.count())));
    // An answer that announces its size is refused before its body is read
    // (0 would mean no limit: OnBody refuses the first byte instead).
    if (r.maxResponseBytes > 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
    // libcurl must not use signals for its time-outs here, because transfers run on a thread of a
    // multithreaded process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host; the option before it requires a valid
    // chain.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (post) {
        // libcurl sends straight from the request's own body, which the
        // transfer keeps until it ends (a redirect sends it again).
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets a body contain NUL bytes and makes an empty body a POST of length
        // 0; otherwise libcurl would measure the data as a C string.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    bool expectGiven = false;
    for (const auto& [name, value] : r.headers) {
        expectGiven = expectGiven || strcasecmp(name.c_str(), "Expect") == 0;
        // libcurl reads "Name:" with nothing after it as an order to drop that header; "Name;" is
        // its form for sending one with an empty value. So X-Tag with no value is passed as
        // "X-Tag;".
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // Large bodies go at once instead of waiting for a 100-continue.
    if (!expectGiven) t.headerList = curl_slist_append(t.headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
}

// Loop of the I/O thread: take new transfers, drive all of them, deal with the ended ones, then
// wait. The lock covers only the swap, so Send is not held up by network work.
void CurlHttpClient::Run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            incoming.swap(pending_);
        }
        for (auto& transfer : incoming) {
            if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
                // The pool job holds its own copy of the completion, so the transfer can be freed
                // at the end of this pass.
                CompleteOnPool(transfer->completion, std::make_exception_ptr(HttpError(
                                                         HttpError::Kind::Transport, "cannot start the transfer")));
                continue;
            }
            CURL* easy = transfer->easy;
            active_.emplace(easy, std::move(transfer));
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        // Finish removes the handle from the set, which invalidates the message, so handle and
        // result are passed by value and the message is not read again.
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
        }
        // A wake-up from Send or the destructor ends the wait early.
        curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
    }
}

// Returns false when the response is final, and true when the handle has been set up for the next
// hop and must be added to the set again. A redirect that may not be followed throws. Method,
// headers and body stay set on the handle, so the next hop repeats them.
bool CurlHttpClient::FollowRedirect(Transfer& t) {
    const long status = t.response.status;
    // A 3xx without a target is only a status.
    if (status < 300 || status >= 400 || status == 304 || !t.hasLocation) return false;
    // The target stays out of the messages: its query may carry keys.
    if (!IsFollowedRedirect(status))
        throw HttpError(HttpError::Kind::Redirect, "status " + std::to_string(status) + " is not a redirect to follow",
                        status);
    // Ten hops are followed; with redirects at 10, the eleventh throws.
    if (t.redirects >= kMaxRedirects)
        throw HttpError(HttpError::Kind::Redirect, "more than " + std::to_string(kMaxRedirects) + " redirects", status);
    char* target = nullptr;
    // As libcurl is told not to follow, it reports here the URL it would have gone to, with a
    // relative Location already resolved against the current URL.
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &target);
    if (!target) throw HttpError(HttpError::Kind::Redirect, "the redirect's target is not a URL", status);
    const auto targetOrigin = OriginOf(target);
    // Compared with the first request's URL, not the previous hop's; since each hop passes this
    // test, the two have the same origin.
    if (!targetOrigin || targetOrigin != OriginOf(t.request.url.c_str()))
        throw HttpError(HttpError::Kind::Redirect, "the server redirected to another origin", status);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now());
    // The cast drops fractions, so 0.4 ms left counts as 0. It must end here, since a time-out of
    // 0 would lift the limit for the next hop.
    if (left.count() <= 0)
        throw HttpError(HttpError::Kind::Timeout,
                        "no complete answer within " + std::to_string(t.request.timeout.count()) + " ms");

    const std::string next = target;  // owned by the handle until the next setopt
    curl_easy_setopt(t.easy, CURLOPT_URL, next.c_str());
    curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    t.Restart();
    ++t.redirects;
    return true;
}

// Takes the transfer out of active_ and settles it: another hop, a response, or an error. Every
// throw below ends in the catch block, which hands it to the awaiter.
void CurlHttpClient::Finish(CURL* easy, CURLcode code) {
    // An ended handle must leave the set before it can be added again for a redirect or cleaned
    // up.
    curl_multi_remove_handle(multi_, easy);
    auto found = active_.find(easy);
    if (found == active_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);

    try {
        if (code == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->response.status);
            if (FollowRedirect(*transfer)) {
                if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
                    throw HttpError(HttpError::Kind::Transport, "cannot start the transfer");
                // Given back only after the add succeeded; until then the local pointer owns the
                // transfer, so the catch block can still complete it.
                active_.emplace(easy, std::move(transfer));
                return;
            }
            dispatch::ThreadPool::Shared().Post(
                [completion = transfer->completion, response = std::move(transfer->response)]() mutable {
                    completion.SetResult(Delivered(std::move(response)));
                });
            return;
        }

        std::string detail = curl_easy_strerror(code);
        if (transfer->error[0] != '\0') detail += std::string(" (") + transfer->error + ")";
        // Tested before the other codes because a callback that stops the transfer shows up in
        // libcurl only as a write error. An answer refused for its announced size leaves
        // passedLimit unset, so the message falls back to the request's limit.
        if (transfer->passedLimit || code == CURLE_FILESIZE_EXCEEDED)
            throw HttpError(HttpError::Kind::TooLarge,
                            "more than " +
                                std::to_string(transfer->passedLimit.value_or(transfer->request.maxResponseBytes)) +
                                " bytes");
        // Whether the server was there tells a service that is gone from one
        // that stopped answering or broke off.
        curl_off_t connectTime = 0;
        long headerBytes = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
        curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerBytes);
        // The connect time stays 0 when no connection was made.
        const bool reached = connectTime > 0;
        const bool answerBegun = headerBytes > 0 || !transfer->response.body.empty();
        const std::string within = " within " + std::to_string(transfer->request.timeout.count()) + " ms";
        // With a 30000 ms limit, running out halfway through the body gives Interrupted; connected
        // but without a header or body byte gives Timeout with reached set; never connected gives
        // Timeout without it.
        if (code == CURLE_OPERATION_TIMEDOUT && reached && answerBegun)
            throw HttpError(HttpError::Kind::Interrupted, "the answer did not complete" + within);
        if (code == CURLE_OPERATION_TIMEDOUT)
            throw HttpError(HttpError::Kind::Timeout, "no complete answer" + within, 0, reached);
        // The same codes without a connection fall through to Transport.
        if (reached && (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING ||
                        code == CURLE_PARTIAL_FILE))
            throw HttpError(HttpError::Kind::Interrupted, detail);
        if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
            throw HttpError(HttpError::Kind::BadUrl, detail);
        throw HttpError(HttpError::Kind::Transport, detail);
    } catch (...) {
        CompleteOnPool(transfer->completion, std::current_exception());
    }
}

}  // namespace platform::net

// The network module's maker (BackEndModule::kNetwork).
extern "C" platform::net::HttpClient* SivarondMakeHttpClient() { return new platform::net::CurlHttpClient(); }
