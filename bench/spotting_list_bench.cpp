// The spotting list screen over 10,000 stored spottings: opening it (the rows'
// source and the 10,000 pins made, its first frame painted) with the spotting
// manager already loaded, and the map with all 10,000 pins in view: its first
// frame (which makes the pin views) and each frame after ("frame_ms"); the
// "_cpu_ms" figures are this thread's CPU time, which the other programs of a
// shared machine do not lengthen.
#include "core/spottings/SpottingDatabase.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/map/MapWidget.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/SpottingsViewController.h"

#include "support/QuietConsole.h"
#include "support/ScreenHarness.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

using screens::SpottingsViewController;
using testing_support::ScreenHarness;

constexpr int kSpottings = 10000;
constexpr double kLatitude = 59.91;
constexpr double kLongitude = 10.75;
const char* const kBirds[] = {"european_robin", "song_thrush", "blue_tit", "great_tit", "common_blackbird"};

// kSpottings spottings within 4 km of the map's centre, stored in the harness's documents folder.
void Fill() {
    auto& database = core::SpottingDatabase::Instance();
    database.Connection()->Execute("PRAGMA synchronous = OFF");
    for (int n = 0; n < kSpottings; ++n) {
        core::Spotting spotting(std::string(), std::string("seen"), std::string(kBirds[n % 5]), std::nullopt);
        spotting.SetLatitude(kLatitude - 0.035 + 0.07 * ((n * 7919) % kSpottings) / kSpottings);
        spotting.SetLongitude(kLongitude - 0.07 + 0.14 * ((n * 104729) % kSpottings) / kSpottings);
        database.Save(spotting);
    }
    core::SpottingManager::Instance();  // loaded before anything is measured
}

screens::IntroSceneViewController* Start(ScreenHarness& app) {
    Fill();
    core::AppStatics::SetPosition({kLatitude, kLongitude});
    app.ShowInitialScene();
    return app.WaitForTopScreen<screens::IntroSceneViewController>();
}

SpottingsViewController* Open(ScreenHarness& app, screens::IntroSceneViewController& intro) {
    intro.PresentViewController(app.Storyboard().InstantiateViewController(SpottingsViewController::kClassName), false);
    return app.WaitForTopScreen<SpottingsViewController>();
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void Paint(QWidget& widget) {
    QImage canvas(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
}

void BM_OpenSpottingList(benchmark::State& state) {
    testing_support::QuietConsole quiet;
    ScreenHarness app;
    auto* intro = Start(app);
    for (auto _ : state) {
        auto* screen = Open(app, *intro);
        if (!screen) {
            state.SkipWithError("the list did not open");
            break;
        }
        Paint(*screen->View());
        state.PauseTiming();
        screen->DismissViewController(false);
        app.WaitForTopScreen<screens::IntroSceneViewController>();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSpottingList)->Unit(benchmark::kMillisecond);

void BM_MapFrameWithAllPinsInView(benchmark::State& state) {
    testing_support::QuietConsole quiet;
    ScreenHarness app;
    auto* intro = Start(app);
    auto* screen = intro ? Open(app, *intro) : nullptr;
    if (!screen) {
        state.SkipWithError("the list did not open");
        return;
    }
    // The switch shows the map, whose first frame makes the 10,000 pin views.
    QWidget& map = *screen->SpottingsMapView->Widget();
    const auto firstStart = std::chrono::steady_clock::now();
    const double firstCpuStart = ThreadCpuMs();
    app.Tap(*screen->ButtonMap);
    Paint(map);
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - firstStart;
    const double firstCpu = ThreadCpuMs() - firstCpuStart;
    const double framesCpuStart = ThreadCpuMs();
    for (auto _ : state) Paint(map);
    state.counters["pins"] = static_cast<double>(screen->SpottingsMapView->Annotations().size());
    state.counters["first_frame_ms"] = first.count();
    state.counters["first_frame_cpu_ms"] = firstCpu;
    state.counters["frame_cpu_ms"] = (ThreadCpuMs() - framesCpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapFrameWithAllPinsInView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApp(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
