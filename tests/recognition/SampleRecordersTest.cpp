/*
 * Runs two audio recorders against a fake input queue, so buffers arrive when a test asks for them
 * and not in real time. The fixture installs the fake devices in the shared platform before each
 * test, and starting a recorder creates the queue that the test then drives. Delivered samples
 * form a known ramp, so the tests can check order, position and the untouched rest of the array,
 * along with buffer sizes, stop points and session changes.
 */
#include "platform/Platform.h"
#include "platform/audio/AudioSession.h"
#include "recognition/AudioSampleRecorder.h"
#include "recognition/PcmRecorder.h"
#include "support/FakeInputQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using platform::Platform;
using platform::audio::AudioDevices;
using platform::audio::AudioSession;
using platform::audio::StreamFormat;
using recognition::AudioSampleRecorder;
using recognition::PcmRecorder;
using testing_support::FakeInputDevices;
using testing_support::FakeInputQueue;

namespace {

class SampleRecordersTest : public testing::Test {
protected:
    void SetUp() override {
        // The platform is a process-wide singleton, so it is reset before the fake is installed
        // and again after the test, to keep services from crossing between tests.
        Platform::Instance().Reset();
        Platform::Instance().Install<AudioDevices>(devices);
    }
    void TearDown() override { Platform::Instance().Reset(); }

    // Refers to the queue made last, so call it after a recorder has started; after a restart it
    // means the new queue.
    FakeInputQueue& Queue() { return *devices->LastQueue(); }

    // The first `count` samples are the ramp the queue filled in, in order; the rest are zeros.
    static void ExpectRampThenZeros(const std::vector<int16_t>& samples, std::size_t count) {
        // The vector's size stands for "no mismatch". The loop ends at the first wrong sample,
        // giving one failure with its index instead of up to 1,920,000 of them.
        std::size_t firstWrong = samples.size();
        for (std::size_t i = 0; i < samples.size() && firstWrong == samples.size(); ++i)
            if (samples[i] != (i < count ? FakeInputQueue::RampSample(i) : 0)) firstWrong = i;
        EXPECT_EQ(firstWrong, samples.size()) << "first unexpected sample";
    }

