// The delegate's launch sequence alone, in process, with the shipped catalogue:
// a first launch (catalogue read, thumbnails started, installation id created
// and saved) and a later one (id read back). The process benchmark in
// startup_bench covers the same sequence from process start to the first screen.
#include "app/AppDelegate.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/location/LocationService.h"
#include "core/pictures/BirdThumbnailStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/support/AppStatics.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/location/QtLocationProvider.h"
#include "support/AnalyticsCapture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

void ResetProcess(const fs::path& documents, bool keepSettingsFile) {
    platform::Platform::Instance().Reset();
    auto& services = platform::Platform::Instance();
    services.Install<platform::location::LocationProvider>(
        std::make_shared<platform::location::QtLocationProvider>(platform::location::QtLocationProvider::SourceKind::None));
    platform::analytics::Kit::Options options;
    options.outboxPath = documents / "outbox.jsonl";
    options.scheduler = std::make_shared<platform::dispatch::VirtualScheduler>();
    services.Install(std::make_shared<platform::analytics::Kit>(options));
    if (!keepSettingsFile) fs::remove(documents / core::SettingsStore::kFileName);
    core::AppStatics::ResetForTest();
    core::LocationService::ResetForTest();
    core::UserSettings::ResetForTest();
    core::SettingsStore::ResetForTest();
    core::BirdDatabase::ResetForTest();
    core::BirdThumbnailStore::ResetForTest();
}

void Launch(benchmark::State& state, bool firstLaunch) {
    const fs::path documents = testing_support::MakeTempFolder("sivarond-launch-bench");
    platform::Files::OverrideDocumentsFolder(documents);
    for (auto _ : state) {
        state.PauseTiming();
        ResetProcess(documents, !firstLaunch);
        state.ResumeTiming();
        app::AppDelegate delegate;
        delegate.FinishedLaunching(qApp, {});
        benchmark::DoNotOptimize(app::AppDelegate::Thumbnails());
        state.PauseTiming();
        // The thumbnails are made on the worker pool after the launch returns:
        // the next launch starts once they are done.
        app::AppDelegate::Thumbnails()->Items();
        state.ResumeTiming();
    }
    const auto catalogue = app::AppDelegate::Catalogue();
    state.counters["birds"] = catalogue ? static_cast<double>(catalogue->Birds().size()) : 0.0;
    if (!catalogue || catalogue->Birds().empty()) state.SkipWithError("the shipped catalogue is not installed");
    ResetProcess(documents, false);
    platform::Platform::Instance().Reset();
    platform::Files::OverrideDocumentsFolder({});
    fs::remove_all(documents);
}

void BM_FirstLaunch(benchmark::State& state) { Launch(state, true); }
void BM_LaterLaunch(benchmark::State& state) { Launch(state, false); }

BENCHMARK(BM_FirstLaunch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterLaunch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The device's identifier file goes to a scratch folder, not the user's.
    const fs::path config = testing_support::MakeTempFolder("sivarond-launch-bench-config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QApplication application(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(config);
    return 0;
}
