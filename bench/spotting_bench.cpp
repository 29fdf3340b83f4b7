// The spotting store at a size a keen user reaches: loading 10,000 spottings
// with three matches each, side by side with reading the same rows with bare
// sqlite3_step (the ratio is the store's overhead over SQLite's own speed), and
// saving one new spotting into that database.
#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/storage/SQLiteLibrary.h"
#include "platform/Files.h"

#include "support/QuietConsole.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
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

// SQLite's functions taken straight from the loaded library: the app's calls go
// through forwarders, and the bare read is to pay nothing of ours.
struct BareSQLite {
    template <class Signature>
    static Signature* Get(const char* name) {
        auto* function = reinterpret_cast<Signature*>(core::SQLiteLibrary::Function(name));
        if (!function) throw std::runtime_error(std::string("no ") + name);
        return function;
    }
#define SIVAROND_BARE(name) decltype(&sqlite3_##name) name = Get<decltype(sqlite3_##name)>("sqlite3_" #name)
    SIVAROND_BARE(open_v2);
    SIVAROND_BARE(close);
    SIVAROND_BARE(errmsg);
    SIVAROND_BARE(prepare_v2);
    SIVAROND_BARE(step);
    SIVAROND_BARE(finalize);
    SIVAROND_BARE(column_count);
    SIVAROND_BARE(column_type);
    SIVAROND_BARE(column_int64);
    SIVAROND_BARE(column_double);
    SIVAROND_BARE(column_text);
    SIVAROND_BARE(column_bytes);
#undef SIVAROND_BARE
};

const BareSQLite& Bare() {
    static const BareSQLite bare;
    return bare;
}

// Without SQLite's lock around every call, as the app's connection is opened:
// the lock is a choice of ours, not part of SQLite's speed.
sqlite3* OpenFilledReadOnly() {
    sqlite3* db = nullptr;
    Bare().open_v2((FilledDocuments() / SpottingDatabase::kFileName).c_str(), &db,
                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

// Every row of every table of the database, each column read as what it holds,
// with nothing made of it: SQLite's own speed over the rows LoadAll reads.
std::uint64_t BareStep(sqlite3* db) {
    const BareSQLite& sql = Bare();
    std::vector<std::string> tables;
    std::uint64_t folded = 0;
    const auto each = [&](const std::string& text, auto&& row) {
        sqlite3_stmt* statement = nullptr;
        if (sql.prepare_v2(db, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql.errmsg(db));
        while (sql.step(statement) == SQLITE_ROW) row(statement);
        sql.finalize(statement);
    };
    each("SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt* s) {
        tables.emplace_back(reinterpret_cast<const char*>(sql.column_text(s, 0)));
    });
    for (const std::string& table : tables) {
        each("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* s) {
            for (int c = 0, n = sql.column_count(s); c < n; ++c) {
                switch (sql.column_type(s, c)) {
                    case SQLITE_INTEGER: folded += static_cast<std::uint64_t>(sql.column_int64(s, c)); break;
                    case SQLITE_FLOAT: folded += static_cast<std::uint64_t>(sql.column_double(s, c)); break;
                    case SQLITE_TEXT: {
                        const auto* text = sql.column_text(s, c);
                        folded += static_cast<std::uint64_t>(sql.column_bytes(s, c)) + (text ? text[0] : 0);
                        break;
                    }
                    default: break;
                }
            }
        });
    }
    return folded;
}

void BM_BareStep(benchmark::State& state) {
    sqlite3* db = OpenFilledReadOnly();
    for (auto _ : state) benchmark::DoNotOptimize(BareStep(db));
    Bare().close(db);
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

// The two above, interleaved run by run, in CPU time of the loading thread;
// "ratio" is the median load over the median bare read (the goal is 1.3 at
// most).
void BM_LoadAllAgainstBareStep(benchmark::State& state) {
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
        benchmark::DoNotOptimize(BareStep(db));
        const double read = ThreadSeconds();
        benchmark::DoNotOptimize(list);
        loads.push_back(loaded - start);
        bares.push_back(read - loaded);
        state.SetIterationTime(loads.back());
    }
    Bare().close(db);
    state.counters["bare_ms"] = Median(bares) * 1e3;
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["ratio"] = Median(loads) / Median(bares);
    SpottingDatabase::ResetForTest();
}
BENCHMARK(BM_LoadAllAgainstBareStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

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
