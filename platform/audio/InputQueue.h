#pragma once

#include "platform/audio/StreamFormat.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <vector>

namespace platform::audio {

// A failure of an input queue (making it, its buffers, enqueueing, starting).
class AudioQueueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records the microphone into fixed-size buffers that the owner lends it. The
// queue fills the buffers it holds in the order they were enqueued; each full
// buffer leaves the queue and goes to the input handler, on the queue's own
// thread, until the handler enqueues it again. Sound that arrives while the
// queue holds no buffer is lost.
//
// Start, Stop and IsRunning may be called from any thread, Stop also from the
// input handler. Once Stop returns on another thread, no handler runs any more.
class InputQueue {
public:
    struct Buffer {
        std::vector<std::byte> data;  // capacity: the size it was allocated with
        std::size_t byteCount = 0;    // bytes of sound the queue put in
        // When the queue finished filling it (steady clock).
        std::chrono::steady_clock::time_point filledAt{};
    };
    using InputHandler = std::function<void(InputQueue& queue, Buffer& buffer)>;

    virtual ~InputQueue() = default;

    const StreamFormat& Format() const { return format_; }

    // A buffer of `bytes` (a whole number of frames), owned by the queue and
    // valid as long as it is; not yet enqueued.
    virtual Buffer& AllocateBuffer(std::size_t bytes) = 0;
    // Hands a buffer of this queue back to be filled from its start.
    virtual void EnqueueBuffer(Buffer& buffer) = 0;
    // Set before Start.
    virtual void SetInputHandler(InputHandler handler) = 0;
    virtual void Start() = 0;
    // At once: sound not yet handed over is dropped and the buffers go back to
    // the queue unfilled. Nothing happens when the queue does not run.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

protected:
    explicit InputQueue(const StreamFormat& format) : format_(format) {}

private:
    StreamFormat format_;
};

}  // namespace platform::audio
