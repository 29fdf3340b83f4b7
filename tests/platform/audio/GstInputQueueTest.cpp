/*
 * Runs recording queues against a tone or file microphone and checks what reaches their input
 * handlers. A test allocates buffers, enqueues them, sets a handler and starts the queue; a filled
 * buffer goes to the handler and is filled again only after another enqueue. The handler runs on
 * the queue's thread while the test body waits, so Deliveries, which both sides touch, is guarded
 * by a mutex. The last test covers what the queue refuses, reported as AudioQueueError.
 */
#include "platform/audio/AudioDevices.h"
#include "platform/audio/InputQueue.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::audio::AudioQueueError;
using platform::audio::AudioDevices;
using platform::audio::InputQueue;
using platform::audio::Microphone;
using platform::audio::StreamFormat;

namespace {

// Describes packed signed 16-bit samples with the channels side by side in a frame. A mono frame
// takes 2 bytes and a stereo frame 4, so at 16000 Hz 3200 mono bytes last 0.1 s.
StreamFormat Pcm16(double rate, std::uint32_t channels = 1) {
    StreamFormat format;
    format.sampleRate = rate;
    format.formatId = StreamFormat::kLinearPcm;
    format.formatFlags = StreamFormat::kIsSignedInteger | StreamFormat::kIsPacked;
    format.framesPerPacket = 1;
    format.bytesPerFrame = 2 * channels;
    format.bytesPerPacket = format.bytesPerFrame;
    format.channelsPerFrame = channels;
    format.bitsPerChannel = 16;
    return format;
}

// What the input handler saw, filled on the queue's thread.
struct Deliveries {
    // The buffer is kept as an address for identity checks. Its bytes are judged at delivery,
    // because a buffer that goes round is overwritten later.
    struct Item {
        const InputQueue::Buffer* buffer;
        std::size_t byteCount;
        bool hasSound;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Item> items;

    void Add(const InputQueue::Buffer& buffer) {
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer.data.data());
        // Looks through the whole of data, not just byteCount bytes; one sample other than zero is
        // enough. 3200 bytes are read as 1600 samples.
        const bool sound = std::any_of(samples, samples + buffer.data.size() / 2, [](std::int16_t s) { return s != 0; });
        {
            // The lock covers the push alone. The scan above runs before it and the wake-up below
            // after it, so a woken waiter need not wait for this thread to let go.
            std::lock_guard lock(mutex);
            items.push_back({&buffer, buffer.byteCount, sound, std::this_thread::get_id()});
        }
        changed.notify_all();
    }
    // Counts from the start of the test, not from the call: deliveries that came earlier satisfy
    // it at once. Returns false when the time runs out first.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return items.size() >= count; });
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return items.size();
    }
};

class GstInputQueueTest : public testing::Test {
protected:
    const std::shared_ptr<AudioDevices> tone = AudioDevices::Load(Microphone::Tone(), AudioDevices::Output::Silent);
};

