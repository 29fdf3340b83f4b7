// What the input queue costs: the queue of the 5-second sample recorder (three
// buffers of 0.25 s at 44.1 kHz) on the test tone for 5 seconds of real time,
// as the share of one core the process uses meanwhile, and how long a full
// buffer waits before its handler runs. Beside it, the same capture pipeline
// into a bare sink that drops what it gets: the difference is the queue's own cost.
#include "platform/audio/gstreamer/GStreamer.h"
#include "platform/audio/AudioDevices.h"
#include "recognition/AudioSampleRecorder.h"

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using platform::audio::AudioDevices;
using platform::audio::InputQueue;
using platform::audio::Microphone;
using recognition::AudioSampleRecorder;

namespace {

constexpr auto kLength = std::chrono::seconds(5);

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The share of one core used while `run` lasts.
template <class Run>
double CpuShare(Run run) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    run();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    return cpu / wall.count();
}

void InputQueue44k(benchmark::State& state) {
    const auto devices = AudioDevices::Load(Microphone::Tone(), AudioDevices::Output::Silent);
    AudioSampleRecorder shape;  // the format only
    double share = 0;
    std::mutex mutex;
    std::vector<double> latencies;  // microseconds
    for (auto _ : state) {
        auto queue = devices->CreateInputQueue(shape.Format());
        for (int i = 0; i < AudioSampleRecorder::kBufferCount; ++i)
            queue->EnqueueBuffer(queue->AllocateBuffer(AudioSampleRecorder::kBufferBytes));
        queue->SetInputHandler([&](InputQueue& from, InputQueue::Buffer& buffer) {
            const std::chrono::duration<double, std::micro> waited = std::chrono::steady_clock::now() - buffer.filledAt;
            {
                std::lock_guard lock(mutex);
                latencies.push_back(waited.count());
            }
            from.EnqueueBuffer(buffer);
        });
        share += CpuShare([&] {
            queue->Start();
            std::this_thread::sleep_for(kLength);
            queue->Stop();
        });
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["cpu_percent_of_one_core"] = 100.0 * share / static_cast<double>(state.iterations());
    state.counters["buffers"] = static_cast<double>(latencies.size());
    if (!latencies.empty()) {
        state.counters["latency_median_us"] = latencies[latencies.size() / 2];
        state.counters["latency_max_us"] = latencies.back();
    }
}

void BareCapturePipeline44k(benchmark::State& state) {
    platform::audio::GStreamer::Initialize();
    double share = 0;
    for (auto _ : state) {
        GstElement* pipeline = gst_parse_launch(
            "audiotestsrc is-live=true wave=sine freq=2500 volume=0.3 ! audioconvert ! audioresample ! "
            "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=1 ! appsink name=sink sync=false",
            nullptr);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* from, gpointer) {
            if (GstSample* sample = gst_app_sink_pull_sample(from)) gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, nullptr, nullptr);
        share += CpuShare([&] {
            gst_element_set_state(pipeline, GST_STATE_PLAYING);
            std::this_thread::sleep_for(kLength);
            gst_element_set_state(pipeline, GST_STATE_NULL);
        });
        gst_object_unref(sink);
        gst_object_unref(pipeline);
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * share / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(InputQueue44k)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BareCapturePipeline44k)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
