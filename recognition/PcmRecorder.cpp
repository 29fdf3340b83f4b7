/*
 * Collects one long take in memory: StartRecording builds a queue through CreateQueue, and the
 * queue's handler appends each completed buffer to the array and hands it back until one no longer
 * fits. The array and index belong to one take, while the buffer count runs on over all takes.
 */
#include "recognition/PcmRecorder.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioSession.h"

#include <algorithm>
#include <cstring>
#include <string>

using platform::audio::InputQueue;
using platform::audio::StreamFormat;

namespace recognition {

PcmRecorder::PcmRecorder(std::any context) : context_(std::move(context)) {
    // Done once here, before any queue is made; StartRecording does not set the category again.
    platform::Platform::Instance().Get<platform::audio::AudioSession>()->SetCategory(
        platform::audio::AudioSession::Category::PlayAndRecord);
    format_.sampleRate = kSampleRate;
    format_.formatId = StreamFormat::kLinearPcm;
    format_.formatFlags = StreamFormat::kIsSignedInteger | StreamFormat::kIsPacked;
    format_.framesPerPacket = 1;
    format_.bytesPerFrame = kBytesPerFrame;
    format_.bytesPerPacket = format_.bytesPerFrame * format_.framesPerPacket;
    format_.channelsPerFrame = 1;
    format_.bitsPerChannel = 16;
    format_.reserved = 0;
}

// The queue goes first: its handler writes into the members below it.
PcmRecorder::~PcmRecorder() { queue_.reset(); }

void PcmRecorder::StartRecording() {
    queue_.reset();
    samples_.assign(kSampleCount, 0);
    sampleIndex_ = 0;
    queue_ = CreateQueue(format_);
    queue_->Start();
}

// Binds the queue to this recorder through the captured pointer, so the queue must not outlive it.
// StartRecording keeps it in queue_, which the destructor clears first.
std::unique_ptr<InputQueue> PcmRecorder::CreateQueue(const StreamFormat& format) {
    auto queue = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreateInputQueue(format);
    for (int i = 0; i < kBufferCount; ++i) queue->EnqueueBuffer(queue->AllocateBuffer(kBufferBytes));
    queue->SetInputHandler([this](InputQueue& from, InputQueue::Buffer& buffer) { OnInputCompleted(from, buffer); });
    return queue;
}

void PcmRecorder::StopRecording() {
    if (queue_ && queue_->IsRunning()) queue_->Stop();
}

bool PcmRecorder::IsRunning() const { return queue_ && queue_->IsRunning(); }

void PcmRecorder::OnInputCompleted(InputQueue& queue, InputQueue::Buffer& buffer) {
    // The whole buffer is read, whatever byte count the queue reports.
    const std::size_t index = static_cast<std::size_t>(sampleIndex_.load());
    // The last buffer is cut to the room left: 11 full buffers give 1,802,240 samples, so the 12th
    // copies 117,760 of its 163,840 and ends the recording.
    const std::size_t copied = std::min(kSamplesPerBuffer, samples_.size() - index);
    std::memcpy(samples_.data() + index, buffer.data.data(), copied * sizeof(int16_t));
    // Stored after the copy, so a reader of SampleIndex does not run ahead of the data.
    sampleIndex_ = static_cast<int32_t>(index + copied);
    if (copied < kSamplesPerBuffer) {
        // The array is full: this buffer stays out of the queue.
        queue.Stop();
        return;
    }
    queue.EnqueueBuffer(buffer);
    // Reached only by buffers that fitted whole, so a recording that fills the array adds 11, not
    // 12. The count is not reset by StartRecording.
    const int32_t count = ++bufferCount_;
    platform::LogLine(kBufferCompletedText + std::to_string(count));
}

}  // namespace recognition
