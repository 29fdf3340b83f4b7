/*
 * Records microphone PCM into buffers and passes the full ones to an input handler. GStreamer's
 * streaming thread brings samples to Fill, which copies them into the front of enqueued_; a full
 * buffer moves to filledBuffers_, and the queue's own thread hands it to the handler, which may
 * enqueue it again. buffers_ owns the buffers, while the other two lists merely point to them.
 * mutex_ guards the lists, fill offset, handler and running flag, and is released while the
 * handler runs.
 */
#include "platform/audio/gstreamer/GstInputQueue.h"

#include "platform/audio/gstreamer/GStreamer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::audio {

namespace {

constexpr std::chrono::seconds kStateTimeout{5};

// Stereo passes with flags 12 (4 + 8) and 4 bytes per frame and per packet. Flags 14 fail because
// they include big-endian; bits outside the four named flags are not examined.
void CheckFormat(const StreamFormat& format) {
    const std::uint32_t needed = StreamFormat::kIsSignedInteger | StreamFormat::kIsPacked;
    const std::uint32_t refused = StreamFormat::kIsFloat | StreamFormat::kIsBigEndian;
    const bool ok = format.formatId == StreamFormat::kLinearPcm && (format.formatFlags & needed) == needed &&
                    (format.formatFlags & refused) == 0 && format.bitsPerChannel == 16 &&
                    format.channelsPerFrame >= 1 && format.channelsPerFrame <= 2 && format.framesPerPacket == 1 &&
                    format.bytesPerFrame == 2 * format.channelsPerFrame &&
                    format.bytesPerPacket == format.bytesPerFrame && format.sampleRate >= 8000 &&
                    format.sampleRate <= 192000;
    if (!ok) throw AudioQueueError("input queues record 8 to 192 kHz packed 16-bit signed little-endian linear PCM");
}

}  // namespace

// Reports its failures by throwing AudioQueueError and does not return null. The format is checked
// first, so the conversions to int below stay in range.
std::unique_ptr<GstInputQueue> GstInputQueue::Create(const StreamFormat& format, const Microphone& microphone) {
    CheckFormat(format);
    std::string error;
    if (!GStreamer::Initialize(&error)) throw AudioQueueError(error);
    const int rate = static_cast<int>(format.sampleRate);
    const int channels = static_cast<int>(format.channelsPerFrame);
    auto source = GstMicrophone::Open(microphone, rate, channels, error);
    if (!source) throw AudioQueueError(error);

    // Element names are ours; the shape is set as a property.
    GError* gerror = nullptr;
    // With sync=false the sink passes samples on as they arrive instead of holding them until
    // their clock time.
    GstElement* pipeline = gst_parse_launch((source->Description() +
                                             " ! audioconvert ! audioresample ! capsfilter name=shape"
                                             " ! appsink name=sink sync=false")
                                                .c_str(),
                                            &gerror);
    if (gerror) {
        error = gerror->message;
        g_error_free(gerror);
        if (pipeline) gst_object_unref(pipeline);
        throw AudioQueueError(error);
    }
    GstElement* shape = gst_bin_get_by_name(GST_BIN(pipeline), "shape");
    // Makes the converters deliver the very layout CheckFormat demanded, whatever the source
    // produces.
    GstCaps* caps = GStreamer::AudioCaps(rate, channels, "S16LE");
    g_object_set(shape, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(shape);
    source->Attach(pipeline);
    return std::unique_ptr<GstInputQueue>(new GstInputQueue(format, std::move(source), pipeline));
}

GstInputQueue::GstInputQueue(const StreamFormat& format, std::unique_ptr<GstMicrophone> microphone,
                             GstElement* pipeline)
    : InputQueue(format), microphone_(std::move(microphone)), pipeline_(pipeline),
      bus_(gst_element_get_bus(pipeline)) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnNewSample;
    // The sink keeps a raw pointer to this queue, so the stream must be stopped before the queue
    // goes away.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);
}

GstInputQueue::~GstInputQueue() {
    Stop();
    // Stop leaves the thread unjoined when the handler itself called it, so it is joined here. The
    // queue must therefore not be destroyed from its own handler.
    if (thread_.joinable()) thread_.join();
    // Needed even after Stop, which returns early when the queue is not running.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
}

InputQueue::Buffer& GstInputQueue::AllocateBuffer(std::size_t bytes) {
    // A stereo frame takes 4 bytes, so 4096 is accepted while 6 and 0 are refused.
    if (bytes == 0 || bytes % Format().bytesPerFrame != 0)
        throw AudioQueueError("a queue buffer holds a whole number of frames, not " + std::to_string(bytes) +
                              " bytes");
    auto buffer = std::make_unique<Buffer>();
    buffer->data.resize(bytes);
    std::lock_guard lock(mutex_);
    // Each buffer is its own heap object, so the reference stays valid as the list grows. No
    // method here removes a buffer before the queue is destroyed.
    return *buffers_.emplace_back(std::move(buffer));
}

