// Loading the bird catalogue (the shipped one and a generated one of 10,000
// birds) and the two lookups the screens use most: by key and by colour.
#include "core/catalogue/BirdColours.h"
#include "core/catalogue/BirdDatabase.h"
#include "platform/Files.h"

#include "support/QuietConsole.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>


#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using core::BirdDatabase;

constexpr int kGeneratedBirds = 10000;

using testing_support::QuietConsole;

const fs::path& GeneratedResources() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "sivarond-catalogue-bench";
        fs::create_directories(path);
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
BENCHMARK(BM_FindByKeyLastOf10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindByKeyMissingIn10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterByOneColourOf10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterByTwoColoursOf10k)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
