// Time from process start to the first screen shown: runs the built app
// offscreen with a fresh documents folder until it reports its first frame.
#include <benchmark/benchmark.h>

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
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstScreenLine = "sivarond: first screen shown";
// A start that takes longer than this counts as hung.
constexpr int kGiveUpMs = 30000;

fs::path AppBinary() { return fs::read_symlink("/proc/self/exe").parent_path() / "sivarond"; }

// Starts the app and returns the seconds until it printed the first-screen line.
double TimeToFirstScreen(const fs::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) && entry.rfind("XDG_DATA_HOME=", 0) &&
            entry.rfind("XDG_CONFIG_HOME=", 0))
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string binary = AppBinary().string();
    std::string documentsOption = "--documents";
    std::string documents = (home / "documents").string();
    std::string exitOption = "--exit-after-first-screen";
    char* argv[] = {binary.data(), documentsOption.data(), documents.data(), exitOption.data(), nullptr};

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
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
    waitpid(pid, &status, 0);
    if (seconds < 0) throw std::runtime_error("the app did not show its first screen");
    return seconds;
}

void BM_StartupToFirstScreen(benchmark::State& state) {
    const fs::path home = fs::temp_directory_path() / ("sivarond-startup-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    for (auto _ : state) {
        try {
            state.SetIterationTime(TimeToFirstScreen(home));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}
BENCHMARK(BM_StartupToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
