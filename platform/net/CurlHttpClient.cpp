/*
 * Runs HTTP requests on one background thread through a curl multi handle. Send checks and
 * prepares a transfer on the caller's thread, queues it in pending_ and wakes the thread; Run
 * moves it to active_, drives it and passes it to Finish, which completes the task on the worker
 * pool. The mutex guards pending_ and stopping_ only: active_ belongs to the transfer thread until
 * the destructor has joined it. Each Transfer owns its curl handle and the memory curl points
 * into, so it must stay at one address until its handle leaves the multi handle.
 */
#include "platform/net/CurlHttpClient.h"

#include "platform/dispatch/TaskCompletionSource.h"
#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include <strings.h>

namespace platform::net {

namespace {

// Global initialisation is shared by all clients of the process, hence the once flag; it must come
// before other curl calls.
void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Completing on the pool keeps whatever the completion sets off away from the transfer thread,
// which all other requests depend on, and out of the caller's Send.
void CompleteOnPool(dispatch::TaskCompletionSource<HttpResponse> completion, std::exception_ptr error) {
    dispatch::ThreadPool::Shared().Post([completion, error]() mutable { completion.SetException(error); });
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone gives an empty view; without this, substr would get npos as its start
    // and throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For " text/html\r\n", first is 1 and last is 9, which gives the 9 characters of "text/html".
    return text.substr(first, last - first + 1);
}

// The length 3 is given because a view made from the literal alone would end before the NUL.
bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

// Only absolute http(s) URLs; the URL itself stays out of the message because
// its query may carry keys.
void CheckUrl(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) throw HttpError(HttpError::Kind::Transport, "out of memory");
    const CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    char* scheme = nullptr;
    std::string schemeText;
    if (rc == CURLUE_OK && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        // The text belongs to curl, so it is copied before curl_free. The checks that throw wait
        // until the parsed URL is released too.
        schemeText = scheme;
        curl_free(scheme);
    }
    curl_url_cleanup(parsed);
    if (rc != CURLUE_OK)
        throw HttpError(HttpError::Kind::BadUrl, std::string("not an absolute URL (") + curl_url_strerror(rc) + ")");
    if (schemeText != "http" && schemeText != "https")
        throw HttpError(HttpError::Kind::BadUrl, "only http and https URLs are supported");
}

}  // namespace

struct CurlHttpClient::Transfer {
    HttpRequest request;
    dispatch::TaskCompletionSource<HttpResponse> completion;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};

    // The handle must have left the multi handle by now; Finish and the client's destructor remove
    // it before they let the Transfer go.
    ~Transfer() {
        curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        static_cast<Transfer*>(self)->response.body.append(data, size * count);
        // Curl takes any other count as a write error and ends the transfer.
        return size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& headers = static_cast<Transfer*>(self)->response.headers;
        const std::string_view line(data, size * count);
        // A redirect or an interim answer starts a new header block: keep the last.
        if (line.starts_with("HTTP/")) {
            headers.clear();
        } else if (const auto colon = line.find(':'); colon != line.npos) {
            headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
        }
        return size * count;
    }
};

std::shared_ptr<HttpClient> HttpClient::CreateDefault() { return std::make_shared<CurlHttpClient>(); }

CurlHttpClient::CurlHttpClient() {
    EnsureCurlInitialised();
    multi_ = curl_multi_init();
    if (!multi_) throw HttpError(HttpError::Kind::Transport, "cannot create the transfer set");
    // Started last, because Run uses multi_ at once.
    thread_ = std::thread([this] { Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Cuts short a poll in progress; otherwise the join could wait for up to kIdlePollMs.
    curl_multi_wakeup(multi_);
    thread_.join();

    const auto shutDown = std::make_exception_ptr(HttpError(HttpError::Kind::Transport, "the HTTP client was shut down"));
    // After the join no other thread works on active_ or multi_. Unfinished requests are failed
    // rather than dropped, so nobody waits on their tasks for good.
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        CompleteOnPool(transfer->completion, shutDown);
    }
    active_.clear();
    // These were never added to the multi handle, so there is nothing to remove.
    for (auto& transfer : pending_) CompleteOnPool(transfer->completion, shutDown);
    pending_.clear();
    curl_multi_cleanup(multi_);
}

dispatch::Task<HttpResponse> CurlHttpClient::Send(HttpRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    // This copy is needed after the transfer has been moved into the queue, and for the catch
    // block; every copy completes the same task.
    auto completion = transfer->completion;
    auto task = completion.GetTask();
    try {
        // Errors in the request, such as a bad URL, reach the caller through the task, not as an
        // exception from Send.
        Prepare(*transfer);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) throw HttpError(HttpError::Kind::Transport, "the HTTP client was shut down");
            // From here the transfer belongs to the client's thread and must not be touched in
            // this method.
            pending_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    } catch (...) {
        CompleteOnPool(completion, std::current_exception());
    }
    return task;
}

