// The spotting store at a size a keen user reaches: loading 10,000 spottings
// with three matches each, side by side with reading the same rows with bare
// sqlite3_step (the ratio is the store's overhead over SQLite's own speed),
// once into memory the heap has used before and once into fresh memory as at
// launch; and saving one new spotting into that database.
#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/spottings/SpottingDatabase.h"
#include "platform/Files.h"

#include "support/QuietConsole.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <vector>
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

// Without SQLite's lock around every call, as the app's connection is opened:
// the lock is a choice of ours, not part of SQLite's speed.
sqlite3* OpenFilledReadOnly() {
    sqlite3* db = nullptr;
    sqlite3_open_v2((FilledDocuments() / SpottingDatabase::kFileName).c_str(), &db,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

// How the bare read takes each value: by SQLite's column calls (one for the
// type, one for the value, and one more for a text's length), or through one
// sqlite3_value per column, as the store reads them.
enum class Values { ByColumnCalls, ByValue };

template <class Value>
std::uint64_t Fold(const Value& value) {
    switch (value.Type()) {
        case SQLITE_INTEGER: return static_cast<std::uint64_t>(value.Integer());
        case SQLITE_FLOAT: return static_cast<std::uint64_t>(value.Real());
        case SQLITE_TEXT: {
            const auto* text = value.Text();
            return static_cast<std::uint64_t>(value.Bytes()) + (text ? text[0] : 0);
        }
        default: return 0;
    }
}

struct ColumnCalls {
    sqlite3_stmt* s;
    int c;
    int Type() const { return sqlite3_column_type(s, c); }
    sqlite3_int64 Integer() const { return sqlite3_column_int64(s, c); }
    double Real() const { return sqlite3_column_double(s, c); }
    const unsigned char* Text() const { return sqlite3_column_text(s, c); }
    int Bytes() const { return sqlite3_column_bytes(s, c); }
};

struct OneValue {
    sqlite3_value* v;
    int Type() const { return sqlite3_value_type(v); }
    sqlite3_int64 Integer() const { return sqlite3_value_int64(v); }
    double Real() const { return sqlite3_value_double(v); }
    const unsigned char* Text() const { return sqlite3_value_text(v); }
    int Bytes() const { return sqlite3_value_bytes(v); }
};

// Every row of every table of the database, each column read as what it holds,
// with nothing made of it: SQLite's own speed over the rows LoadAll reads.
template <Values how = Values::ByColumnCalls>
std::uint64_t BareStep(sqlite3* db) {
    std::vector<std::string> tables;
    std::uint64_t folded = 0;
    const auto each = [&](const std::string& text, auto&& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
        sqlite3_finalize(statement);
    };
    each("SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt* s) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    });
    for (const std::string& table : tables) {
        each("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* s) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                if constexpr (how == Values::ByValue)
                    folded += Fold(OneValue{sqlite3_column_value(s, c)});
                else
                    folded += Fold(ColumnCalls{s, c});
            }
        });
    }
    return folded;
}

void BM_BareStep(benchmark::State& state) {
    sqlite3* db = OpenFilledReadOnly();
    for (auto _ : state) benchmark::DoNotOptimize(BareStep(db));
    sqlite3_close(db);
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond);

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

// LoadAll and a bare read, interleaved run by run, in CPU time of the loading
// thread; "ratio" is the median load over the median bare read.
template <Values how>
void LoadAllAgainst(benchmark::State& state) {
    platform::Files::OverrideDocumentsFolder(FilledDocuments());
    QuietConsole quiet;
    SpottingDatabase::ResetForTest();
    auto& database = SpottingDatabase::Instance();
    sqlite3* db = OpenFilledReadOnly();
    std::vector<double> loads, bares;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        auto list = database.LoadAll();
        const double loaded = ThreadSeconds();
        benchmark::DoNotOptimize(BareStep<how>(db));
        const double read = ThreadSeconds();
        benchmark::DoNotOptimize(list);
        loads.push_back(loaded - start);
        bares.push_back(read - loaded);
        state.SetIterationTime(loads.back());
    }
    sqlite3_close(db);
    state.counters["bare_ms"] = Median(bares) * 1e3;
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["ratio"] = Median(loads) / Median(bares);
    SpottingDatabase::ResetForTest();
}

// The goal is a ratio of 1.3 at most.
void BM_LoadAllAgainstBareStep(benchmark::State& state) { LoadAllAgainst<Values::ByColumnCalls>(state); }
BENCHMARK(BM_LoadAllAgainstBareStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// Against a bare read that takes its values as the store does: what the
// store's own code adds to SQLite's reading.
void BM_LoadAllAgainstValueRead(benchmark::State& state) { LoadAllAgainst<Values::ByValue>(state); }
BENCHMARK(BM_LoadAllAgainstValueRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// Pages this thread has had to be given since it started.
long FreshPages() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The app's own case: the first load after launch goes into memory the
// process has never used, and the list is freed in the end. Each load is
// timed with its freeing ("free_ms" of it), the heap handed back to the system
// before it, so that no load reuses the pages of the one before; the bare read
// as above.
template <Values how>
void FreshLoadAgainst(benchmark::State& state) {
    platform::Files::OverrideDocumentsFolder(FilledDocuments());
    QuietConsole quiet;
    SpottingDatabase::ResetForTest();
    auto& database = SpottingDatabase::Instance();
    sqlite3* db = OpenFilledReadOnly();
    std::vector<double> loads, frees, bares, pages;
    for (auto _ : state) {
        malloc_trim(0);
        const long fresh = FreshPages();
        const double start = ThreadSeconds();
        auto list = database.LoadAll();
        const double loaded = ThreadSeconds();
        list.reset();
        const double freed = ThreadSeconds();
        pages.push_back(double(FreshPages() - fresh));
        malloc_trim(0);
        const double before = ThreadSeconds();
        benchmark::DoNotOptimize(BareStep<how>(db));
        const double read = ThreadSeconds();
        loads.push_back(freed - start);
        frees.push_back(freed - loaded);
        bares.push_back(read - before);
        state.SetIterationTime(loads.back());
    }
    sqlite3_close(db);
    state.counters["bare_ms"] = Median(bares) * 1e3;
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["free_ms"] = Median(frees) * 1e3;
    state.counters["fresh_pages"] = Median(pages);
    state.counters["ratio"] = Median(loads) / Median(bares);
    SpottingDatabase::ResetForTest();
}

void BM_FreshLoadAgainstBareStep(benchmark::State& state) { FreshLoadAgainst<Values::ByColumnCalls>(state); }
BENCHMARK(BM_FreshLoadAgainstBareStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
void BM_FreshLoadAgainstValueRead(benchmark::State& state) { FreshLoadAgainst<Values::ByValue>(state); }
BENCHMARK(BM_FreshLoadAgainstValueRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// The yardstick of the fresh load: what it costs this thread to be given as
// many fresh pages (4 KiB each, written once) with nothing else done.
void BM_FreshPages(benchmark::State& state) {
    const std::size_t size = std::size_t(state.range(0)) * 4096;
    std::vector<double> times;
    for (auto _ : state) {
        auto* pages = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        const double start = ThreadSeconds();
        for (std::size_t at = 0; at < size; at += 4096) pages[at] = 1;
        times.push_back(ThreadSeconds() - start);
        benchmark::DoNotOptimize(pages[size / 2]);
        munmap(pages, size);
        state.SetIterationTime(times.back());
    }
    state.counters["us_per_page"] = Median(times) * 1e6 / double(state.range(0));
}
BENCHMARK(BM_FreshPages)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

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
