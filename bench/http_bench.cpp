// 200 POSTs of 100 KB in flight at once: wall time, threads and the memory the
// requests take while in flight, through the bare client, through the
// recognition request, and with `curl --parallel` as the reference. The test
// service runs in a child process, so the figures are the client's alone.
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/Wait.h"
#include "platform/net/HttpClient.h"
#include "recognition/RecognitionState.h"

#include "tests/support/QuietConsole.h"
#include "tests/support/TestRecognitionService.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using platform::net::HttpRequest;
using testing_support::TestRecognitionService;
using namespace std::chrono_literals;

constexpr int kRequests = 200;
constexpr std::size_t kBodySize = 100 * 1024;
// Answers wait this long, so that every request is in flight at the peak.
constexpr auto kAnswerDelay = 300ms;
constexpr const char* kAnswer = R"({"Success":true,"Matches":[]})";

// The test service in a child process forked before any thread exists; it
// runs until the parent closes its end of the pipe.
class ServiceProcess {
public:
    static void Start() {
        int portPipe[2], stopPipe[2];
        if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(portPipe[0]);
            close(stopPipe[1]);
            {
                testing_support::QuietConsole quiet;
                TestRecognitionService service(kRequests + 56);
                service.SetDefaultAnswer({200, kAnswer, "application/json", kAnswerDelay});
                const int port = service.Port();
                if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
                char byte;
                while (read(stopPipe[0], &byte, 1) > 0) service.ClearRequests();
            }
            _exit(0);
        }
        close(portPipe[1]);
        close(stopPipe[0]);
        stop_ = stopPipe[1];
        if (read(portPipe[0], &port_, sizeof port_) != sizeof port_) std::abort();
        close(portPipe[0]);
    }
    // The service keeps every request it received; this lets it forget them.
    static void Forget() { (void)!write(stop_, "c", 1); }
    static void Stop() {
        close(stop_);
        waitpid(pid_, nullptr, 0);
    }
    static std::string BaseAddress() { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    static inline pid_t pid_ = -1;
    static inline int stop_ = -1;
    static inline int port_ = -1;
};

