// The spotting store at a size a keen user reaches: loading 10,000 spottings
// with three matches each, and saving one new spotting into that database.
#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/spottings/SpottingDatabase.h"
#include "platform/Files.h"

#include "support/QuietConsole.h"

#include <benchmark/benchmark.h>


#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using core::RecognitionMatch;
using core::RecognitionResult;
using core::Spotting;
using core::SpottingDatabase;

constexpr int kSpottings = 10000;

using testing_support::QuietConsole;

std::shared_ptr<Spotting> MakeSpotting(int n) {
    auto spotting = std::make_shared<Spotting>("name", "Spotting number " + std::to_string(n) + " by the river",
                                               "bird_" + std::to_string(n % 56),
                                               "/documents/KeptRecordings/" + std::to_string(n) + ".m4a");
    spotting->SetLatitude(48.2 + n * 1e-5);
    spotting->SetLongitude(11.6 + n * 1e-5);
    auto result = std::make_shared<RecognitionResult>();
    result->SetAnswerText("answer " + std::to_string(n));
    for (int m = 0; m < 3; ++m)
        result->Matches()->push_back(
            std::make_shared<RecognitionMatch>("bird_" + std::to_string((n + m) % 56), 90.0F - 10.0F * m));
    spotting->SetResult(std::move(result));
    return spotting;
}

fs::path BenchFolder() { return fs::temp_directory_path() / ("sivarond-spotting-bench-" + std::to_string(::getpid())); }

// A documents folder holding a database of kSpottings spottings, made once.
const fs::path& FilledDocuments() {
    static const fs::path folder = [] {
        const fs::path path = BenchFolder();
        fs::remove_all(path);
        fs::create_directories(path);
        platform::Files::OverrideDocumentsFolder(path);
        QuietConsole quiet;
        SpottingDatabase::ResetForTest();
        auto& database = SpottingDatabase::Instance();
        database.Connection()->Execute("PRAGMA synchronous = OFF");  // the fill only; measured runs sync as usual
        for (int n = 0; n < kSpottings; ++n) {
            auto spotting = MakeSpotting(n);
            database.Save(*spotting);
        }
        SpottingDatabase::ResetForTest();
        return path;
    }();
    return folder;
}

void BM_LoadAll(benchmark::State& state) {
    platform::Files::OverrideDocumentsFolder(FilledDocuments());
    QuietConsole quiet;
    SpottingDatabase::ResetForTest();
    auto& database = SpottingDatabase::Instance();
    std::size_t loaded = 0;
    for (auto _ : state) {
        auto list = database.LoadAll();
        loaded = list->Items().size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["spottings"] = static_cast<double>(loaded);
    SpottingDatabase::ResetForTest();
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

// Each iteration saves one new spotting (row, result and three matches in one
// transaction) into the 10,000-spotting database.
void BM_SaveNewSpotting(benchmark::State& state) {
    platform::Files::OverrideDocumentsFolder(FilledDocuments());
    QuietConsole quiet;
    SpottingDatabase::ResetForTest();
    auto& database = SpottingDatabase::Instance();
    int n = kSpottings;
    for (auto _ : state) {
        state.PauseTiming();
        auto spotting = MakeSpotting(n++);
        state.ResumeTiming();
        database.Save(*spotting);
        benchmark::DoNotOptimize(spotting->Id());
    }
    SpottingDatabase::ResetForTest();
}
BENCHMARK(BM_SaveNewSpotting)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::Files::OverrideDocumentsFolder({});
    std::error_code ignored;
    fs::remove_all(BenchFolder(), ignored);
    return 0;
}
