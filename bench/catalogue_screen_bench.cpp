// The catalogue screen over a generated catalogue of 10,000 birds, as the user
// meets it: opening it (the screen's load with its list source and the first
// screenful of rows, painted) and scrolling the whole list to its end one
// wheel notch (60 points) at a time, painted after each step. "per_row": the
// time per row; the "_frame_ms" figures: per step. The generated birds reuse
// the shipped birds' keys and names in turn, so each row finds a real
// thumbnail among the catalogue's 56 and fits a real name.
#include "core/catalogue/BirdColours.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"
#include "core/support/AppStatics.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/storyboard/ClassRegistry.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/TableView.h"
#include "screens/RegisterScreens.h"
#include "screens/birds/BirdsViewController.h"

#include "support/QuietConsole.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using screens::BirdsViewController;

constexpr int kBirds = 10000;
constexpr int kWheelStep = 60;

// The generated catalogue and the shipped thumbnails, where launch puts them.
void InstallCatalogue() {
    const auto& shipped = core::BirdDatabase::Instance().Collection.Birds();
    core::BirdList birds;
    birds.reserve(kBirds);
    for (int i = 0; i < kBirds; ++i) {
        const auto& model = *shipped[static_cast<std::size_t>(i) % shipped.size()];
        auto bird = std::make_shared<core::Bird>(model.Key(), model.Name(), std::nullopt, model.Description());
        bird->SetColours(std::vector<std::string>{std::string(core::BirdColours::kAll[i % 6])});
        bird->SetSounds(model.Sounds());
        bird->SetImages(model.Images());
        birds.push_back(std::move(bird));
    }
    auto catalogue = std::make_shared<core::BirdCollection>();
    catalogue->SetBirds(std::move(birds));
    core::AppStatics::SetCatalogue(catalogue);
    core::AppStatics::SetThumbnails(std::make_shared<const core::BirdThumbnailList>(
        core::BirdThumbnailStore::Build(core::BirdDatabase::Instance().Collection)));
}

// Made on first use; main drops it while Qt is still there.
std::shared_ptr<ui::Storyboard>& LoadedStoryboard() {
    static std::shared_ptr<ui::Storyboard> storyboard;
    return storyboard;
}

std::shared_ptr<ui::Storyboard> Storyboard() {
    auto& storyboard = LoadedStoryboard();
    if (!storyboard) {
        screens::RegisterScreens();
        InstallCatalogue();
        storyboard = ui::Storyboard::Load(platform::Files::Resource(ui::Storyboard::kMainFileName));
    }
    return storyboard;
}

void Paint() { QApplication::processEvents(); }

// A new catalogue screen, its view loaded and shown.
std::shared_ptr<BirdsViewController> Open(const ui::Storyboard& storyboard) {
    auto screen = std::dynamic_pointer_cast<BirdsViewController>(
        storyboard.InstantiateViewController(BirdsViewController::kClassName));
    screen->View()->show();
    Paint();
    return screen;
}

int RowsOnScreen(BirdsViewController& screen) {
    int rows = 0;
    while (screen.AllBirdsTableView->CellForRow({0, rows})) ++rows;
    return rows;
}

void BM_OpenCatalogueScreen(benchmark::State& state) {
    const auto storyboard = Storyboard();
    testing_support::QuietConsole quiet;
    int rowsShown = 0;
    for (auto _ : state) {
        auto screen = Open(*storyboard);
        state.PauseTiming();
        rowsShown = RowsOnScreen(*screen);
        screen->View()->hide();
        screen.reset();
        Paint();
        state.ResumeTiming();
    }
    state.counters["rows_listed"] = kBirds;
    state.counters["rows_shown"] = rowsShown;
}

void BM_ScrollTheWholeCatalogue(benchmark::State& state) {
    const auto storyboard = Storyboard();
    testing_support::QuietConsole quiet;
    std::vector<double> frames;  // ms per step, every run
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = Open(*storyboard);
        QScrollBar& bar = *static_cast<QAbstractScrollArea*>(screen->AllBirdsTableView->Widget())->verticalScrollBar();
        steps = 0;
        state.ResumeTiming();
        while (bar.value() < bar.maximum()) {
            const auto start = std::chrono::steady_clock::now();
            bar.setValue(bar.value() + kWheelStep);
            Paint();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++steps;
        }
        state.PauseTiming();
        if (!screen->AllBirdsTableView->CellForRow({0, kBirds - 1})) state.SkipWithError("the last row never showed");
        screen->View()->hide();
        screen.reset();
        Paint();
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["steps"] = steps;
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
    state.counters["p99_frame_ms"] = frames[frames.size() * 99 / 100];
    state.counters["slowest_frame_ms"] = frames.back();
    state.counters["per_row"] =
        benchmark::Counter(kBirds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_OpenCatalogueScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTheWholeCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LoadedStoryboard().reset();
    platform::Platform::Instance().Shutdown();
    return 0;
}
