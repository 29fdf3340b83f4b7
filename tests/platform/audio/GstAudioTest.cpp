/*
 * Records and plays real sound files, with a tone or a file standing in for the microphone and
 * silent output, and judges recordings by inspecting the file they leave. A recorder is created,
 * prepared, started and stopped, and it can refuse at creation or at Prepare; a player is created
 * and played, and it reports its end through a handler. Sound runs in real time, so durations are
 * checked against ranges. The player's report arrives on the main thread, so a test has to run
 * that thread's loop while it waits.
 */
#include "platform/audio/AudioRecorderSettings.h"
#include "platform/audio/AudioDevices.h"
#include "platform/dispatch/MainThread.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::audio::AudioPlayer;
using platform::audio::AudioRecorder;
using platform::audio::AudioRecorderSettings;
using platform::audio::AudioDevices;
using platform::audio::Microphone;
using platform::dispatch::MainThread;

namespace {

class GstAudioTest : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id separates programs running at once, and the static counter separates the
        // tests within one program.
        folder = fs::temp_directory_path() / ("sivarond-audio-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(counter++));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string File(const std::string& name) const { return (folder / name).string(); }

    // Records `length` of real time; returns the finished events seen.
    std::vector<bool> RecordFor(AudioRecorder& recorder, std::chrono::milliseconds length) {
        std::vector<bool> finished;
        recorder.SetFinishedHandler([&](AudioRecorder&, bool ok) { finished.push_back(ok); });
        EXPECT_TRUE(recorder.Prepare()) << recorder.ErrorText();
        // Prepare already creates the file, before any sound is recorded.
        EXPECT_TRUE(fs::exists(recorder.Path()));
        EXPECT_TRUE(recorder.Record()) << recorder.ErrorText();
        EXPECT_TRUE(recorder.IsRecording());
        std::this_thread::sleep_for(length);
        // No main loop runs in this helper, so the finished event has to be delivered by the time
        // Stop returns for callers to see it in the result.
        recorder.Stop();
        EXPECT_FALSE(recorder.IsRecording());
        // Callers expect exactly one event, so a repeated Stop that reported again would fail
        // their comparison.
        recorder.Stop();  // nothing more happens
        return finished;
    }

    fs::path folder;
    const std::shared_ptr<AudioDevices> toneDevices = AudioDevices::Load(Microphone::Tone(), AudioDevices::Output::Silent);
};

TEST_F(GstAudioTest, RecordsAFinishedFileInTheAskedFormat) {
    // Left at its defaults, which the first case below expects to give AAC in an MP4 type of file;
    // the rate of 16000 and the single channel hold for both formats.
    AudioRecorderSettings aac;
    AudioRecorderSettings pcm;
    pcm.format = AudioRecorderSettings::Format::LinearPcm;
    const struct {
        const char* name;
        AudioRecorderSettings settings;
        const char* container;
        const char* codecPrefix;
        int depth;  // 0: not checked (decoders choose their own)
    } cases[] = {
        {"clip.m4a", aac, "video/quicktime", "audio/mpeg, mpegversion=(int)4", 0},
        {"clip.wav", pcm, "audio/x-wav", "audio/x-wav", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto recorder = toneDevices->CreateRecorder(File(c.name), c.settings, error);
        ASSERT_TRUE(recorder) << error;
        EXPECT_EQ(RecordFor(*recorder, 800ms), std::vector<bool>{true});

        const auto info = AudioFiles::Inspect(File(c.name));
        ASSERT_TRUE(info.readable);
        EXPECT_EQ(info.container, c.container);
        // Tests that the text starts with the prefix, since the codec description may carry
        // further fields after it.
        EXPECT_EQ(info.codec.rfind(c.codecPrefix, 0), 0U) << info.codec;
        EXPECT_EQ(info.sampleRate, 16000);
        EXPECT_EQ(info.channels, 1);
        if (c.depth) {
            EXPECT_EQ(info.depth, c.depth);
        }
        // The recording ran for about 800 ms; the range leaves room for a slow start and for a
        // busy machine.
        EXPECT_GT(info.duration, 500ms);
        EXPECT_LT(info.duration, 2000ms);
    }
}

TEST_F(GstAudioTest, RecorderDroppedWhileRecordingStillLeavesAPlayableFile) {
    std::string error;
    const std::string path = File("dropped.m4a");
    {
        auto recorder = toneDevices->CreateRecorder(path, {}, error);
        ASSERT_TRUE(recorder && recorder->Prepare() && recorder->Record());
        // The block ends without a Stop, so the recorder's destructor has to complete the file.
        // The inspection comes after the block for that reason.
        std::this_thread::sleep_for(400ms);
    }
    const auto info = AudioFiles::Inspect(path);
    EXPECT_TRUE(info.readable);
    EXPECT_GT(info.duration, 200ms);
}

TEST_F(GstAudioTest, FileMicrophoneLoopsTheFileInRealTime) {
    const std::string song = File("song.ogg");
    // At 300 ms the song has to be played about four times to fill the 1200 ms recording, and the
    // lower limit of 900 ms is already three times its length.
    AudioFiles::WriteOggTone(song, 300ms);
    const std::shared_ptr<AudioDevices> devices = AudioDevices::Load(Microphone::FromFile(song), AudioDevices::Output::Silent);
    std::string error;
    auto recorder = devices->CreateRecorder(File("from-file.m4a"), {}, error);
    ASSERT_TRUE(recorder) << error;
    EXPECT_EQ(RecordFor(*recorder, 1200ms), std::vector<bool>{true});
    const auto info = AudioFiles::Inspect(File("from-file.m4a"));
    ASSERT_TRUE(info.readable);
    // Longer than the song (looped), about as long as the wait (paced, not raced through).
    EXPECT_GT(info.duration, 900ms);
    EXPECT_LT(info.duration, 2500ms);
}

TEST_F(GstAudioTest, UnusableSettingsOrMicrophoneAreRefusedAtCreation) {
    std::ofstream(File("not-sound.txt")) << "plain text";
    AudioRecorderSettings bigEndian;
    // WAV stores its samples little-endian, so linear PCM with the opposite byte order cannot be
    // met by the file type.
    bigEndian.format = AudioRecorderSettings::Format::LinearPcm;
    bigEndian.bigEndian = true;
    AudioRecorderSettings noRate;
    noRate.sampleRate = 0;
    const struct {
        const char* name;
        Microphone microphone;
        AudioRecorderSettings settings;
    } cases[] = {
        {"missing microphone file", Microphone::FromFile(File("missing.ogg")), {}},
        {"microphone file without sound", Microphone::FromFile(File("not-sound.txt")), {}},
        {"big-endian WAV", Microphone::Tone(), bigEndian},
        {"no sample rate", Microphone::Tone(), noRate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Load returns an object even for a microphone that cannot be used; the refusal is
        // expected from CreateRecorder.
        const std::shared_ptr<AudioDevices> devices = AudioDevices::Load(c.microphone, AudioDevices::Output::Silent);
        std::string error;
        EXPECT_FALSE(devices->CreateRecorder(File("refused.m4a"), c.settings, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(error.ends_with(": ")) << "the reason is missing: " << error;
        // A refusal at creation must not leave an empty or partial file behind.
        EXPECT_FALSE(fs::exists(File("refused.m4a")));
    }
}

TEST_F(GstAudioTest, PrepareFailsWhenTheFileCannotBeWritten) {
    std::string error;
    auto recorder = toneDevices->CreateRecorder(File("no-such-folder/clip.m4a"), {}, error);
    // Creation succeeds because the target path is not tried until Prepare, so a missing folder
    // shows up only there.
    ASSERT_TRUE(recorder) << error;
    EXPECT_FALSE(recorder->Prepare());
    EXPECT_FALSE(recorder->ErrorText().empty());
    // Record after a failed Prepare has to return false and leave the recorder idle.
    EXPECT_FALSE(recorder->Record());
    EXPECT_FALSE(recorder->IsRecording());
}

TEST_F(GstAudioTest, PlayerPlaysToTheEndAndReportsOnTheMainThread) {
    const std::string song = File("song.ogg");
    AudioFiles::WriteOggTone(song, 300ms);
    std::string error;
    auto player = toneDevices->CreatePlayer(song, error);
    ASSERT_TRUE(player) << error;
    std::vector<bool> finished;
    bool onMainThread = false;
    player->SetFinishedHandler([&](AudioPlayer&, bool ok) {
        finished.push_back(ok);
        onMainThread = MainThread::IsMainThread();
    });
    ASSERT_TRUE(player->Play());
    EXPECT_TRUE(player->IsPlaying());
    // The handler is called while this loop runs, and the 5 second limit keeps a lost event from
    // hanging the test.
    ASSERT_TRUE(MainThread::RunUntil([&] { return !finished.empty(); }, 5s));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(player->IsPlaying());

    // Plays again from the start; a stop ends it without a finished event.
    ASSERT_TRUE(player->Play());
    EXPECT_TRUE(player->IsPlaying());
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    // The condition is never true, so the loop runs for the full 600 ms, twice the length of the
    // song. A finished event from the stopped playback would arrive in that time and raise the
    // count to two.
    MainThread::RunUntil([] { return false; }, 600ms);
    EXPECT_EQ(finished.size(), 1U);
}

TEST_F(GstAudioTest, PlayerPlaysOwnRecordingsAndRefusesWhatIsNotSound) {
    std::string error;
    auto recorder = toneDevices->CreateRecorder(File("own.m4a"), {}, error);
    ASSERT_TRUE(recorder);
    // The helper stops the recorder before it returns, so the file is complete when the player
    // opens it.
    RecordFor(*recorder, 300ms);
    EXPECT_TRUE(toneDevices->CreatePlayer(File("own.m4a"), error)) << error;

    std::ofstream(File("not-sound.txt")) << "plain text";
    for (const auto& path : {File("not-sound.txt"), File("missing.ogg")}) {
        SCOPED_TRACE(path);
        // Cleared each round, so that text from an earlier refusal cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(toneDevices->CreatePlayer(path, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
