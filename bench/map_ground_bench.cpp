// The map's ground from the coastline file: reading the file, and drawing
// land and sea into a phone-sized frame from the whole world down to the
// 10 km the spotting map opens at (Oslo's fjord, the coast the app's
// screenshots show).
#include "platform/Files.h"
#include "platform/ui/map/Coastlines.h"
#include "platform/ui/map/MapBackground.h"
#include "platform/ui/map/MapProjection.h"
#include "platform/ui/map/MapRegion.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

namespace ui = platform::ui;

void BM_ReadCoastlines(benchmark::State& state) {
    const auto path = platform::Files::Resource(ui::Coastlines::kFileName);
    for (auto _ : state) {
        auto coastlines = ui::Coastlines::Load(path);
        if (!coastlines) {
            state.SkipWithError("no coastline file: build the resources first");
            return;
        }
        benchmark::DoNotOptimize(coastlines);
    }
}
BENCHMARK(BM_ReadCoastlines)->Unit(benchmark::kMillisecond);

// Argument: the metres the frame spans across.
void BM_DrawGround(benchmark::State& state) {
    const auto coastlines = ui::Coastlines::Shared();
    if (!coastlines) {
        state.SkipWithError("no coastline file: build the resources first");
        return;
    }
    const double meters = static_cast<double>(state.range(0));
    ui::MapProjection projection({}, 1, 320, 480);
    projection.Fit(ui::MapRegion::FromDistances({59.91, 10.75}, meters, meters));
    QImage frame(320, 480, QImage::Format_ARGB32_Premultiplied);
    const QBrush land = ui::MapBackground::Shared().Brush(projection);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        coastlines->Draw(painter, projection, frame.rect(), land);
    }
    state.counters["zoom"] = projection.Zoom();
}
BENCHMARK(BM_DrawGround)->Arg(20'000'000)->Arg(3'000'000)->Arg(300'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
