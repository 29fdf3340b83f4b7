// A table of 10,000 rows of picture-and-two-label cells, as the catalogue and
// the spotting list show them: the first screenful, scrolling to the end one
// wheel notch (60 points) at a time, painted after each step ("per_row": the
// time per row; the "_frame_ms" figures: wall time per step, and
// "_frame_cpu_ms" the main thread's CPU time per step, which the other
// programs of a shared machine do not lengthen), and the memory the table
// holds once every row has been on screen.
#include "platform/dispatch/MainThread.h"
#include "platform/ui/storyboard/ClassRegistry.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TableViewSource.h"
#include "platform/ui/ViewController.h"

#include "support/AnalyticsCapture.h"
#include "support/TestPictures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

constexpr int kRows = 10000;
// Rows take their picture by row number modulo this, so 10,000 rows share 56 images.
constexpr int kPictures = 56;  // about as many birds as the catalogue has
// Equal to the 60-point row height in the layouts, so a step moves the list by one row.
constexpr int kWheelStep = 60;
// The table is 568 high, so successive positions overlap by 28 points: the first view ends inside
// row 9 (540 to 600), and the next one starts exactly at that row's top.
constexpr int kPageStep = 540;  // a little less than the table's height, so every row shows

// The cell class named by the "BirdCell" entry in kStoryboard. The table makes its cells through
// the registry, so the static count in the constructor is how the memory benchmark learns how many
// there were.
class BirdCell : public ui::TableViewCell {
public:
    std::unique_ptr<ui::ImageView> picture;
    std::unique_ptr<ui::Label> name;
    std::unique_ptr<ui::Label> detail;

    BirdCell() { ++made; }
    // Counts constructions over the whole process and never goes down; a measurement must set it
    // to 0 first.
    static inline int made = 0;

    // The strings are the widget names in kCellLayout; rename them in both places together.
    static std::vector<ui::OutletBinding> OutletTable() {
        return {ui::Outlet("picture", &BirdCell::picture), ui::Outlet("name", &BirdCell::name),
                ui::Outlet("detail", &BirdCell::detail)};
    }
};

class ListScreen : public ui::ViewController {
public:
    std::unique_ptr<ui::TableView> table;
    static std::vector<ui::OutletBinding> OutletTable() { return {ui::Outlet("table", &ListScreen::table)}; }
};

// Feeds the table generated rows. The pictures are made once in the constructor, so a benchmark
// that builds the source before its loop keeps that work out of the figures.
class BirdRows : public ui::TableViewSource {
public:
    BirdRows() {
        // Red is i * 4, at most 55 * 4 = 220, so it fits in a byte and every picture has its own
        // colour.
        for (int i = 0; i < kPictures; ++i)
            pictures_.push_back(support::SolidPicture(60, 60, {static_cast<std::uint8_t>(i * 4), 120, 80, 255}));
    }
    int RowsInSection(ui::TableView&, int) override { return kRows; }
    // A dequeued cell may still hold an earlier row's content, so all three parts are set on every
    // call. Row 400 gets picture 400 % 56 = 8 and the text "Spotted on day 36 by the river", since
    // 400 % 365 + 1 = 36.
    ui::TableViewCell* GetCell(ui::TableView& table, const ui::IndexPath& path) override {
        auto* cell = table.DequeueReusableCellAs<BirdCell>("BirdCell");
        cell->picture->SetImage(pictures_[path.Row % kPictures]);
        cell->name->SetText("Bird number " + std::to_string(path.Row));
        cell->detail->SetText("Spotted on day " + std::to_string(path.Row % 365 + 1) + " by the river");
        return cell;
    }

private:
    std::vector<platform::graphics::ImagePtr> pictures_;
};

constexpr const char* kCellLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="cell">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>60</height></rect></property>
  <widget class="ImageWidget" name="picture">
   <property name="geometry"><rect><x>5</x><y>5</y><width>50</width><height>50</height></rect></property>
  </widget>
  <widget class="QLabel" name="name">
   <property name="geometry"><rect><x>65</x><y>8</y><width>240</width><height>22</height></rect></property>
  </widget>
  <widget class="QLabel" name="detail">
   <property name="geometry"><rect><x>65</x><y>32</y><width>240</width><height>20</height></rect></property>
  </widget>
 </widget>
