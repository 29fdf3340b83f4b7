// The local recognition service with a 12-second upload (16 kHz mono AAC in
// MPEG-4, about 40 KB, as a recorder slot makes it): decoding it, matching it
// against every catalogue song, and the whole signed request, alone and from
// 8, 32 and 128 clients at once, each on its kept-alive connection (items per
// second: the requests per second it sustains). The status address over one
// kept-alive connection, alone and while recognitions queue (median and 99th
// percentile in ms), with a store as a long-running service holds it (50,000
// recognitions, 5,000 spottings); and the program's resident memory at idle,
// after load and around bursts of 1 to 128 clients.
// The requests go to the service program itself, in a child process, as
// scripts/run starts it.
//
// BM_Accuracy is the accuracy table: per kind of clip (catalogue songs mixed,
// noised, band-limited, played at another speed, tempo or pitch, in a room or
// through a small speaker, sounds with no bird, and songs matched against the
// half of the catalogue that does not hold them), each clip encoded as a
// recorder slot encodes it and recognised as an upload is; once for the
// table's clips and once for a second set made the same way from other offsets.
#include "AudioDecoder.h"
#include "RecognitionServer.h"
#include "ReferenceLibrary.h"
#include "ServiceStore.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/storage/SQLiteConnection.h"
#include "core/support/Base64.h"
#include "core/support/CompositeFormat.h"
#include "core/support/HashHelper.h"
#include "platform/Files.h"
#include "recognition/RecognitionState.h"
#include "tests/support/QuietConsole.h"
#include "tests/support/SongClip.h"
#include "tests/tools/AccuracyClips.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using recognition::RecognitionState;
using recognition_service::AudioDecoder;
using recognition_service::ReferenceLibrary;

constexpr double kUploadSeconds = 12.0;
constexpr const char* kBird = "european_robin";
constexpr const char* kBirdBehind = "carrion_crow";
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

constexpr int kStoredRecognitions = 50000;
constexpr int kStoredSpottings = 5000;

// A data file as a service that has run for long leaves it: kStoredRecognitions
// answered recognitions (each answer as the service writes it) and
// kStoredSpottings spottings.
void FillStore(const fs::path& file) {
    recognition_service::ServiceStore{file};
    core::RecognitionResult result;
    result.SetSuccess(true);
    result.SetAnswerText("%d");
    core::RecognitionResult::MatchList matches;
    for (std::size_t i = 0; i < recognition_service::RecognitionServer::kMaxCandidates; ++i)
        matches.push_back(std::make_shared<core::RecognitionMatch>(i == 0 ? kBird : kBirdBehind, 90.0F - 9.0F * float(i)));
    result.SetMatches(std::move(matches));
    core::SQLiteConnection db(file);
    db.Execute("BEGIN");
    db.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO Recognitions (Received, Latitude, Longitude, Client, Session, Upload, Mode, Installation, "
        "Version, Channel, AudioBytes, Success, BestKey, BestMatch, Answer) "
        "SELECT '2026-05-01T10:00:00Z', 48.2 + i * 1e-5, 11.6, ?, ?, i % 50, 0, ?, '1.0.0', ?, 40000, 1, ?, 90.0, "
        "printf(?, i) FROM n",
        {int64_t{kStoredRecognitions}, std::string(RecognitionState::kClientText), std::string(kSession),
         std::string(kInstallation), std::string(RecognitionState::kChannelText), std::string(kBird),
         nlohmann::json(result).dump()});
    db.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO Spottings (Saved, UserKey, Email, Installation, Result, Description, BirdKey, Time) "
        "SELECT '2026-05-01T10:01:00Z', 'user key', 'someone@example.org', ?, i * 10, 'by the pond, the ' || i || "
        "'th', ?, '2026-05-01 10:01:00' FROM n",
        {int64_t{kStoredSpottings}, std::string(kInstallation), std::string(kBird)});
    db.Execute("COMMIT");
}

// The service program on a free port, until the benchmarks end.
class ServiceProgram {
public:
    static ServiceProgram& Instance() {
        static ServiceProgram program(false);
        return program;
    }
    // Another, started with a filled store.
    static ServiceProgram& LongRunning() {
        static ServiceProgram program(true);
        return program;
    }
    static int Port() { return Instance().port_; }
    int port() const { return port_; }
    // VmRSS or VmHWM of the program, in MiB.
    double Memory(const std::string& field) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
        return 0;
    }
    // VmHWM counts from here on.
    void ResetPeak() const { std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5"; }
    ~ServiceProgram() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        std::error_code ignored;
        for (const char* end : {"", "-wal", "-shm"}) fs::remove(data_.string() + end, ignored);
    }