    std::shared_ptr<FakeInputDevices> devices = std::make_shared<FakeInputDevices>();
};

TEST_F(SampleRecordersTest, StreamFormatsAre16BitMonoLinearPcm) {
    const auto pcm = [](double rate) {
        StreamFormat format;
        format.sampleRate = rate;
        format.formatId = 0x6C70636D;  // 'lpcm'
        format.formatFlags = 12;       // signed integer, packed, little-endian
        format.bytesPerPacket = 2;
        format.framesPerPacket = 1;
        format.bytesPerFrame = 2;
        format.channelsPerFrame = 1;
        format.bitsPerChannel = 16;
        return format;
    };
    EXPECT_EQ(PcmRecorder().Format(), pcm(16000.0));
    EXPECT_EQ(AudioSampleRecorder().Format(), pcm(44100.0));
}

TEST_F(SampleRecordersTest, OnlyThePcmRecorderSwitchesTheSessionToPlayAndRecord) {
    auto session = Platform::Instance().Get<AudioSession>();
    // Built before the other recorder, because once the category has switched, this one's lack of
    // effect could no longer be seen.
    AudioSampleRecorder samples;
    EXPECT_EQ(session->GetCategory(), AudioSession::Category::SoloAmbient);
    PcmRecorder pcm;
    EXPECT_EQ(session->GetCategory(), AudioSession::Category::PlayAndRecord);
    EXPECT_FALSE(session->IsInitialized());
    EXPECT_FALSE(session->IsActive());
}

// Twenty buffers of 0.25 s fill the 5 s array; the next one stops the queue
// before anything is copied and stays out of it.
TEST_F(SampleRecordersTest, AudioSampleRecorderLeftRunningFillsFiveSecondsAndStops) {
    AudioSampleRecorder recorder;
    recorder.Start();
    // A quarter second at 44100 Hz is 11025 samples, and at 2 bytes each that makes 22050 bytes.
    EXPECT_EQ(Queue().AllocatedSizes(), std::vector<std::size_t>(3, 22050));
    EXPECT_EQ(Queue().Enqueued(), 3);
    EXPECT_TRUE(recorder.IsRunning());

    EXPECT_EQ(Queue().Deliver(100), 21);
    EXPECT_FALSE(recorder.IsRunning());
    EXPECT_EQ(Queue().Stopped(), 1);
    // Three buffers are queued at the start and each of the 20 copied ones is queued again; the
    // 21st is not.
    EXPECT_EQ(Queue().Enqueued(), 3 + 20);
    ASSERT_EQ(recorder.Samples().size(), 220500U);
    EXPECT_EQ(recorder.SampleIndex(), 220500);
    ExpectRampThenZeros(recorder.Samples(), 220500);
}

TEST_F(SampleRecordersTest, PcmRecorderStoppedAfterTwoBuffersKeepsThemAndCountsOverStarts) {
    PcmRecorder recorder;
    recorder.StartRecording();
    EXPECT_EQ(Queue().AllocatedSizes(), std::vector<std::size_t>(5, 327680));
    EXPECT_EQ(Queue().Enqueued(), 5);

    EXPECT_EQ(Queue().Deliver(2), 2);
    recorder.StopRecording();
    EXPECT_FALSE(recorder.IsRunning());
    ASSERT_EQ(recorder.Samples().size(), 1920000U);
    // Each 327680-byte buffer holds 163840 samples, so two of them give 327680 samples.
    EXPECT_EQ(recorder.SampleIndex(), 327680);
    EXPECT_EQ(recorder.BufferCount(), 2);
    ExpectRampThenZeros(recorder.Samples(), 327680);

    // A new start: a new queue and array; the count goes on.
    recorder.StartRecording();
    EXPECT_EQ(devices->QueuesMade(), 2);
    EXPECT_EQ(Queue().Deliver(1), 1);
    recorder.StopRecording();
    EXPECT_EQ(recorder.SampleIndex(), 163840);
    EXPECT_EQ(recorder.BufferCount(), 3);
    ExpectRampThenZeros(recorder.Samples(), 163840);
}

// Eleven full buffers, then the twelfth fills the 120 s array part-way and stops the queue.
TEST_F(SampleRecordersTest, PcmRecorderStopsDuringTheTwelfthBuffer) {
    PcmRecorder recorder;
    recorder.StartRecording();
    EXPECT_EQ(Queue().Deliver(100), 12);
    EXPECT_FALSE(recorder.IsRunning());
    // Eleven buffers hold 1802240 samples, so the twelfth adds just 117760 of its 163840. It is
    // neither counted nor queued again.
    EXPECT_EQ(recorder.SampleIndex(), 1920000);
    EXPECT_EQ(recorder.BufferCount(), 11);
    EXPECT_EQ(Queue().Enqueued(), 5 + 11);
    ExpectRampThenZeros(recorder.Samples(), 1920000);
}

TEST_F(SampleRecordersTest, StopWhileNotRunningChangesNothing) {
    PcmRecorder pcm;
    AudioSampleRecorder samples;
    pcm.StopRecording();  // no queue yet
    samples.Stop();
    EXPECT_FALSE(pcm.IsRunning());
    EXPECT_TRUE(pcm.Samples().empty());

    samples.Start();
    Queue().Deliver(2);
    samples.Stop();
    samples.Stop();
    // The second stop must not reach the queue, so its stop count stays at one.
    EXPECT_EQ(Queue().Stopped(), 1);
    EXPECT_EQ(samples.SampleIndex(), 22050);
    ExpectRampThenZeros(samples.Samples(), 22050);
}

}  // namespace