</ui>
)";

constexpr const char* kScreenLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>568</height></rect></property>
  <widget class="TableWidget" name="table">
   <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>568</height></rect></property>
   <property name="rowHeight"><number>60</number></property>
  </widget>
 </widget>
</ui>
)";

// The layout names must be the file names that Folder() writes, and the class names those that
// Storyboard() registers.
constexpr const char* kStoryboard = R"({
  "initialScene": "List",
  "scenes": [ { "identifier": "List", "class": "ListScreen", "layout": "List.ui" } ],
  "cells": [ { "identifier": "BirdCell", "class": "BirdCell", "layout": "BirdCell.ui" } ]
})";

// The folder and its three files are made on the first call; later calls return the same path.
// Each stream is a temporary that closes at the end of its statement, so the files are complete
// before anything loads them.
const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path path = testing_support::MakeTempFolder("sivarond-table-bench");
        std::ofstream(path / "BirdCell.ui") << kCellLayout;
        std::ofstream(path / "List.ui") << kScreenLayout;
        std::ofstream(path / "Main.storyboard.json") << kStoryboard;
        return path;
    }();
    return folder;
}

// Registers both classes under the names used in kStoryboard before loading it, so that the scene
// and cell entries can be resolved to C++ types.
std::shared_ptr<ui::Storyboard> Storyboard() {
    auto& registry = ui::ClassRegistry::Instance();
    registry.Register<ListScreen>("ListScreen");
    registry.RegisterCell<BirdCell>("BirdCell");
    return ui::Storyboard::Load(Folder() / "Main.storyboard.json");
}

// Finds the line that starts with the key and a colon, then reads the number after it: "VmRSS:
// 5120 kB" gives 5120, as stol skips the leading blanks and stops before the unit. Gives -1 if no
// line has the key.
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// CPU time used so far by the calling thread; only the difference between two readings on the same
// thread means anything.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Lets the event loop lay out and paint what changed, as it does between a
// user's steps (also handing back what the window system was told).
void Paint() { QApplication::processEvents(); }

// The list screen shown in its window, with an empty table.
struct Shown {
    std::shared_ptr<ListScreen> screen;
    explicit Shown(const ui::Storyboard& storyboard)
        : screen(std::dynamic_pointer_cast<ListScreen>(storyboard.InstantiateViewController("List"))) {
        // Shown and painted while the table has no source, so the cost of the window itself falls
        // before SetSource.
        screen->View()->show();
        Paint();
    }
    ~Shown() { screen->View()->hide(); }
    // The cast is unchecked: it relies on the table's widget being a QAbstractScrollArea.
    QAbstractScrollArea& Area() const { return *static_cast<QAbstractScrollArea*>(screen->table->Widget()); }
};