private:
    explicit ServiceProgram(bool filled) {
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        data_ = fs::temp_directory_path() / ("recognition-service-bench-" + std::to_string(::getpid()) +
                                             (filled ? "-filled" : "") + ".sqlite");
        if (filled) FillStore(data_);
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

const std::string& MixedUpload() {
    static const std::string upload = [] {
        testing_support::QuietConsole quiet;
        const auto song = [](const char* key) {
            return SongClip::Samples(platform::Files::Resource(*core::BirdDatabase::Instance().GetBird(key)->Sounds()->front().FileName),
                                     kUploadSeconds);
        };
        return SongClip::Aac(accuracy_clips::Mix(song(kBird), song(kBirdBehind), 6.0));
    }();
    return upload;
}

// Range 0: the bird alone; 1: with another 6 dB quieter behind it, which
// leaves more songs matched well enough to weigh against each other.
void BM_MatchUploadWithCatalogue(benchmark::State& state) {
    const auto samples = AudioDecoder::Decode(state.range(0) == 0 ? Upload() : MixedUpload(), 60.0);
    const auto& library = Library();
    bool first = false;
    for (auto _ : state) first = library.Identify(samples).candidates[0].key == kBird;
    state.counters["songs"] = double(library.Size());
    if (!first) state.SkipWithError("the upload's bird did not come first");
}
BENCHMARK(BM_MatchUploadWithCatalogue)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

httplib::Client KeptAliveClient(int port = ServiceProgram::Port()) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);  // the app's client sends each request in one go too
    client.set_read_timeout(60, 0);
    return client;
}

const std::string& UploadBody() {
    static const std::string body = "\"" + core::Base64::Encode(Upload()) + "\"";
    return body;
}

bool Recognised(const httplib::Result& answer) {
    return answer && answer->status == 200 && answer->body.find("\"Success\":true") != std::string::npos;
}

