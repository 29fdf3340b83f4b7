// The recognition request for one 12-second recording (about 40 KB of AAC):
// reading the file as Base64, the JSON body, the signed URL, the POST to the
// test service on 127.0.0.1 and reading the answer into the state. Beside it,
// the Base64 and JSON work alone, without the network.
#include "core/results/RecognitionResult.h"
#include "core/support/FileHelper.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "recognition/RecognitionState.h"
#include "tests/support/TestRecognitionService.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::dispatch::Task;

constexpr std::size_t kRecordingBytes = 40 * 1024;

const std::string& Answer() {
    static const std::string answer = [] {
        nlohmann::json json = {{"Success", true}, {"AnswerText", "ok"}, {"Matches", nlohmann::json::array()}};
        for (const char* key : {"robin", "wren", "blackbird"})
            json["Matches"].push_back({{"BirdKey", key}, {"Match", 0.42}, {"AnswerInt", 1}, {"AnswerDouble", 0.5}});
        return json.dump();
    }();
    return answer;
}

// A recording-sized file of random bytes (compressed audio doesn't compress further either).
class RecordingFile {
public:
    RecordingFile() : path_(fs::temp_directory_path() / ("sivarond-bench-" + std::to_string(::getpid()) + ".m4a")) {
        std::mt19937 random(7);
        std::string bytes(kRecordingBytes, '\0');
        for (auto& b : bytes) b = static_cast<char>(random());
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~RecordingFile() { fs::remove(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Waits for a task without the polling interval of the test helpers.
template <class T>
T Await(Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    auto relay = [](Task<T> inner, std::shared_ptr<std::promise<T>> done) -> Task<> {
        try {
            done->set_value(co_await inner);
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    };
    relay(std::move(task), promise).Detach();
    return future.get();
}

void BM_RecognitionRequest(benchmark::State& state) {
    testing_support::TestRecognitionService service;
    service.SetAnswer("POST", "/identify", {200, Answer()});
    platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
        {"Version", "1.0.0"}, {"ServiceBaseAddress", service.BaseAddress()}, {"RequestSigningKey", "bench"}}));
    RecordingFile file;
    auto& recognition = recognition::RecognitionState::Instance();
    for (auto _ : state) {
        auto audio = core::FileHelper::ReadFileAsBase64(file.Path());
        const bool recognised = Await(recognition.RequestRecognition(std::move(*audio), 52.52, 13.405, 1,
                                                                     "installation-id", "20240501-120000-000"));
        if (!recognised) state.SkipWithError("the request was not recognised");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
    platform::Platform::Instance().Reset();
}
BENCHMARK(BM_RecognitionRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Base64AndJson(benchmark::State& state) {
    RecordingFile file;
    for (auto _ : state) {
        const auto audio = core::FileHelper::ReadFileAsBase64(file.Path());
        const std::string body = nlohmann::json(*audio).dump();
        benchmark::DoNotOptimize(body.data());
        const auto result = recognition::RecognitionResult::FromJsonText(Answer());
        benchmark::DoNotOptimize(result.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
}
BENCHMARK(BM_Base64AndJson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