void GstInputQueue::EnqueueBuffer(Buffer& buffer) {
    std::lock_guard lock(mutex_);
    // Ownership is judged by address, not by content.
    const bool ours = std::any_of(buffers_.begin(), buffers_.end(), [&](const auto& own) { return own.get() == &buffer; });
    if (!ours) throw AudioQueueError("the buffer belongs to another queue");
    const auto held = [&](const std::deque<Buffer*>& list) {
        return std::find(list.begin(), list.end(), &buffer) != list.end();
    };
    // A partly filled buffer is still in enqueued_ and is refused. One now with the handler is in
    // neither list, so the handler may enqueue it again.
    if (held(enqueued_) || held(filledBuffers_)) throw AudioQueueError("the buffer is already in the queue");
    buffer.byteCount = 0;
    enqueued_.push_back(&buffer);
}

void GstInputQueue::SetInputHandler(InputHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void GstInputQueue::Start() {
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
    }
    // The thread remains from a Stop made inside the handler. It must be joined before thread_ is
    // assigned again, since assigning over a joinable std::thread ends the program.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            throw AudioQueueError("a queue cannot start again from its own input handler");
        thread_.join();
    }
    // Errors left from an earlier run would otherwise be taken for a failure of this start.
    while (GStreamer::PopError(bus_)) {
    }
    {
        std::lock_guard lock(mutex_);
        // Set before the thread and pipeline start; otherwise the thread would return at once and
        // Fill would discard the first samples.
        running_ = true;
        fillOffset_ = 0;
    }
    thread_ = std::thread(&GstInputQueue::DeliverFilledBuffers, this);

    GstStateChangeReturn result = gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(pipeline_, nullptr, nullptr,
                                       static_cast<GstClockTime>(kStateTimeout.count()) * GST_SECOND);
    {
        // The input handler may stop the queue while the pipeline still starts;
        // the state change it broke off is no failure.
        std::lock_guard lock(mutex_);
        if (!running_) return;
    }
    auto failure = GStreamer::PopError(bus_);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC || failure) {
        // Puts the queue back in its stopped state before throwing, with its buffers still
        // enqueued for another attempt.
        Stop();
        throw AudioQueueError(failure.value_or("the input queue could not start"));
    }
}

void GstInputQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        // From here Fill discards what arrives and the delivery thread makes no further handler
        // call, though one already begun runs to its end.
        running_ = false;
        ReturnFilledLocked();
        fillOffset_ = 0;
    }
    filled_.notify_all();
    // Never called on the streaming thread (the handler runs on the queue's
    // own), so this waits for the stream to let go of the sink callback.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    // A thread cannot join itself. When the handler calls Stop, the thread ends after the handler
    // returns and is joined by the next Start or the destructor.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool GstInputQueue::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

GstFlowReturn GstInputQueue::OnNewSample(GstAppSink* sink, gpointer self) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // No sample comes once the sink has ended or is shutting down.
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        static_cast<GstInputQueue*>(self)->Fill(reinterpret_cast<const std::byte*>(map.data), map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void GstInputQueue::Fill(const std::byte* data, std::size_t size) {
    bool anyFilled = false;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        // A buffer may need several samples, and a sample may span buffers. With 1000 of 1024
        // bytes filled, a 100-byte sample puts 24 in the front buffer and 76 at the start of the
        // next.
        while (size > 0 && !enqueued_.empty()) {
            Buffer& target = *enqueued_.front();
            // At least 1 here, since full buffers leave the list at once and AllocateBuffer
            // refuses empty ones, so the loop always advances.
            const std::size_t count = std::min(size, target.data.size() - fillOffset_);
            std::memcpy(target.data.data() + fillOffset_, data, count);
            fillOffset_ += count;
            data += count;
            size -= count;
            if (fillOffset_ == target.data.size()) {
                target.byteCount = fillOffset_;
                target.filledAt = std::chrono::steady_clock::now();
                filledBuffers_.push_back(&target);
                enqueued_.pop_front();
                fillOffset_ = 0;
                anyFilled = true;
            }
        }
        // What no buffer could take is lost, as with a real queue.
    }
    // One wake-up is enough for several buffers, as the single delivery thread goes on until the
    // filled list is empty.
    if (anyFilled) filled_.notify_one();
}

void GstInputQueue::DeliverFilledBuffers() {
    std::unique_lock lock(mutex_);
    while (true) {
        filled_.wait(lock, [&] { return !running_ || !filledBuffers_.empty(); });
        // Tested before the list, so buffers filled but not yet delivered are not handed out after
        // a stop.
        if (!running_) return;
        Buffer& buffer = *filledBuffers_.front();
        filledBuffers_.pop_front();
        // Copied under the lock, so SetInputHandler can replace the handler during a call; the new
        // one gets the next buffer.
        InputHandler handler = handler_;
        // The handler may call EnqueueBuffer or Stop, which lock mutex_ themselves.
        lock.unlock();
        if (handler) handler(*this, buffer);
        lock.lock();
    }
}

// Walks backwards so that pushing to the front keeps the order: filled A, B and enqueued C, D
// become A, B, C, D. Needs mutex_ held.
void GstInputQueue::ReturnFilledLocked() {
    // The one being filled goes back behind the filled ones, all unfilled.
    for (auto it = filledBuffers_.rbegin(); it != filledBuffers_.rend(); ++it) {
        (*it)->byteCount = 0;
        enqueued_.push_front(*it);
    }
    filledBuffers_.clear();
}

}  // namespace platform::audio