void Percentiles(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// First of the program's figures: what it holds before any request.
void BM_ServiceMemory(benchmark::State& state) {
    auto& program = ServiceProgram::Instance();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["idle_MiB"] = program.Memory("VmRSS");
        auto client = KeptAliveClient();
        for (int i = 0; i < 200; ++i)
            if (!Recognised(client.Post(Target().c_str(), UploadBody(), "application/json"))) {
                state.SkipWithError("a recognition failed");
                return;
            }
        state.counters["after_200_MiB"] = program.Memory("VmRSS");
        state.counters["peak_MiB"] = program.Memory("VmHWM");
    }
}
BENCHMARK(BM_ServiceMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A burst of N clients, each sending 8 recognitions on its kept-alive connection: the program's
// memory before, at the burst's peak, and 3 s after it ended.
void BM_MemoryOfABurst(benchmark::State& state) {
    auto& program = ServiceProgram::Instance();
    for (auto _ : state) {
        state.counters["idle_MiB"] = program.Memory("VmRSS");
        program.ResetPeak();
        std::atomic<int> failed{0};
        {
            std::vector<std::jthread> clients;
            for (int i = 0; i < state.range(0); ++i)
                clients.emplace_back([&] {
                    auto client = KeptAliveClient();
                    for (int request = 0; request < 8; ++request)
                        failed += !Recognised(client.Post(Target().c_str(), UploadBody(), "application/json"));
                });
        }
        state.counters["peak_MiB"] = program.Memory("VmHWM");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.counters["after_MiB"] = program.Memory("VmRSS");
        if (failed > 0) state.SkipWithError("a recognition failed");
    }
}
BENCHMARK(BM_MemoryOfABurst)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The counts a status answer gives, or none when it is not one.
std::optional<std::pair<int64_t, int64_t>> StoredCounts(const httplib::Result& answer) {
    if (!answer || answer->status != 200) return std::nullopt;
    const auto json = nlohmann::json::parse(answer->body, nullptr, false);
    if (!json.is_object() || !json.contains("Recognitions") || !json.contains("Spottings")) return std::nullopt;
    return std::pair{json["Recognitions"].get<int64_t>(), json["Spottings"].get<int64_t>()};
}

// One kept-alive connection, one request after the other, as the app's client
// sends them, to the service with the filled store.
void BM_StatusOneConnection(benchmark::State& state) {
    auto client = KeptAliveClient(ServiceProgram::LongRunning().port());
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = client.Get("/status");
        ms.push_back(Since(start));
        if (StoredCounts(answer) != std::pair<int64_t, int64_t>{kStoredRecognitions, kStoredSpottings}) {
            state.SkipWithError("the status request failed or miscounted");
            break;
        }
    }
    Percentiles(state, std::move(ms));
}
BENCHMARK(BM_StatusOneConnection)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole request as the app sends it, answered by the service program.
void BM_RecognitionRequest(benchmark::State& state) {
    static const std::string target = Target();
    auto client = KeptAliveClient();
    for (auto _ : state) {
        if (!Recognised(client.Post(target.c_str(), UploadBody(), "application/json"))) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecognitionRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognitionRequest)->Threads(8)->MinTime(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognitionRequest)->Threads(32)->MinTime(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognitionRequest)->Threads(128)->MinTime(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The status address over one connection while 32 other clients keep
// recognitions queued, each stored as it is answered, into the filled store.
void BM_StatusWhileRecognitionsQueue(benchmark::State& state) {
    const int port = ServiceProgram::LongRunning().port();
    std::atomic<bool> done{false};
    std::atomic<int> recognitions{0};
    std::vector<std::jthread> clients;
    for (int i = 0; i < 32; ++i)
        clients.emplace_back([&] {
            auto client = KeptAliveClient(port);
            while (!done)
                if (Recognised(client.Post(Target().c_str(), UploadBody(), "application/json"))) ++recognitions;
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto client = KeptAliveClient(port);
    std::vector<double> ms;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const auto answer = client.Get("/status");
        ms.push_back(Since(begin));
        const auto counts = StoredCounts(answer);
        if (!counts || counts->first < kStoredRecognitions || counts->second != kStoredSpottings) {
            state.SkipWithError("the status request failed or miscounted");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    state.counters["recognitions_per_s"] = recognitions * 1000.0 / Since(start);
    done = true;
    clients.clear();
    Percentiles(state, std::move(ms));
}
BENCHMARK(BM_StatusWhileRecognitionsQueue)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The accuracy table.
struct Clip {
    std::vector<int16_t> samples;
    std::string bird;    // the bird to answer, "" for none
    std::string behind;  // a quieter bird that must not be the answer
    int leftOut = -1;    // matched against LibraryWithout(leftOut), which does not hold its song
};

// The catalogue without the songs at its even (0) or odd (1) places.
const ReferenceLibrary& LibraryWithout(int parity) {
    static const auto make = [](int left) {
        std::set<std::string> kept;
        const auto& all = Library().References();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (int(i % 2) != left) kept.insert(all[i].key);
        return ReferenceLibrary::LoadCatalogue(0, [&](const std::string& key) { return kept.contains(key); });
    };
    static const ReferenceLibrary even = make(0), odd = make(1);
    return parity == 0 ? even : odd;
}

// Every catalogue song as 16 kHz samples, looped to 24 s.
const std::vector<std::pair<std::string, std::vector<int16_t>>>& Songs() {
    static const auto songs = [] {
        std::vector<std::pair<std::string, std::vector<int16_t>>> all;
        for (const auto& reference : Library().References()) {
            const auto bird = core::BirdDatabase::Instance().GetBird(reference.key);
            all.emplace_back(reference.key,
                             SongClip::Samples(platform::Files::Resource(*bird->Sounds()->front().FileName), 24.0));
        }
        return all;
    }();
    return songs;
}

// `seconds` of a song from an offset into its loop.
std::vector<int16_t> Window(const std::vector<int16_t>& song, double offsetSeconds, double seconds = kUploadSeconds) {
    const auto start = song.begin() + std::ptrdiff_t(offsetSeconds * SongClip::kSampleRate);
    return {start, start + std::ptrdiff_t(seconds * SongClip::kSampleRate)};
}

// An upload's length of what `change` makes of the song from an offset.
template <typename Change>
std::vector<int16_t> Changed(const std::vector<int16_t>& song, double offsetSeconds, Change change) {
    auto changed = change(Window(song, offsetSeconds, kUploadSeconds * 1.1));
    changed.resize(std::size_t(kUploadSeconds * SongClip::kSampleRate));
    return changed;
}

enum ClipKind {
    kAlone, kSecondBird, kNoise, kBandLimit, kNoBird, kNotInCatalogue,
    kSpeed, kTempo, kPitch, kReverberation, kSmallSpeaker, kLastKind = kSmallSpeaker
};
const char* const kKindNames[] = {"song alone", "second bird 6 dB quieter", "white noise at 0 dB SNR",
                                  "8 kHz band limit", "noise, silence or a tone", "a song not in the catalogue",
                                  "speed +-4 %", "tempo +-4 %", "pitch +-4 %", "reverberation (0.5 s)",
                                  "small speaker (300 Hz to 6 kHz)"};

// Set 0 is the table's; set 1 takes other offsets, other birds behind, other
// noise and other tones, so that the figures are not those of one set of clips.
std::vector<Clip> Clips(int kind, int set) {
    using namespace accuracy_clips;
    const auto& songs = Songs();
    const std::size_t n = songs.size();
    std::vector<Clip> clips;
    for (std::size_t i = 0; i < n && kind != kNoBird; ++i) {
        const auto& [key, song] = songs[i];
        const double offset = set == 0 ? 0.7 * double(i % 10) : 0.3 + 0.45 * double(i % 13);
        switch (kind) {
        case kAlone: clips.push_back({Window(song, offset), key, ""}); break;
        case kSecondBird: {
            const std::array others = set == 0 ? std::array{(i + 1) % n, (i + n / 2) % n} : std::array{(i + 3) % n, (i + n / 3) % n};
            for (const std::size_t other : others)
                clips.push_back({Mix(Window(song, offset), Window(songs[other].second, set == 0 ? 3.1 : 7.3), 6.0), key,
                                 songs[other].first});
            break;
        }
        case kNoise: clips.push_back({WithNoise(Window(song, offset), 0.0, unsigned(i + 1 + 100 * set)), key, ""}); break;
        case kBandLimit: clips.push_back({BandLimited(Window(song, offset)), key, ""}); break;
        case kNotInCatalogue: clips.push_back({Window(song, offset), "", "", int(i % 2)}); break;
        case kSpeed:
        case kTempo:
        case kPitch:
            for (const double factor : {0.96, 1.04}) {
                const auto change = [kind, factor](const std::vector<int16_t>& sound) {
                    return kind == kSpeed ? Speed(sound, factor) : kind == kTempo ? Tempo(sound, factor) : Pitch(sound, factor);
                };
                clips.push_back({Changed(song, offset, change), key, ""});
            }
            break;
        case kReverberation: clips.push_back({Reverberated(Window(song, offset)), key, ""}); break;
        case kSmallSpeaker: clips.push_back({SmallSpeaker(Window(song, offset)), key, ""}); break;
        default: break;
        }
    }
    if (kind == kNoBird) {
        for (unsigned seed = 1; seed <= 4; ++seed) clips.push_back({Noise(kUploadSeconds, seed + 4 * unsigned(set)), "", ""});
        clips.push_back({std::vector<int16_t>(std::size_t(kUploadSeconds * kSampleRate)), "", ""});
        for (const double hz : {440.0, 1000.0, 2500.0, 5000.0}) clips.push_back({Tone(kUploadSeconds, hz * (set == 0 ? 1.0 : 1.3)), "", ""});
    }
    return clips;
}

void BM_Accuracy(benchmark::State& state) {
    const int kind = int(state.range(0));
    for (auto _ : state) {
        const auto clips = Clips(kind, int(state.range(1)));
        std::atomic<std::size_t> next{0};
        std::atomic<int> right{0}, louderFirst{0}, quieterAnswered{0}, answeredRight{0}, wrongAnswered{0};
        const auto work = [&] {
            for (std::size_t i; (i = next++) < clips.size();) {
                const auto& clip = clips[i];
                const auto& library = clip.leftOut < 0 ? Library() : LibraryWithout(clip.leftOut);
                const auto identification = library.Identify(AudioDecoder::Decode(SongClip::Aac(clip.samples), 60.0));
                const auto& best = identification.candidates.at(0);
                const bool answered = identification.success;
                if (best.key == clip.bird) ++louderFirst;
                if (answered && best.key == clip.behind) ++quieterAnswered;
                if (answered && best.key == clip.bird) ++answeredRight;
                if (answered && best.key != clip.bird) ++wrongAnswered;
                if (clip.bird.empty() ? !answered : clip.behind.empty() ? answered && best.key == clip.bird
                                                                         : best.key == clip.bird && !(answered && best.key == clip.behind))
                    ++right;
            }
        };
        {
            std::vector<std::jthread> pool;
            for (unsigned t = 0; t < std::max(1U, std::thread::hardware_concurrency()); ++t) pool.emplace_back(work);
        }
        state.SetLabel(std::string(kKindNames[kind]) + (state.range(1) == 0 ? "" : " (second set)"));
        state.counters["clips"] = double(clips.size());
        state.counters["right_pct"] = 100.0 * right / double(clips.size());
        state.counters["wrong_answered"] = double(wrongAnswered);
        if (kind == kSecondBird) {
            state.counters["louder_first_pct"] = 100.0 * louderFirst / double(clips.size());
            state.counters["quieter_answered"] = double(quieterAnswered);
            state.counters["answered_right_pct"] = 100.0 * answeredRight / double(clips.size());
        }
    }
}
BENCHMARK(BM_Accuracy)
    ->ArgsProduct({benchmark::CreateDenseRange(kAlone, kLastKind, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
