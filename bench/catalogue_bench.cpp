// Loading the bird catalogue (the shipped one and a generated one of 10,000
// birds), the 10,000-bird load side by side with a bare parse of the same file
// (the ratio is the catalogue's overhead over the JSON parse itself), and the two
// lookups the screens use most: by key and by colour.
#include "core/catalogue/BirdColours.h"
#include "core/catalogue/BirdDatabase.h"
#include "platform/Files.h"

#include "support/AnalyticsCapture.h"
#include "support/QuietConsole.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>


#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using core::BirdDatabase;

constexpr int kGeneratedBirds = 10000;

using testing_support::QuietConsole;

const fs::path& GeneratedResources() {
    static const fs::path folder = [] {
        // A folder of its own: runs at the same time must not write one another's file.
        const fs::path path = testing_support::MakeTempFolder("sivarond-catalogue-bench");
        nlohmann::json birds = nlohmann::json::array();
        for (int i = 0; i < kGeneratedBirds; ++i) {
            const std::string key = "bird_" + std::to_string(i);
            nlohmann::json colours = nlohmann::json::array();
            colours.push_back(core::BirdColours::kAll[i % 6]);
            if (i % 3 == 0) colours.push_back(core::BirdColours::kAll[(i / 6) % 6]);
            birds.push_back({{"Key", key},
                             {"Name", "Bird number " + std::to_string(i)},
                             {"ScientificName", "Avis numerus"},
                             {"Description", std::string(240, 'x')},
                             {"Length", 15},
                             {"Weight", 20},
                             {"Colours", colours},
                             {"Drawing", {{"Back", "#806040"}, {"Size", 1.0}}},
                             {"Sounds", {{{"FileName", "birds/" + key + ".ogg"}, {"Detail", "Song"}}}},
                             {"Images", {{{"FileName", "birds/" + key + ".png"}, {"Detail", "d"}}}}});
        }
        std::ofstream(path / std::string(BirdDatabase::kCatalogueFile)) << nlohmann::json{{"Birds", birds}}.dump();
        return path;
    }();
    return folder;
}

void Load(benchmark::State& state, const fs::path& resources) {
    platform::Files::OverrideResourcesFolder(resources);
    QuietConsole quiet;
    std::size_t count = 0;
    for (auto _ : state) {
        BirdDatabase::ResetForTest();
        count = BirdDatabase::Instance().Collection.Birds().size();
    }
    state.counters["birds"] = double(count);
}

void BM_LoadShipped(benchmark::State& state) { Load(state, {}); }
void BM_LoadGenerated10k(benchmark::State& state) { Load(state, GeneratedResources()); }

// Reads the file whole and parses it, and nothing more.
nlohmann::json BareParse(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(fs::file_size(file), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return nlohmann::json::parse(text);
}

void BM_BareParseGenerated10k(benchmark::State& state) {
    const fs::path file = GeneratedResources() / std::string(BirdDatabase::kCatalogueFile);
    for (auto _ : state) benchmark::DoNotOptimize(BareParse(file).size());
}

// CPU time of this thread: the machine is shared, and wall time would also
// measure what the other programs do.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr const char* kLoadOnce = "--load-once";
constexpr const char* kParseOnce = "--parse-once";

// The one load (or parse) of a fresh process, as at launch: this program
// started again with `option`, which reports the CPU time the work took.
double InFreshProcess(const char* option) {
    int out[2];
    if (pipe(out) != 0) return -1;
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string folder = GeneratedResources().string();
    char* argv[] = {self.data(), const_cast<char*>(option), folder.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    double took = -1;
    if (spawned == 0 && read(out[0], &took, sizeof took) != sizeof took) took = -1;
    close(out[0]);
    if (spawned == 0) waitpid(child, nullptr, 0);
    return took;
}

// The child's side: does the work once and writes its CPU time to stdout.
int RunOnce(const std::string& option, const fs::path& resources) {
    platform::Files::OverrideResourcesFolder(resources);
    QuietConsole quiet;
    const double start = ThreadSeconds();
    if (option == kLoadOnce)
        benchmark::DoNotOptimize(BirdDatabase::Instance().Collection.Birds().size());
    else
        benchmark::DoNotOptimize(BareParse(resources / std::string(BirdDatabase::kCatalogueFile)).size());
    const double took = ThreadSeconds() - start;
    return write(STDOUT_FILENO, &took, sizeof took) == sizeof took ? 0 : 1;
}

// The two above, interleaved run by run, each in a fresh process; "ratio" is
// the median load over the median bare parse (the goal is 1.3 at most).
void BM_LoadGenerated10kAgainstBareParse(benchmark::State& state) {
    std::vector<double> loads, parses;
    for (auto _ : state) {
        loads.push_back(InFreshProcess(kLoadOnce));
        parses.push_back(InFreshProcess(kParseOnce));
        if (loads.back() < 0 || parses.back() < 0) {
            state.SkipWithError("a child process failed");
            return;
        }
        state.SetIterationTime(loads.back());
    }
    state.counters["parse_ms"] = Median(parses) * 1e3;
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["ratio"] = Median(loads) / Median(parses);
}

const BirdDatabase& Generated() {
    platform::Files::OverrideResourcesFolder(GeneratedResources());
    QuietConsole quiet;
    BirdDatabase::ResetForTest();
    return BirdDatabase::Instance();
}

void BM_FindByKeyLastOf10k(benchmark::State& state) {
    const auto& database = Generated();
    const std::string key = "bird_" + std::to_string(kGeneratedBirds - 1);
    for (auto _ : state) benchmark::DoNotOptimize(database.GetBird(key));
}

void BM_FindByKeyMissingIn10k(benchmark::State& state) {
    const auto& database = Generated();
    for (auto _ : state) benchmark::DoNotOptimize(database.GetBird("no such bird"));
}

void BM_FilterByOneColourOf10k(benchmark::State& state) {
    const auto& database = Generated();
    const std::vector<std::string> colours{"red"};
    for (auto _ : state) benchmark::DoNotOptimize(database.Collection.FilterByColors(colours));
}

void BM_FilterByTwoColoursOf10k(benchmark::State& state) {
    const auto& database = Generated();
    const std::vector<std::string> colours{"red", "yellow"};
    for (auto _ : state) benchmark::DoNotOptimize(database.Collection.FilterByColors(colours));
}

}  // namespace

// Every reload keeps the replaced catalogue alive (references stay valid), so
// the iteration counts are fixed to bound memory.
BENCHMARK(BM_LoadShipped)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_LoadGenerated10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareParseGenerated10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGenerated10kAgainstBareParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_FindByKeyLastOf10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindByKeyMissingIn10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterByOneColourOf10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterByTwoColoursOf10k)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[1]) == kLoadOnce || std::string(argv[1]) == kParseOnce))
        return RunOnce(argv[1], argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(GeneratedResources(), ignored);
    return 0;
}
