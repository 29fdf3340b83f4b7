// Building the bird thumbnails, which the launch does before the first screen:
// the shipped catalogue, and a 1,000-bird catalogue whose pictures cycle through
// the shipped ones. "per_bird" is the time per thumbnail, "held_MiB" the memory
// their pixels hold.
#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The totals start afresh in each iteration, so the counters describe the last build and not a sum
// over iterations.
void Report(benchmark::State& state, const core::BirdCollection& catalogue) {
    std::size_t made = 0;
    double held = 0;
    for (auto _ : state) {
        const auto list = core::BirdThumbnailStore::Build(catalogue);
        benchmark::DoNotOptimize(list.Items().data());
        // Counting pictures and bytes is kept off the clock. The list itself dies at the end of
        // the loop body, after ResumeTiming, so its destruction is timed along with Build.
        state.PauseTiming();
        made = 0;
        held = 0;
        for (const auto& thumbnail : list.Items()) {
            if (!thumbnail.Image()) continue;
            ++made;
            held += static_cast<double>(thumbnail.Image()->Native().sizeInBytes());
        }
        state.ResumeTiming();
    }
    const auto birds = static_cast<double>(catalogue.Birds().size());
    state.counters["birds"] = birds;
    state.counters["with_picture"] = static_cast<double>(made);
    state.counters["held_MiB"] = held / (1024 * 1024);
    // The rate is birds times iterations over the measured time, and kInvert turns it into seconds
    // per bird: 1,000 birds built 10 times in 2 s give 0.0002.
    state.counters["per_bird"] =
        benchmark::Counter(birds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (made == 0) state.SkipWithError("no thumbnail got a picture: are the catalogue pictures installed?");
}

void BM_ShippedCatalogue(benchmark::State& state) {
    Report(state, core::BirdDatabase::Instance().Collection);
}

void BM_ThousandBirds(benchmark::State& state) {
    const core::BirdList& shipped = core::BirdDatabase::Instance().Collection.Birds();
    // An empty list would make the modulo below divide by zero.
    if (shipped.empty()) {
        state.SkipWithError("the shipped catalogue is empty");
        return;
    }
    core::BirdList birds;
    for (int i = 0; i < 1000; ++i) {
        // Wraps round the shipped list: with 3 shipped birds, i = 4 takes shipped[1].
        const core::Bird& model = *shipped[i % shipped.size()];
        auto bird = std::make_shared<core::Bird>("bird_" + std::to_string(i), model.Name(), std::nullopt,
                                                 std::nullopt);
        bird->SetImages(model.Images());
        birds.push_back(std::move(bird));
    }
    core::BirdCollection catalogue;
    catalogue.SetBirds(std::move(birds));
    Report(state, catalogue);
}

BENCHMARK(BM_ShippedCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandBirds)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