int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// A /proc/<process>/status entry in kB.
long StatusKb(const std::string& key, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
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

// Peak and in-flight memory of the iterations, in MB.
struct MemoryPeak {
    long rssBeforeKb = 0;
    long peakKb = 0;
    long inFlightKb = 0;

    void Begin() {
        malloc_trim(0);  // what earlier iterations freed would otherwise hide new use
        ResetPeakMemory();
        rssBeforeKb = StatusKb("VmRSS");
    }
    void End() {
        const long peak = StatusKb("VmHWM");
        peakKb = std::max(peakKb, peak);
        inFlightKb = std::max(inFlightKb, peak - rssBeforeKb);
    }
    void Report(benchmark::State& state) const {
        state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
        state.counters["in_flight_MB"] = static_cast<double>(inFlightKb) / 1024.0;
    }
};

// The bare client: each request gets a body of its own, moved in.
void BM_ConcurrentPosts(benchmark::State& state) {
    // The worker pool completes every request, so it belongs to the client.
    static const int poolThreads = [] {
        const int before = ThreadCount();
        platform::dispatch::ThreadPool::Shared();
        return SettledThreadCount() - before;
    }();
    const int baseline = SettledThreadCount();
    const auto client = platform::net::HttpClient::CreateDefault();
    const int clientThreads = SettledThreadCount() - baseline;

    int peakThreads = 0;
    long failures = 0;
    MemoryPeak memory;
    for (auto _ : state) {
        state.PauseTiming();
        ServiceProcess::Forget();
        std::vector<platform::dispatch::Task<platform::net::HttpResponse>> inFlight;
        inFlight.reserve(kRequests);
        memory.Begin();
        ThreadSampler sampler;
        state.ResumeTiming();

        for (int i = 0; i < kRequests; ++i) {
            HttpRequest request;
            request.method = "POST";
            request.url = ServiceProcess::BaseAddress() + "recognize?lat=52.5&lon=13.4";
            request.headers = {{"Content-Type", "application/json"}};
            request.body = std::string(kBodySize, 'A');
            request.timeout = std::chrono::seconds(60);
            inFlight.push_back(client->Send(std::move(request)));
        }
        for (auto& task : inFlight) {
            try {
                if (platform::dispatch::Wait(task, std::chrono::seconds(120)).status != 200) ++failures;
            } catch (const std::exception& e) {
                if (failures == 0) state.SetLabel(e.what());
                ++failures;
            }
        }

        state.PauseTiming();
        memory.End();
        peakThreads = std::max(peakThreads, sampler.Peak() - 1);
        state.ResumeTiming();
    }

    state.counters["failures"] = static_cast<double>(failures);
    state.counters["peak_threads"] = peakThreads;
    state.counters["client_io_threads"] = clientThreads;
    state.counters["client_pool_threads"] = poolThreads;
    // Threads beyond those, at the peak, that the client made while working.
    state.counters["client_extra_threads"] = peakThreads - baseline - clientThreads;
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.SetBytesProcessed(state.iterations() * kRequests * static_cast<std::int64_t>(kBodySize));
}
BENCHMARK(BM_ConcurrentPosts)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the recognition request, as the recording session sends
// it: a Base64 recording in, the request body out.
void BM_ConcurrentRecognitions(benchmark::State& state) {
    platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
        {"Version", "1.0"}, {"ServiceBaseAddress", ServiceProcess::BaseAddress()}, {"RequestSigningKey", "k"}}));
    testing_support::QuietConsole quiet;  // a log line per request and answer
    auto& recognition = recognition::RecognitionState::Instance();
    long failures = 0;
    MemoryPeak memory;
    for (auto _ : state) {
        state.PauseTiming();
        ServiceProcess::Forget();
        std::vector<platform::dispatch::Task<bool>> inFlight;
        inFlight.reserve(kRequests);
        memory.Begin();
        state.ResumeTiming();

        for (int i = 0; i < kRequests; ++i)
            inFlight.push_back(recognition.RequestRecognition(std::string(kBodySize, 'A'), 52.5, 13.4, i + 1, "id",
                                                              "20240501-120000"));
        for (auto& task : inFlight) {
            try {
                if (!platform::dispatch::Wait(task, std::chrono::seconds(120))) ++failures;
            } catch (const std::exception& e) {
                if (failures == 0) state.SetLabel(e.what());
                ++failures;
            }
        }

        state.PauseTiming();
        memory.End();
        state.ResumeTiming();
    }
    platform::Platform::Instance().Reset();
    state.counters["failures"] = static_cast<double>(failures);
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_ConcurrentRecognitions)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: curl's own tool with every transfer in parallel. It sends one
// body file for all its transfers.
void BM_CurlParallel(benchmark::State& state) {
    const auto bodyFile = std::filesystem::temp_directory_path() / ("sivarond-http-bench-" + std::to_string(getpid()));
    std::ofstream(bodyFile, std::ios::binary) << std::string(kBodySize, 'A');
    std::vector<std::string> args = {"curl",         "--silent",     "--parallel",
                                     "--parallel-max", std::to_string(kRequests), "--parallel-immediate",
                                     "--header",     "Content-Type: application/json",
                                     "--header",     "Expect:",      "--data-binary", "@" + bodyFile.string()};
    for (int i = 0; i < kRequests; ++i) args.push_back(ServiceProcess::BaseAddress() + "recognize?lat=52.5&lon=13.4");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The answers and the progress meter go nowhere.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    long peakKb = 0;
    long failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ServiceProcess::Forget();
        state.ResumeTiming();
        pid_t pid = -1;
        if (posix_spawnp(&pid, "curl", &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl cannot be started");
            break;
        }
        // The child's own peak: its rusage would count the parent's memory
        // it shared before exec.
        int status = 0;
        long childPeakKb = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            childPeakKb = std::max(childPeakKb, StatusKb("VmHWM", std::to_string(pid)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        peakKb = std::max(peakKb, childPeakKb);
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove(bodyFile);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CurlParallel)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ServiceProcess::Start();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ServiceProcess::Stop();
    return 0;
}
