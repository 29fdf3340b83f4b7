// What recording costs: three recorder slots recording the test tone at once for
// 12 seconds of real time (as a recording session keeps them), and the size of
// each 12-second clip.
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "recognition/SoundRecorder.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::audio::AudioDevices;
using platform::audio::Microphone;
using recognition::SoundRecorder;

namespace {

// The counter name bytes_per_12s_clip spells this length out, so change the two together.
constexpr auto kClipLength = std::chrono::seconds(12);
constexpr int kSlots = 3;

// Sums user and system time over all threads of the process, so work done on background threads
// counts too, not just the sleeping caller's.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ThreeSlotsRecording(benchmark::State& state) {
    const fs::path documents = fs::temp_directory_path() / ("sivarond-recorder-bench-" + std::to_string(::getpid()));
    fs::create_directories(documents);
    platform::Files::OverrideDocumentsFolder(documents);
    platform::Platform::Instance().Install<AudioDevices>(AudioDevices::Load(Microphone::Tone(), AudioDevices::Output::Default));

    double cpuShare = 0;
    double clipBytes = 0;
    int clips = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SoundRecorder>> slots;
        for (int slot = 0; slot < kSlots; ++slot) slots.push_back(std::make_unique<SoundRecorder>(slot));
        for (auto& slot : slots) slot->StartRecording(1);

        // Read after every slot has started, so the CPU time spent inside the StartRecording calls
        // stays out of the share.
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kClipLength);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
        // Divides by the measured time because a sleep may overrun: 0.6 s of CPU over 12 s adds
        // 0.05, reported as 5 percent.
        cpuShare += cpu / wall.count();

        for (auto& slot : slots) {
            // Stop comes before the size is read, so the file is measured after recording has
            // ended.
            slot->StopRecording();
            clipBytes += static_cast<double>(fs::file_size(slot->GetRecordingPath()));
            ++clips;
        }
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpuShare / static_cast<double>(state.iterations());
    state.counters["bytes_per_12s_clip"] = clipBytes / clips;
    // A 96,000-byte clip is 768 kbit, which over 12 s gives 64 kbit/s.
    state.counters["kbit_per_s"] = clipBytes / clips * 8 / 1000 / static_cast<double>(kClipLength.count());

    // The recorders were destroyed at the end of the loop body, before the devices and folder go.
    platform::Platform::Instance().Reset();
    platform::Files::OverrideDocumentsFolder({});
    fs::remove_all(documents);
}

}  // namespace

// One iteration already lasts the whole clip.
BENCHMARK(ThreeSlotsRecording)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
