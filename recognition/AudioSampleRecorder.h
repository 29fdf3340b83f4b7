#pragma once

#include "platform/audio/InputQueue.h"
#include "platform/audio/StreamFormat.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace recognition {

// Records up to 5 seconds of the microphone at 44.1 kHz into memory: an input
// queue of three buffers of 0.25 s each, copied one after the other into a
// preallocated array of samples. The queue stops by itself once the array is
// full. Writes no file and leaves the audio session as it is.
//
// Start and stop on one thread; the input handler runs on the queue's own.
// Read Samples once the recording has stopped (IsRunning false).
class AudioSampleRecorder {
public:
    static constexpr double kSampleRate = 44100.0;
    static constexpr int kBufferCount = 3;
    static constexpr std::size_t kBufferBytes = 22050;
    static constexpr std::size_t kSamplesPerBuffer = 11025;
    static constexpr int kSeconds = 5;
    static constexpr std::size_t kBytesPerFrame = 2;
    static constexpr std::size_t kSampleCount = kBytesPerFrame * 44100 * kSeconds / 2;  // 220,500

    AudioSampleRecorder();
    ~AudioSampleRecorder();
    AudioSampleRecorder(const AudioSampleRecorder&) = delete;
    AudioSampleRecorder& operator=(const AudioSampleRecorder&) = delete;

    // A new array of zeros and a new running queue. A queue of an earlier start
    // is stopped and dropped first, so that it cannot write into the new array.
    // Throws platform::audio::AudioQueueError when the queue cannot be made or started.
    void Start();
    // Stops at once when the queue runs; otherwise nothing happens.
    void Stop();
    bool IsRunning() const;

    const std::vector<int16_t>& Samples() const { return samples_; }
    const platform::audio::StreamFormat& Format() const { return format_; }
    int32_t SampleIndex() const { return sampleIndex_.load(); }

    void OnInputCompleted(platform::audio::InputQueue& queue, platform::audio::InputQueue::Buffer& buffer);

private:
    std::unique_ptr<platform::audio::InputQueue> queue_;
    std::vector<int16_t> samples_;
    platform::audio::StreamFormat format_;
    std::atomic<int32_t> sampleIndex_{0};
};

}  // namespace recognition