void CurlHttpClient::Prepare(Transfer& t) {
    const HttpRequest& r = t.request;
    CheckUrl(r.url);
    // The comparison is case-sensitive: "post" is refused as unsupported.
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
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    // A redirect never takes an https request (and the keys in its query) back to plain http.
    const bool secure = r.url.rfind("https:", 0) == 0;
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : kAllowedProtocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Curl reads 0 as no limit, so a timeout of zero or less becomes 1 ms.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, r.timeout.count())));
    // Keeps curl from using signals for timeouts, which do not go well with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    // Curl keeps this plain address, which stays valid when the owning unique_ptr moves from
    // pending_ to active_.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body hold NUL bytes. Curl does not copy what POSTFIELDS
        // points to, so the body has to live in the Transfer's request until the end.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    bool expectGiven = false;
    for (const auto& [name, value] : r.headers) {
        expectGiven = expectGiven || strcasecmp(name.c_str(), "Expect") == 0;
        // Curl sends a header with an empty value only when it is written "Name;", as "Name:"
        // would remove that header instead.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // Large bodies go at once instead of waiting for a 100-continue.
    if (!expectGiven) t.headerList = curl_slist_append(t.headerList, "Expect:");
    // Curl uses the list without copying it, so it is freed only with the Transfer.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
}

// Each round takes in new requests, lets curl do what it can without blocking, finishes what is
// done and then sleeps until there is activity, a wake-up or the time limit.
void CurlHttpClient::Run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // The swap keeps the lock short: Send is not held up while curl works.
            incoming.swap(pending_);
        }
        for (auto& transfer : incoming) {
            if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
                CompleteOnPool(transfer->completion, std::make_exception_ptr(HttpError(
                                                         HttpError::Kind::Transport, "cannot start the transfer")));
                // The transfer was not moved out, so it is destroyed with incoming at the end of
                // this round.
                continue;
            }
            CURL* easy = transfer->easy;
            active_.emplace(easy, std::move(transfer));
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        // One perform can end several transfers, so the queue is read until it is empty.
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
        }
        // A wake-up from Send or the destructor ends the wait early.
        curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
    }
}

// Takes the result by value because removing the handle invalidates the message it came from.
void CurlHttpClient::Finish(CURL* easy, CURLcode code) {
    curl_multi_remove_handle(multi_, easy);
    auto found = active_.find(easy);
    if (found == active_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);

    // CURLE_OK means an answer came in full, whatever its status: a 404 is a result with status
    // 404, not an exception.
    if (code == CURLE_OK) {
        // Read before returning, since the handle is cleaned up with the local transfer.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->response.status);
        dispatch::ThreadPool::Shared().Post(
            [completion = transfer->completion, response = std::move(transfer->response)]() mutable {
                completion.SetResult(std::move(response));
            });
        return;
    }

    std::string detail = curl_easy_strerror(code);
    if (transfer->error[0] != '\0') detail += std::string(" (") + transfer->error + ")";
    HttpError::Kind kind = HttpError::Kind::Transport;
    // The request's own limit replaces curl's text: with a timeout of 5000 the message is "no
    // complete answer within 5000 ms".
    if (code == CURLE_OPERATION_TIMEDOUT) {
        kind = HttpError::Kind::Timeout;
        detail = "no complete answer within " + std::to_string(transfer->request.timeout.count()) + " ms";
    } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
        kind = HttpError::Kind::BadUrl;
    }
    CompleteOnPool(transfer->completion, std::make_exception_ptr(HttpError(kind, detail)));
}

}  // namespace platform::net