// Buffers of 0.1 s at 16 kHz, three of them going round.
TEST_F(GstInputQueueTest, HandsFullBuffersBackInTurnOnTheQueuesOwnThread) {
    // The process id keeps test runs that share the temporary folder from overwriting each other's
    // file.
    const fs::path song = fs::temp_directory_path() / ("sivarond-queue-song-" + std::to_string(::getpid()) + ".ogg");
    // The file holds 0.3 s of sound but the test waits for 0.7 s, so the file case passes only if
    // the microphone still gives sound after the end of the file.
    AudioFiles::WriteOggTone(song, 300ms);
    const struct {
        const char* name;
        Microphone microphone;
    } cases[] = {{"tone", Microphone::Tone()}, {"file", Microphone::FromFile(song.string())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<AudioDevices> devices = AudioDevices::Load(c.microphone, AudioDevices::Output::Silent);
        auto queue = devices->CreateInputQueue(Pcm16(16000));
        EXPECT_EQ(queue->Format(), Pcm16(16000));
        std::vector<InputQueue::Buffer*> buffers;
        for (int i = 0; i < 3; ++i) {
            // The order of allocation is also the order of enqueueing, which lets the check at the
            // end expect delivery i in buffer i % 3; delivery 4, for instance, must be buffer 1.
            buffers.push_back(&queue->AllocateBuffer(3200));
            queue->EnqueueBuffer(*buffers.back());
        }
        Deliveries seen;
        queue->SetInputHandler([&](InputQueue& from, InputQueue::Buffer& buffer) {
            EXPECT_EQ(&from, queue.get());
            seen.Add(buffer);
            // Giving the buffer back here is what lets three buffers serve seven deliveries.
            from.EnqueueBuffer(buffer);
        });
        EXPECT_FALSE(queue->IsRunning());
        const auto started = std::chrono::steady_clock::now();
        queue->Start();
        EXPECT_TRUE(queue->IsRunning());
        ASSERT_TRUE(seen.WaitFor(7));
        // Paced by the microphone: seven buffers are 0.7 s of sound.
        EXPECT_GT(std::chrono::steady_clock::now() - started, 500ms);
        queue->Stop();
        EXPECT_FALSE(queue->IsRunning());
        const std::size_t atStop = seen.Count();
        // Three buffer lengths, long enough for a queue that went on recording to show itself.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(seen.Count(), atStop);  // nothing after Stop returned

        // Reads items without the mutex, which relies on Stop() having ended the deliveries.
        for (std::size_t i = 0; i < seen.items.size(); ++i) {
            const auto& item = seen.items[i];
            EXPECT_EQ(item.buffer, buffers[i % 3]) << i;
            EXPECT_EQ(item.byteCount, 3200U);
            EXPECT_TRUE(item.hasSound);
            EXPECT_EQ(item.thread, seen.items[0].thread);
            EXPECT_NE(item.thread, std::this_thread::get_id());
        }
    }
    fs::remove(song);
}

TEST_F(GstInputQueueTest, BuffersNotEnqueuedAgainAreNotFilledAgain) {
    auto queue = tone->CreateInputQueue(Pcm16(44100));
    // 4410 bytes are 2205 samples, or 0.05 s at 44100 Hz, so both buffers are used up after about
    // 0.1 s.
    for (int i = 0; i < 2; ++i) queue->EnqueueBuffer(queue->AllocateBuffer(4410));
    Deliveries seen;
    queue->SetInputHandler([&](InputQueue&, InputQueue::Buffer& buffer) { seen.Add(buffer); });
    queue->Start();
    ASSERT_TRUE(seen.WaitFor(2));
    std::this_thread::sleep_for(400ms);
    // Running out of buffers does not stop the queue; it stays running with nothing to fill.
    EXPECT_TRUE(queue->IsRunning());
    EXPECT_EQ(seen.Count(), 2U);
    queue->Stop();
}

TEST_F(GstInputQueueTest, TheInputHandlerMayStopItsQueue) {
    Deliveries seen;  // outlives the queue and its handler's thread
    auto queue = tone->CreateInputQueue(Pcm16(16000));
    for (int i = 0; i < 3; ++i) queue->EnqueueBuffer(queue->AllocateBuffer(1600));
    queue->SetInputHandler([&](InputQueue& from, InputQueue::Buffer& buffer) {
        // Stops before recording the delivery, so that once WaitFor() returns the queue is already
        // known to be stopped. The call comes from the queue's own thread, so Stop() must not wait
        // for that thread to end.
        from.Stop();
        seen.Add(buffer);
    });
    queue->Start();
    ASSERT_TRUE(seen.WaitFor(1));
    EXPECT_FALSE(queue->IsRunning());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(seen.Count(), 1U);
    queue->Stop();  // not running: nothing happens

    // It starts again and fills the buffers it still holds.
    queue->Start();
    // The count goes on from the first run, so 2 means one new delivery, after which the handler
    // has stopped the queue again.
    ASSERT_TRUE(seen.WaitFor(2));
    EXPECT_FALSE(queue->IsRunning());
}

TEST_F(GstInputQueueTest, RefusesFormatsBuffersAndEnqueuesItCannotServe) {
    // Starts from a format the queue accepts and changes one field, so a refusal can be traced to
    // that field. A mono 16-bit frame has 2 bytes, for example, and one case claims 4.
    const auto with = [](auto change) {
        StreamFormat format = Pcm16(16000);
        change(format);
        return format;
    };
    const struct {
        const char* name;
        StreamFormat format;
    } formats[] = {
        {"compressed", with([](StreamFormat& f) { f.formatId = 0x61616320; })},
        {"float", with([](StreamFormat& f) { f.formatFlags = StreamFormat::kIsFloat | StreamFormat::kIsPacked; })},
        {"big-endian", with([](StreamFormat& f) { f.formatFlags |= StreamFormat::kIsBigEndian; })},
        {"8-bit", with([](StreamFormat& f) { f.bitsPerChannel = 8; })},
        {"three channels", Pcm16(16000, 3)},
        {"frame size not matching", with([](StreamFormat& f) { f.bytesPerFrame = 4; })},
        {"no sample rate", Pcm16(0)},
    };
    for (const auto& c : formats) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(tone->CreateInputQueue(c.format), AudioQueueError);
    }
    // Loading devices with a path that does not exist succeeds; the error comes when a queue is
    // created.
    const std::shared_ptr<AudioDevices> missingFile = AudioDevices::Load(Microphone::FromFile("/no/such/song.ogg"), AudioDevices::Output::Silent);
    EXPECT_THROW(missingFile->CreateInputQueue(Pcm16(16000)), AudioQueueError);

    auto queue = tone->CreateInputQueue(Pcm16(16000, 2));
    auto other = tone->CreateInputQueue(Pcm16(16000, 2));
    // Sizes must be whole frames and more than none. With 4-byte stereo frames 0 and 6 are
    // refused, and 8 gives two frames.
    EXPECT_THROW(queue->AllocateBuffer(0), AudioQueueError);
    EXPECT_THROW(queue->AllocateBuffer(6), AudioQueueError);  // one and a half stereo frames
    auto& buffer = queue->AllocateBuffer(8);
    // A buffer belongs to the queue that allocated it. The refusal leaves it free, so its own
    // queue takes it on the next line.
    EXPECT_THROW(other->EnqueueBuffer(buffer), AudioQueueError);
    queue->EnqueueBuffer(buffer);
    // The queue was never started, so the buffer is certainly still waiting, and a waiting buffer
    // may not be enqueued twice.
    EXPECT_THROW(queue->EnqueueBuffer(buffer), AudioQueueError);
}

}  // namespace
