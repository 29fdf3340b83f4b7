/*
 * A test drives audio input by hand: buffers are allocated and queued, Start lets delivery go
 * ahead, and Deliver fills queued buffers on a temporary thread and passes them to the input
 * handler. One mutex guards the queue's state. The device class at the end hands out such queues
 * and passes recorder and player requests on to the devices it wraps.
 */
#include "support/FakeInputQueue.h"

#include <algorithm>
#include <thread>

namespace testing_support {

using platform::audio::AudioQueueError;

FakeInputQueue::Buffer& FakeInputQueue::AllocateBuffer(std::size_t bytes) {
    auto buffer = std::make_unique<Buffer>();
    buffer->data.resize(bytes);
    std::lock_guard lock(mutex_);
    // Each buffer has its own heap block, so the returned reference and the pointers in queued_
    // stay valid when buffers_ grows.
    return *buffers_.emplace_back(std::move(buffer));
}

void FakeInputQueue::EnqueueBuffer(Buffer& buffer) {
    std::lock_guard lock(mutex_);
    if (std::find(queued_.begin(), queued_.end(), &buffer) != queued_.end())
        throw AudioQueueError("the buffer is already in the queue");
    buffer.byteCount = 0;
    queued_.push_back(&buffer);
    ++enqueued_;
}

void FakeInputQueue::SetInputHandler(InputHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FakeInputQueue::Start() {
    std::lock_guard lock(mutex_);
    if (!running_) ++started_;
    running_ = true;
}

void FakeInputQueue::Stop() {
    std::lock_guard lock(mutex_);
    if (running_) ++stopped_;
    running_ = false;
}

bool FakeInputQueue::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int FakeInputQueue::Deliver(int count) {
    int handed = 0;
    std::thread queueThread([&] {
        for (; handed < count; ++handed) {
            Buffer* buffer = nullptr;
            InputHandler handler;
            {
                std::lock_guard lock(mutex_);
                if (!running_ || queued_.empty()) return;
                buffer = queued_.front();
                // The buffer leaves the queue before the handler sees it, so the handler can
                // enqueue the same one again without the duplicate error.
                queued_.erase(queued_.begin());
                auto* samples = reinterpret_cast<int16_t*>(buffer->data.data());
                // The ramp runs on across buffers and calls: with 320-byte buffers the first holds
                // the values 1 to 160 and the second 161 to 320. After 30000 it starts again at 1.
                for (std::size_t i = 0; i < buffer->data.size() / 2; ++i) samples[i] = RampSample(filledSamples_++);
                buffer->byteCount = buffer->data.size();
                handler = handler_;
            }
            // Called without the lock, because a handler that enqueues or stops would otherwise
            // block on the mutex this thread holds.
            if (handler) handler(*this, *buffer);
        }
    });
    queueThread.join();
    return handed;
}

std::vector<std::size_t> FakeInputQueue::AllocatedSizes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::size_t> sizes;
    for (const auto& buffer : buffers_) sizes.push_back(buffer->data.size());
    return sizes;
}

int FakeInputQueue::Enqueued() const {
    std::lock_guard lock(mutex_);
    return enqueued_;
}

int FakeInputQueue::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

int FakeInputQueue::Stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

std::shared_ptr<platform::audio::AudioRecorder> FakeInputDevices::CreateRecorder(
    const std::string& path, const platform::audio::AudioRecorderSettings& settings, std::string& error) {
    return real_->CreateRecorder(path, settings, error);
}

std::shared_ptr<platform::audio::AudioPlayer> FakeInputDevices::CreatePlayer(const std::string& path,
                                                                            std::string& error) {
    return real_->CreatePlayer(path, error);
}

std::unique_ptr<platform::audio::InputQueue> FakeInputDevices::CreateInputQueue(
    const platform::audio::StreamFormat& format) {
    auto queue = std::make_unique<FakeInputQueue>(format);
    last_ = queue.get();
    ++made_;
    return queue;
}

}  // namespace testing_support
