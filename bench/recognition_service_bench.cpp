// The local recognition service with a 12-second upload (16 kHz mono AAC in
// MPEG-4, about 40 KB, as a recorder slot makes it): decoding it, matching it
// against every catalogue song, and the whole signed request, alone and from 8
// clients at once (items per second: the requests per second it sustains).
// The requests go to the service program itself, in a child process, as
// scripts/run starts it.
#include "AudioDecoder.h"
#include "ReferenceLibrary.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/support/Base64.h"
#include "core/support/CompositeFormat.h"
#include "core/support/HashHelper.h"
#include "platform/Files.h"
#include "recognition/RecognitionState.h"
#include "tests/support/QuietConsole.h"
#include "tests/support/SongClip.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using recognition::RecognitionState;
using recognition_service::AudioDecoder;
using recognition_service::ReferenceLibrary;

constexpr double kUploadSeconds = 12.0;
constexpr const char* kBird = "european_robin";
constexpr const char* kSession = "2024-05-01 10:00:00";
constexpr const char* kInstallation = "bench-installation";

const std::string& Upload() {
    static const std::string upload = [] {
        testing_support::QuietConsole quiet;  // the catalogue traces every record it reads
        const auto bird = core::BirdDatabase::Instance().GetBird(kBird);
        return SongClip::Aac(platform::Files::Resource(*bird->Sounds()->front().FileName), kUploadSeconds, 1.0);
    }();
    return upload;
}

const ReferenceLibrary& Library() {
    static const ReferenceLibrary library = [] {
        testing_support::QuietConsole quiet;
        return ReferenceLibrary::LoadCatalogue();
    }();
    return library;
}

// The service program on a free port, until the benchmarks end.
class ServiceProgram {
public:
    static int Port() {
        static ServiceProgram program;
        return program.port_;
    }
    ~ServiceProgram() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    ServiceProgram() {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        data_ = fs::temp_directory_path() / ("recognition-service-bench-" + std::to_string(::getpid()) + ".sqlite");
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string program = (bin / "recognition-service").string();
        const std::string data = data_.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                        const_cast<char*>("--data"), const_cast<char*>(data.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + program);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string line;
        char c;
        for (pollfd ready{out[0], POLLIN, 0}; poll(&ready, 1, 120000) > 0 && read(out[0], &c, 1) == 1 && c != '\n';)
            line += c;
        close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos)
            throw std::runtime_error("the service did not start: " + line);
        port_ = std::stoi(line.substr(colon + 1));
    }

    pid_t pid_ = -1;
    int port_ = 0;
    fs::path data_;
};

std::string Target() {
    using core::CompositeFormat;
    std::string target = std::string("/") + RecognitionState::kRecognitionFormat;
    const std::string arguments[] = {
        "48.2", "11.6", RecognitionState::kClientText, kSession, "1", "0", kInstallation, "1.0.0",
        RecognitionState::kChannelText,
        core::HashHelper::ShortHash(std::string(kSession) + kInstallation + RecognitionState::kChannelText)};
    for (std::size_t i = 0; i < std::size(arguments); ++i) {
        const std::string place = "{" + std::to_string(i) + "}";
        target.replace(target.find(place), place.size(), CompositeFormat::EscapeQueryValue(arguments[i]));
    }
    return target;
}

void BM_DecodeUpload(benchmark::State& state) {
    const std::string& upload = Upload();
    for (auto _ : state) benchmark::DoNotOptimize(AudioDecoder::Decode(upload, 60.0));
    state.counters["upload_KB"] = double(upload.size()) / 1024.0;
}
BENCHMARK(BM_DecodeUpload)->Unit(benchmark::kMillisecond);

void BM_MatchUploadWithCatalogue(benchmark::State& state) {
    const auto samples = AudioDecoder::Decode(Upload(), 60.0);
    const auto& library = Library();
    bool recognised = false;
    for (auto _ : state) {
        const auto identification = library.Identify(samples);
        recognised = identification.success && identification.candidates[0].key == kBird;
    }
    state.counters["songs"] = double(library.Size());
    if (!recognised) state.SkipWithError("the upload was not recognised as its bird");
}
BENCHMARK(BM_MatchUploadWithCatalogue)->Unit(benchmark::kMillisecond);

// The whole request as the app sends it, answered by the service program.
void BM_RecognitionRequest(benchmark::State& state) {
    static const std::string body = "\"" + core::Base64::Encode(Upload()) + "\"";
    static const std::string target = Target();
    httplib::Client client("127.0.0.1", ServiceProgram::Port());
    client.set_read_timeout(30, 0);
    for (auto _ : state) {
        const auto answer = client.Post(target.c_str(), body, "application/json");
        if (!answer || answer->status != 200 || answer->body.find("\"Success\":true") == std::string::npos) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecognitionRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognitionRequest)->Threads(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
