#pragma once

#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::net {

// HttpClient on the libcurl multi interface (the network module): one I/O thread drives every
// transfer, completions go to the worker pool so no caller code ever runs on
// the I/O thread. Redirects are followed here, not by libcurl, so that each
// target is checked before anything is sent to it.
class CurlHttpClient final : public HttpClient {
public:
    static constexpr const char* kAllowedProtocols = "http,https";
    static constexpr int kIdlePollMs = 1000;
    // The header lines of one response together; far beyond what a server sends.
    static constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    dispatch::Task<HttpResponse> Send(HttpRequest request) override;
    void Shutdown() override;

private:
    struct Transfer;

    static void Prepare(Transfer& transfer);
    void Run();
    void Finish(CURL* easy, CURLcode code);
    // True when the transfer went on to a redirect's target; throws HttpError
    // for a redirect that is not followed.
    bool FollowRedirect(Transfer& transfer);

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    bool stopping_ = false;                                  // guarded by mutex_
    std::vector<std::unique_ptr<Transfer>> pending_;         // guarded by mutex_
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;  // I/O thread only
    std::thread thread_;
};

}  // namespace platform::net
