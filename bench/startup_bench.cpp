// Launch to first screen, side by side with an empty Qt Widgets window of the
// same size built in this tree (empty_window): the app's first launch (a fresh
// documents, configuration and caches folder every time) and a later launch
// (the same folders again, once the first launch's welcome is answered): wall
// time to the first frame, the CPU time of all the process's threads and the
// wall time until it has exited, and peak memory, each also as a ratio to the
// empty window and to the floor. That floor is a fourth program,
// layout_window, which shows the start screen's layout and nothing else of
// the app: the floor under any launch that shows that screen. The four are run
// interleaved, kLaunches times each, offscreen; every row reports the medians
// of its runs, and the machine's load (1-minute average) before and after.
#include "core/settings/SettingsStore.h"
#include "platform/Files.h"
#include "screens/recording/IntroSceneViewController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstScreenLine = "sivarond: first screen shown";
constexpr int kLaunches = 21;
// A start that takes longer than this counts as hung.
constexpr int kGiveUpMs = 30000;

struct Run {
    double seconds;      // to the first frame
    double cpuSeconds;   // every thread, user and system, until the process exited
    double exitSeconds;  // to the process's exit
    double peakMiB;
};

fs::path Beside(const char* program) { return fs::read_symlink("/proc/self/exe").parent_path() / program; }

// Starts the program offscreen with its data and configuration under `home`,
// until it prints the first-screen line; then waits for it to end.
Run Launch(const fs::path& program, std::vector<std::string> args, const fs::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) && entry.rfind("XDG_DATA_HOME=", 0) &&
            entry.rfind("XDG_CONFIG_HOME=", 0) && entry.rfind("XDG_CACHE_HOME=", 0) &&
            entry.rfind("XDG_RUNTIME_DIR=", 0))
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + home.string());
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string binary = program.string();
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + binary);
    }

    std::string output;
    double seconds = -1;
    char buffer[256];
    pollfd readable{out[0], POLLIN, 0};
    while (poll(&readable, 1, kGiveUpMs) > 0) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
        if (output.find(kFirstScreenLine) != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    close(out[0]);
    if (seconds < 0) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double exitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < 0) throw std::runtime_error(binary + " did not show its first screen");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(binary + " did not end cleanly");
    const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), exitSeconds,
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// Records the answer to the first launch's welcome as the welcome itself does:
// until it is answered, every launch shows it and the introduction again.
void AnswerWelcome(const fs::path& documents) {
    platform::Files::OverrideDocumentsFolder(documents);
    core::SettingsStore::Instance().SetInt(screens::IntroSceneViewController::kFirstStartKey, -1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double LoadAverage() {
    double load = -1;
    getloadavg(&load, 1);
    return load;
}

struct Medians {
    Run empty, layout, first, later;
    double loadBefore = 0, loadAfter = 0;
    std::string error;
};

const Medians& Measure() {
    static const Medians medians = [] {
        Medians m;
        const fs::path root = fs::temp_directory_path() / ("sivarond-startup-bench-" + std::to_string(getpid()));
        const fs::path app = Beside("sivarond");
        const fs::path empty = Beside("empty_window");
        const fs::path layout = Beside("layout_window");
        const auto appArgs = [](const fs::path& home) {
            return std::vector<std::string>{"--documents", (home / "documents").string(), "--exit-after-first-screen"};
        };
        std::vector<Run> runs[4];
        m.loadBefore = LoadAverage();
        try {
            const fs::path later = root / "later";
            fs::create_directories(later);
            Launch(app, appArgs(later), later);  // the first launch of the later-launch folders
            AnswerWelcome(later / "documents");
            for (int i = 0; i < kLaunches; ++i) {
                const fs::path fresh = root / ("first-" + std::to_string(i));
                fs::create_directories(fresh);
                runs[0].push_back(Launch(empty, {}, fresh));
                runs[1].push_back(Launch(layout, {}, fresh));
                runs[2].push_back(Launch(app, appArgs(fresh), fresh));
                runs[3].push_back(Launch(app, appArgs(later), later));
                fs::remove_all(fresh);
            }
        } catch (const std::exception& e) {
            m.error = e.what();
        }
        m.loadAfter = LoadAverage();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        Run* into[4] = {&m.empty, &m.layout, &m.first, &m.later};
        for (int k = 0; k < 4 && m.error.empty(); ++k) {
            const auto median = [&](double Run::*figure) {
                std::vector<double> values;
                for (const Run& run : runs[k]) values.push_back(run.*figure);
                return Median(values);
            };
            *into[k] = {median(&Run::seconds), median(&Run::cpuSeconds), median(&Run::exitSeconds),
                        median(&Run::peakMiB)};
        }
        return m;
    }();
    return medians;
}

void Report(benchmark::State& state, Run Medians::*which) {
    const Medians& m = Measure();
    for (auto _ : state) {
        if (!m.error.empty()) {
            state.SkipWithError(m.error.c_str());
            break;
        }
        state.SetIterationTime((m.*which).seconds);
    }
    if (!m.error.empty()) return;
    const Run& run = m.*which;
    state.counters["cpu_ms"] = run.cpuSeconds * 1e3;
    state.counters["exit_ms"] = run.exitSeconds * 1e3;
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["wall_ratio"] = run.seconds / m.empty.seconds;
    state.counters["peak_ratio"] = run.peakMiB / m.empty.peakMiB;
    state.counters["floor_wall_ratio"] = run.seconds / m.layout.seconds;
    state.counters["floor_cpu_ratio"] = run.cpuSeconds / m.layout.cpuSeconds;
    state.counters["floor_peak_ratio"] = run.peakMiB / m.layout.peakMiB;
    state.counters["load_before"] = m.loadBefore;
    state.counters["load_after"] = m.loadAfter;
    state.counters["launches"] = kLaunches;
}

void BM_EmptyWindow(benchmark::State& state) { Report(state, &Medians::empty); }
void BM_StartScreenLayoutOnly(benchmark::State& state) { Report(state, &Medians::layout); }
void BM_FirstLaunch(benchmark::State& state) { Report(state, &Medians::first); }
void BM_LaterLaunch(benchmark::State& state) { Report(state, &Medians::later); }

BENCHMARK(BM_EmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartScreenLayoutOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LaterLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
