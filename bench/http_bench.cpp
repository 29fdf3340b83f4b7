// 200 POSTs of 100 KB in flight at once against the local test service: wall
// time, peak thread count and peak resident memory.
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/Wait.h"
#include "platform/net/CurlHttpClient.h"

#include "tests/support/TestRecognitionService.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::net::HttpRequest;
using testing_support::TestRecognitionService;

constexpr int kRequests = 200;
constexpr std::size_t kBodySize = 100 * 1024;

int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// A /proc/self/status entry in kB.
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// Lets VmHWM start again from the current resident size.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

class ThreadSampler {
public:
    ThreadSampler() : thread_([this] {
        while (!stop_) {
            peak_ = std::max(peak_.load(), ThreadCount());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }) {}
    ~ThreadSampler() {
        stop_ = true;
        thread_.join();
    }
    int Peak() const { return peak_; }  // the sampler itself included

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> peak_{0};
    std::thread thread_;
};

// Threads counted once the count has settled (pools start their threads
// asynchronously).
int SettledThreadCount() {
    int count = ThreadCount();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = ThreadCount();
        if (now == count) break;
        count = now;
    }
    return count;
}

void BM_ConcurrentPosts(benchmark::State& state) {
    // The worker pool completes every request, so it belongs to the client.
    static const int poolThreads = [] {
        const int before = ThreadCount();
        platform::dispatch::ThreadPool::Shared();
        return SettledThreadCount() - before;
    }();
    const int baseline = SettledThreadCount();
    TestRecognitionService service(static_cast<int>(state.range(0)));
    service.SetAnswer("POST", "/recognize", {200, R"({"Success":true,"Matches":[]})"});
    const int serverThreads = SettledThreadCount() - baseline;
    platform::net::CurlHttpClient client;
    const int clientThreads = SettledThreadCount() - baseline - serverThreads;

    HttpRequest request;
    request.method = "POST";
    request.url = service.BaseAddress() + "recognize?lat=52.5&lon=13.4";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::string(kBodySize, 'A');
    request.timeout = std::chrono::seconds(60);

    int peakThreads = 0;
    long peakKb = 0;
    long failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        service.ClearRequests();
        ResetPeakMemory();
        std::vector<platform::dispatch::Task<platform::net::HttpResponse>> inFlight;
        inFlight.reserve(kRequests);
        ThreadSampler sampler;
        state.ResumeTiming();

        for (int i = 0; i < kRequests; ++i) inFlight.push_back(client.Send(request));
        for (auto& task : inFlight) {
            try {
                if (platform::dispatch::Wait(task, std::chrono::seconds(120)).status != 200) ++failures;
            } catch (const std::exception& e) {
                if (failures == 0) state.SetLabel(e.what());
                ++failures;
            }
        }

        state.PauseTiming();
        peakThreads = std::max(peakThreads, sampler.Peak() - 1);
        peakKb = std::max(peakKb, StatusKb("VmHWM"));
        if (service.RequestCount() != static_cast<std::size_t>(kRequests)) ++failures;
        state.ResumeTiming();
    }

    state.counters["failures"] = static_cast<double>(failures);
    state.counters["peak_threads"] = peakThreads;
    state.counters["server_threads"] = serverThreads;
    state.counters["client_io_threads"] = clientThreads;
    state.counters["client_pool_threads"] = poolThreads;
    // Threads beyond those, at the peak, that the client made while working.
    state.counters["client_extra_threads"] = peakThreads - baseline - serverThreads - clientThreads;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.SetBytesProcessed(state.iterations() * kRequests * static_cast<std::int64_t>(kBodySize));
}

// Argument: the test service's own thread pool size.
BENCHMARK(BM_ConcurrentPosts)->Arg(TestRecognitionService::kDefaultThreads)->Arg(32)->Iterations(5)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