void BM_FirstScreenful(benchmark::State& state) {
    const auto storyboard = Storyboard();
    const auto source = std::make_shared<BirdRows>();
    int rowsShown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shown shown(*storyboard);
        state.ResumeTiming();
        shown.screen->table->SetSource(source);
        Paint();
        state.PauseTiming();
        // Counts from row 0 up to the first row without a cell. The last iteration's count is the
        // one reported.
        rowsShown = 0;
        while (shown.screen->table->CellForRow({0, rowsShown})) ++rowsShown;
        state.ResumeTiming();
    }
    state.counters["rows_shown"] = rowsShown;
    // The flags turn the count into time per row: 10 rows in each of 5 iterations taking 20 ms in
    // all gives 20 / 50 = 0.4 ms.
    state.counters["per_row"] =
        benchmark::Counter(rowsShown, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScrollToTheEnd(benchmark::State& state) {
    const auto storyboard = Storyboard();
    const auto source = std::make_shared<BirdRows>();
    std::vector<double> frames;  // ms per step, every run
    std::vector<double> cpuFrames;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shown shown(*storyboard);
        shown.screen->table->SetSource(source);
        Paint();
        QScrollBar& bar = *shown.Area().verticalScrollBar();
        // Reset for every pass, so "steps" is the length of one pass, while the frame lists gather
        // the steps of all iterations.
        steps = 0;
        state.ResumeTiming();
        while (bar.value() < bar.maximum()) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            // QScrollBar clamps the value to its maximum, so the last, shorter step lands exactly
            // on the end and the loop stops.
            bar.setValue(bar.value() + kWheelStep);
            Paint();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpuFrames.push_back(ThreadCpuMs() - cpuStart);
            ++steps;
        }
        state.PauseTiming();
        // Guards against a scroll range that ends early, which would make the figures look better
        // than they are.
        if (!shown.screen->table->CellForRow({0, kRows - 1})) state.SkipWithError("the last row never showed");
        state.ResumeTiming();
    }
    // The two lists are sorted separately, so the slowest wall time and the slowest CPU time may
    // belong to different steps. Percentiles are picked by index: of 9,991 frames, 9,991 * 99 /
    // 100 = 9,891 is the p99.
    std::sort(frames.begin(), frames.end());
    std::sort(cpuFrames.begin(), cpuFrames.end());
    state.counters["steps"] = steps;
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
    state.counters["p99_frame_ms"] = frames[frames.size() * 99 / 100];
    state.counters["slowest_frame_ms"] = frames.back();
    state.counters["p99_frame_cpu_ms"] = cpuFrames[cpuFrames.size() * 99 / 100];
    state.counters["slowest_frame_cpu_ms"] = cpuFrames.back();
    state.counters["per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Resident memory the table holds with its first screenful, and how much
// more once every row has been on screen; the cells it made for all rows.
// Freed memory goes back to the system before each reading.
void BM_MemoryWithAllRowsScrolledThrough(benchmark::State& state) {
    const auto storyboard = Storyboard();
    const auto source = std::make_shared<BirdRows>();
    {
        // The block destroys this screen before the first reading, so one-time allocations are
        // already in the baseline and not charged to the table.
        Shown warmUp(*storyboard);  // fonts, styles and the loader's first-use caches
        warmUp.screen->table->SetSource(source);
        Paint();
    }
    // malloc_trim returns free heap pages to the system; without it, memory already freed would
    // still count as resident.
    auto residentKb = [] {
        malloc_trim(0);
        return StatusKb("VmRSS");
    };
    long firstKb = 0;
    long growthKb = 0;
    int cells = 0;
    for (auto _ : state) {
        const long before = residentKb();
        // Must come before the screen is made, so that cells from the warm-up are left out and
        // those of the first screenful are counted.
        BirdCell::made = 0;
        Shown shown(*storyboard);
        shown.screen->table->SetSource(source);
        Paint();
        const long first = residentKb();
        QScrollBar& bar = *shown.Area().verticalScrollBar();
        while (bar.value() < bar.maximum()) {
            bar.setValue(bar.value() + kPageStep);
            Paint();
        }
        firstKb = first - before;
        // Read while the screen is still alive, so it covers what the table keeps after scrolling,
        // beyond its first screenful.
        growthKb = residentKb() - first;
        cells = BirdCell::made;
    }
    state.counters["rss_first_screen_MB"] = static_cast<double>(firstKb) / 1024.0;
    state.counters["rss_growth_all_rows_MB"] = static_cast<double>(growthKb) / 1024.0;
    // With cells being reused, this stays near the number of rows on screen instead of growing
    // towards 10,000.
    state.counters["cells_made"] = cells;
}

BENCHMARK(BM_FirstScreenful)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToTheEnd)->Unit(benchmark::kMillisecond);
// A single iteration, as the figures of interest are the counters, which each pass overwrites.
BENCHMARK(BM_MemoryWithAllRowsScrolledThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which chooses its platform plugin when constructed. The final 0
    // keeps a value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is a mistyped option. No
    // benchmark has run yet, so there is no folder to remove on this path.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Folder() returns the path the benchmarks used; the error_code overload keeps a failed
    // removal from throwing at exit.
    fs::remove_all(Folder(), ec);
    return 0;
}
