#pragma once

#include "platform/audio/gstreamer/GstMicrophone.h"
#include "platform/audio/InputQueue.h"
#include "platform/audio/Microphone.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::audio {

// An input queue on one GStreamer pipeline:
//   microphone ! audioconvert ! audioresample ! caps ! appsink
// The sink's streaming thread copies the sound into the enqueued buffers; a
// thread of the queue's own hands each full buffer to the input handler, so a
// slow handler never holds up the stream, and the handler may stop the queue.
// Must not be destroyed from its own input handler.
class GstInputQueue final : public InputQueue {
public:
    // Throws AudioQueueError when the format is not 8 to 192 kHz packed 16-bit
    // signed little-endian integer linear PCM of one or two channels, one frame
    // per packet, or the microphone cannot be used.
    static std::unique_ptr<GstInputQueue> Create(const StreamFormat& format, const Microphone& microphone);
    ~GstInputQueue() override;
    GstInputQueue(const GstInputQueue&) = delete;
    GstInputQueue& operator=(const GstInputQueue&) = delete;

    Buffer& AllocateBuffer(std::size_t bytes) override;
    void EnqueueBuffer(Buffer& buffer) override;
    void SetInputHandler(InputHandler handler) override;
    void Start() override;
    void Stop() override;
    bool IsRunning() const override;

private:
    GstInputQueue(const StreamFormat& format, std::unique_ptr<GstMicrophone> microphone, GstElement* pipeline);

    static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer self);
    void Fill(const std::byte* data, std::size_t size);
    void DeliverFilledBuffers();  // the queue's own thread
    // Buffers filled but not handed over go back to the front of the queue.
    void ReturnFilledLocked();

    // Declared before the pipeline, whose source reads it, so that it goes last.
    std::unique_ptr<GstMicrophone> microphone_;
    GstElement* pipeline_;
    GstBus* bus_;

    mutable std::mutex mutex_;
    std::condition_variable filled_;
    bool running_ = false;
    InputHandler handler_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::deque<Buffer*> enqueued_;  // the front one is being filled
    std::size_t fillOffset_ = 0;    // bytes already in the front one
    std::deque<Buffer*> filledBuffers_;
    std::thread thread_;
};

}  // namespace platform::audio
