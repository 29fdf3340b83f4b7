#pragma once

#include "platform/audio/AudioDevices.h"
#include "platform/audio/InputQueue.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace testing_support {

// An input queue that fills its buffers only when the test says so, each
// with the next samples of a known ramp, and hands them to the input handler
// on a thread of its own, as fast as it can.
class FakeInputQueue : public platform::audio::InputQueue {
public:
    explicit FakeInputQueue(const platform::audio::StreamFormat& format) : InputQueue(format) {}

    Buffer& AllocateBuffer(std::size_t bytes) override;
    void EnqueueBuffer(Buffer& buffer) override;
    void SetInputHandler(InputHandler handler) override;
    void Start() override;
    void Stop() override;
    bool IsRunning() const override;

    // The n-th sample (from 0) the queue ever fills in: never 0.
    static int16_t RampSample(std::uint64_t n) { return static_cast<int16_t>(1 + n % 30000); }

    // Fills up to `count` buffers in enqueue order and hands each to the
    // handler on the queue's thread; ends early once the queue stops or holds
    // no buffer. Returns when done, with the number handed over.
    int Deliver(int count);

    std::vector<std::size_t> AllocatedSizes() const;
    int Enqueued() const;  // calls of EnqueueBuffer
    int Started() const;
    int Stopped() const;  // stops of a running queue

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<Buffer*> queued_;
    InputHandler handler_;
    bool running_ = false;
    std::uint64_t filledSamples_ = 0;
    int enqueued_ = 0;
    int started_ = 0;
    int stopped_ = 0;
};

// The tone microphone's recorders and players, and fake input queues; keeps
// the last queue it made (its owner decides how long it lives).
class FakeInputDevices : public platform::audio::AudioDevices {
public:
    std::shared_ptr<platform::audio::AudioRecorder> CreateRecorder(const std::string& path,
                                                                   const platform::audio::AudioRecorderSettings& settings,
                                                                   std::string& error) override;
    std::shared_ptr<platform::audio::AudioPlayer> CreatePlayer(const std::string& path, std::string& error) override;
    std::unique_ptr<platform::audio::InputQueue> CreateInputQueue(const platform::audio::StreamFormat& format) override;

    FakeInputQueue* LastQueue() const { return last_; }
    int QueuesMade() const { return made_; }

private:
    std::shared_ptr<platform::audio::AudioDevices> real_ = platform::audio::AudioDevices::Load(
        platform::audio::Microphone::Tone(), platform::audio::AudioDevices::Output::Silent);
    FakeInputQueue* last_ = nullptr;
    int made_ = 0;
};

}  // namespace testing_support
