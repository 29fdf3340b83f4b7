#pragma once

#include "platform/audio/InputQueue.h"
#include "platform/audio/StreamFormat.h"

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace recognition {

// Records up to 120 seconds of the microphone at 16 kHz into memory: an input
// queue of five buffers of 10.24 s each, copied one after the other into a
// preallocated array of samples. The queue stops by itself once the array is
// full. Writes no file.
//
// Start and stop on one thread; the input handler runs on the queue's own.
// Read Samples once the recording has stopped (IsRunning false).
class PcmRecorder {
public:
    static constexpr double kSampleRate = 16000.0;
    static constexpr int kBufferCount = 5;
    static constexpr std::size_t kBufferBytes = 327680;
    static constexpr std::size_t kSamplesPerBuffer = 163840;
    static constexpr int kSeconds = 120;
    static constexpr std::size_t kBytesPerFrame = 2;
    static constexpr std::size_t kSampleCount = kBytesPerFrame * 16000 * kSeconds / 2;  // 1,920,000
    // Followed by the number of buffers completed since the recorder was made.
    static constexpr const char* kBufferCompletedText = "PcmRecorder: buffers completed: ";

    // Switches the audio session to play-and-record. `context` is the caller's
    // own (whatever it wants to find again with the recorder), kept as it is.
    explicit PcmRecorder(std::any context = {});
    ~PcmRecorder();
    PcmRecorder(const PcmRecorder&) = delete;
    PcmRecorder& operator=(const PcmRecorder&) = delete;

    // A new array of zeros and a new running queue. A queue of an earlier start
    // is stopped and dropped first, so that it cannot write into the new array.
    // Throws platform::audio::AudioQueueError when the queue cannot be made or started.
    void StartRecording();
    // A queue for `format` with its buffers allocated and enqueued, not started.
    std::unique_ptr<platform::audio::InputQueue> CreateQueue(const platform::audio::StreamFormat& format);
    // Stops at once when the queue runs; otherwise nothing happens.
    void StopRecording();
    bool IsRunning() const;

    const std::vector<int16_t>& Samples() const { return samples_; }
    const platform::audio::StreamFormat& Format() const { return format_; }
    int32_t SampleIndex() const { return sampleIndex_.load(); }
    // Buffers handed back to the queue since the recorder was made (over all starts).
    int32_t BufferCount() const { return bufferCount_.load(); }
    const std::any& Context() const { return context_; }

    void OnInputCompleted(platform::audio::InputQueue& queue, platform::audio::InputQueue::Buffer& buffer);

private:
    std::unique_ptr<platform::audio::InputQueue> queue_;
    std::vector<int16_t> samples_;
    std::any context_;
    platform::audio::StreamFormat format_;
    std::atomic<int32_t> sampleIndex_{0};
    std::atomic<int32_t> bufferCount_{0};
};

}  // namespace recognition
