/*
 * Fills a fixed array of samples from an input queue whose buffers circulate: each completed
 * buffer is copied at the sample index and enqueued again. The index is the only write position,
 * shared between the starting thread and the queue's handler, so Start resets it only while no
 * queue exists.
 */
#include "recognition/AudioSampleRecorder.h"

#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"

#include <algorithm>
#include <cstring>

using platform::audio::InputQueue;
using platform::audio::StreamFormat;

namespace recognition {

AudioSampleRecorder::AudioSampleRecorder() {
    format_.sampleRate = kSampleRate;
    format_.formatId = StreamFormat::kLinearPcm;
    format_.formatFlags = StreamFormat::kIsSignedInteger | StreamFormat::kIsPacked;
    format_.framesPerPacket = 1;
    format_.bytesPerFrame = kBytesPerFrame;
    // One frame of 2 bytes makes a packet of 2 bytes.
    format_.bytesPerPacket = format_.bytesPerFrame * format_.framesPerPacket;
    format_.channelsPerFrame = 1;
    format_.bitsPerChannel = 16;
    format_.reserved = 0;
}

// The queue goes first: its handler writes into the members below it.
AudioSampleRecorder::~AudioSampleRecorder() { queue_.reset(); }

void AudioSampleRecorder::Start() {
    queue_.reset();
    samples_.assign(kSampleCount, 0);
    sampleIndex_ = 0;
    queue_ = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreateInputQueue(format_);
    // Buffers and handler are in place before the queue starts, so the first completed buffer
    // already reaches OnInputCompleted.
    for (int i = 0; i < kBufferCount; ++i) queue_->EnqueueBuffer(queue_->AllocateBuffer(kBufferBytes));
    queue_->SetInputHandler([this](InputQueue& from, InputQueue::Buffer& buffer) { OnInputCompleted(from, buffer); });
    queue_->Start();
}

void AudioSampleRecorder::Stop() {
    if (queue_ && queue_->IsRunning()) queue_->Stop();
}

bool AudioSampleRecorder::IsRunning() const { return queue_ && queue_->IsRunning(); }

void AudioSampleRecorder::OnInputCompleted(InputQueue& queue, InputQueue::Buffer& buffer) {
    // The whole buffer is read, whatever byte count the queue reports.
    const std::size_t index = static_cast<std::size_t>(sampleIndex_.load());
    // The index never passes the array's size, so the subtraction cannot wrap. The array holds
    // exactly 20 buffers: the 20th still copies 11,025 samples and is enqueued again, and the 21st
    // copies 0 and stops the queue.
    const std::size_t copied = std::min(kSamplesPerBuffer, samples_.size() - index);
    std::memcpy(samples_.data() + index, buffer.data.data(), copied * sizeof(int16_t));
    // Advanced after the copy, so SampleIndex never counts samples not yet written.
    sampleIndex_ = static_cast<int32_t>(index + copied);
    if (copied < kSamplesPerBuffer) {
        // The array is full: this buffer stays out of the queue.
        queue.Stop();
        return;
    }
    queue.EnqueueBuffer(buffer);
}

}  // namespace recognition
