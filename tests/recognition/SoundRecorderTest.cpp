/*
 * Exercises recording slots end to end: real files in a temporary documents folder, GStreamer
 * audio fed by a generated tone, and a virtual clock that tests advance by hand. The fixture sets
 * these up for each test and clears them away afterwards, and a test can swap the audio devices to
 * provoke failures. The tests follow a slot from preparation through start, stop and the finished
 * event to finding, encoding, playing and deleting its file. Because the clock is virtual but the
 * audio pipeline is not, tests that need actual sound also sleep for a short real time.
 */
#include "recognition/SoundRecorder.h"

#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/GstAudioDevices.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "support/AudioFiles.h"
#include "support/FakeRecorderDevices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Platform;
using platform::audio::AudioDevices;
using platform::audio::AudioSession;
using platform::audio::GstAudioDevices;
using platform::audio::Microphone;
using platform::dispatch::Scheduler;
using platform::dispatch::VirtualScheduler;
using recognition::SoundRecorder;

namespace {

class SoundRecorderTest : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter
        // separates tests within one process, so no two share a folder.
        documents = fs::temp_directory_path() /
                    ("sivarond-slots-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(documents);
        platform::Files::OverrideDocumentsFolder(documents);
        Platform::Instance().Reset();
        Platform::Instance().Install<Scheduler>(clock);
        UseMicrophone(Microphone::Tone());
    }
    void TearDown() override {
        Platform::Instance().Reset();
        platform::Files::OverrideDocumentsFolder({});
        fs::remove_all(documents);
    }

    // Can be called again within a test to replace the microphone; slots made afterwards should
    // then meet the new one.
    void UseMicrophone(Microphone microphone) {
        Platform::Instance().Install<AudioDevices>(
            std::make_shared<GstAudioDevices>(std::move(microphone), GstAudioDevices::Output::Silent));
    }
    // A file left in the recordings folder (by an earlier session, another slot, ...).
    fs::path Leave(const std::string& name, const std::string& content = "old") {
        fs::create_directories(SoundRecorder::RecordingsFolder());
        const fs::path path = SoundRecorder::RecordingsFolder() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Returns a sorted set, so comparisons don't depend on the order in which the directory lists
    // its entries. The folder must exist, or the iterator throws.
    std::set<std::string> FolderNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(SoundRecorder::RecordingsFolder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path documents;
    std::shared_ptr<VirtualScheduler> clock = std::make_shared<VirtualScheduler>();
};

// A moved or copied slot would leave its recorder's finished handler pointing at the old object.
static_assert(!std::is_copy_constructible_v<SoundRecorder> && !std::is_move_constructible_v<SoundRecorder> &&
              !std::is_copy_assignable_v<SoundRecorder> && !std::is_move_assignable_v<SoundRecorder>);

TEST_F(SoundRecorderTest, MakingASlotSwitchesTheSessionToPlayAndRecordAndNothingElse) {
    auto session = Platform::Instance().Get<AudioSession>();
    // Starts from a different category, so that the switch made by the constructor shows.
    session->SetCategory(AudioSession::Category::MediaPlayback);
    SoundRecorder slot(2);
    EXPECT_EQ(session->GetCategory(), AudioSession::Category::PlayAndRecord);
    EXPECT_FALSE(session->IsActive());
    EXPECT_FALSE(slot.Recorder());
    EXPECT_TRUE(slot.FileName().empty());
    // Constructing a slot touches no files; the recordings folder is still absent.
    EXPECT_FALSE(fs::exists(SoundRecorder::RecordingsFolder()));
}

TEST_F(SoundRecorderTest, RecordingIsTimedOnThePlatformClockAndLeavesA16kMonoAacFile) {
    SoundRecorder slot(1);
    slot.StartRecording(1);
    ASSERT_TRUE(slot.Recorder());
    EXPECT_TRUE(slot.Recorder()->IsRecording());
    clock->Advance(5000ms);
    slot.Record();  // already recording: the first start time stays
    EXPECT_EQ(slot.StartTime(), 0ms);
    clock->Advance(7900ms);
    // Advancing the virtual clock produces no audio. This real pause lets the pipeline capture
    // some tone, and the check for more than 400 ms further down leaves a margin for its start-up.
    std::this_thread::sleep_for(700ms);

    // The capture surrounds only the stop, so the finished message has to be written before
    // StopRecording returns.
    testing::internal::CaptureStderr();
    slot.StopRecording();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find(std::string(SoundRecorder::kFinishedText) + "1" + SoundRecorder::kFinishedFlagText + "True"),
              std::string::npos)
        << console;
    EXPECT_EQ(slot.LastRecordingSeconds(), 12);  // 12.9 s, truncated
    EXPECT_FALSE(slot.Recorder());               // disposed by the finished event

    // The clock now reads 15900 ms, so a stop that was wrongly handled again would give 15 seconds
    // and a later stop time.
    clock->Advance(3000ms);
    slot.StopRecording();  // a second stop changes nothing
    EXPECT_EQ(slot.LastRecordingSeconds(), 12);
    EXPECT_EQ(slot.StopTime(), 12900ms);

    const std::string path = slot.FindRecording(1);
    EXPECT_EQ(path, slot.GetRecordingPath());
    const auto info = AudioFiles::Inspect(path);
    ASSERT_TRUE(info.readable) << path;
    // Searching backwards from position 0 can match only at the beginning, so this is a prefix
    // test; whatever follows the MPEG version may vary.
    EXPECT_EQ(info.codec.rfind("audio/mpeg, mpegversion=(int)4", 0), 0U) << info.codec;
    EXPECT_EQ(info.sampleRate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_GT(info.duration, 400ms);
    // Base64 writes 4 characters for each group of up to 3 bytes, and adding 2 rounds the division
    // up: 10 bytes give 4 * (12 / 3) = 16.
    EXPECT_EQ(slot.EncodeAsBase64(1).size(), 4 * ((fs::file_size(path) + 2) / 3));
}

TEST_F(SoundRecorderTest, StartsAreFoundByTheirNumberAndTheSlotsOwnFileComesFirst) {
    // Earlier sessions' files of the same slot, one named later than now (clock set back since).
    Leave("Slot0-Start1_20000101-000000-000.m4a");
    const fs::path laterNamed = Leave("Slot0-Start1_29990101-000000-000.m4a");
    // Start 21 begins with the same digit as start 2, so a lookup that compared only the beginning
    // of the number would confuse them.
    const fs::path start21 = Leave("Slot0-Start21_29990101-000000-000.m4a");

    SoundRecorder first(0);
    first.StartRecording(1);
    first.StopRecording();
    SoundRecorder second(0);
    second.StartRecording(2);
    second.StopRecording();

    EXPECT_NE(first.FileName(), second.FileName());
    EXPECT_TRUE(fs::exists(first.GetRecordingPath()));
    EXPECT_TRUE(fs::exists(second.GetRecordingPath()));
    // The slot's own file wins here even though the one dated 2999 has a later name.
    EXPECT_EQ(first.FindRecording(1), first.GetRecordingPath());
    EXPECT_EQ(second.FindRecording(2), second.GetRecordingPath());  // not start 21's file
    EXPECT_EQ(second.FindRecording(1), laterNamed.string());         // not its own: the newest name
    // This object never made start 2, yet finds it, because the lookup also covers files that
    // other objects left for the same slot number.
    EXPECT_EQ(first.FindRecording(2), second.GetRecordingPath());
    EXPECT_EQ(first.FindRecording(21), start21.string());
    EXPECT_EQ(first.FindRecording(3), "");
    EXPECT_EQ(SoundRecorder(1).FindRecording(1), "");
}

TEST_F(SoundRecorderTest, EncodesTheFoundFileAsStandardBase64) {
    // Lengths from 0 to 6 bytes cover each padding case twice or more. The last entry yields the
    // 6-bit values 62, 63 and 60, which checks that the alphabet uses "+" and "/" and not the URL
    // variant.
    const struct {
        std::string content;
        std::string base64;
    } cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    SoundRecorder slot(0);
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        Leave("Slot0-Start" + std::to_string(n) + "_20240101-000000-000.m4a", c.content);
        EXPECT_EQ(slot.EncodeAsBase64(n), c.base64) << n;
    }
    EXPECT_THROW(slot.EncodeAsBase64(99), fs::filesystem_error);
}

TEST_F(SoundRecorderTest, LookupsNeedTheFolderButDeletesCreateIt) {
    SoundRecorder slot(0);
    EXPECT_THROW(slot.FindRecording(1), fs::filesystem_error);
    EXPECT_THROW(SoundRecorder::ListRecordings(), fs::filesystem_error);
    slot.DeleteRecordingsOf();
    EXPECT_TRUE(fs::is_directory(SoundRecorder::RecordingsFolder()));
    // Removed again so that the second delete method also starts without a folder.
    fs::remove_all(SoundRecorder::RecordingsFolder());
    SoundRecorder::DeleteAllRecordings();
    EXPECT_TRUE(fs::is_directory(SoundRecorder::RecordingsFolder()));
}

TEST_F(SoundRecorderTest, DeletingOneSlotKeepsTheOtherSlotsFiles) {
    // Slot11 shares its first characters with Slot1, so deletion by a loose prefix would take it
    // too. The Test_ file belongs to no slot and must survive until everything is deleted.
    for (const char* name : {"Slot0-Start1_20240101-000000-000.m4a", "Slot1-Start1_20240101-000000-000.m4a",
                             "Slot1-Start2_20240101-000004-000.m4a", "Slot2-Start1_20240101-000008-000.m4a",
                             "Slot11-Start1_20240101-000000-000.m4a", "Test_20240101-000000.wav"})
        Leave(name);

    SoundRecorder(1).DeleteRecordingsOf();
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"Slot0-Start1_20240101-000000-000.m4a",
                                                    "Slot2-Start1_20240101-000008-000.m4a",
                                                    "Slot11-Start1_20240101-000000-000.m4a", "Test_20240101-000000.wav"}));

    testing::internal::CaptureStderr();
    SoundRecorder::ListRecordings();
    const std::string console = testing::internal::GetCapturedStderr();
    // The newline after the path makes sure that the listed line ends there and isn't just the
    // start of a longer name.
    for (const auto& name : FolderNames())
        EXPECT_NE(console.find((SoundRecorder::RecordingsFolder() / name).string() + "\n"), std::string::npos) << name;

    SoundRecorder::DeleteAllRecordings();
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(SoundRecorderTest, FailedPreparationLeavesANewSlotAndSaysWhy) {
    const struct {
        const char* name;
        bool blockFolder;
        Microphone microphone;
    } cases[] = {
        {"recordings folder cannot be made", true, Microphone::Tone()},
        {"no usable microphone", false, Microphone::FromFile("/nonexistent/microphone.ogg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the plain file that the blocking case puts at this path; otherwise the next
        // case would fail for the wrong reason.
        fs::remove_all(SoundRecorder::RecordingsFolder());
        // A regular file at the folder's path prevents a directory from being created there.
        if (c.blockFolder) std::ofstream(SoundRecorder::RecordingsFolder()) << "a file where the folder belongs";
        UseMicrophone(c.microphone);

        SoundRecorder slot(0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(slot.PrepareAudioRecording(1));
        // Starting after the failed preparation must leave the slot just as empty, which the
        // checks below confirm.
        slot.StartRecording(1);
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(console.find("SoundRecorder: cannot"), std::string::npos) << console;
        EXPECT_FALSE(slot.Recorder());
        EXPECT_TRUE(slot.FileName().empty());

        // Four seconds pass, so a length of 0 shows that no start time was taken from the failed
        // start.
        clock->Advance(4000ms);
        slot.StopRecording();
        EXPECT_EQ(slot.LastRecordingSeconds(), 0);
        // With a file in the folder's place there is no directory to search, so the lookup is
        // checked only in the other case.
        if (!c.blockFolder) {
            EXPECT_EQ(slot.FindRecording(1), "");
        }
    }
    fs::remove_all(SoundRecorder::RecordingsFolder());
}

TEST_F(SoundRecorderTest, ARecordingThatDidNotFinishLeavesNoFileAndIsNotSentInAnotherOnesPlace) {
    const fs::path earlier = Leave("Slot0-Start1_20000101-000000-000.m4a");  // an earlier session's
    // Replaces the GStreamer devices from the fixture with fakes whose recording ends
    // unsuccessfully, which is what the False flag below reports.
    testing_support::FakeRecorderDevices::Install()->FillDisk();

    SoundRecorder slot(0);
    slot.StartRecording(1);
    testing::internal::CaptureStderr();
    slot.StopRecording();
    const std::string console = testing::internal::GetCapturedStderr();

    EXPECT_NE(console.find(std::string(SoundRecorder::kFinishedFlagText) + "False"), std::string::npos) << console;
    EXPECT_EQ(FolderNames(), std::set<std::string>{earlier.filename().string()});
    // The earlier file matches both slot and start number, yet encoding throws: a slot whose own
    // recording failed must not fall back to someone else's audio.
    EXPECT_THROW(slot.EncodeAsBase64(1), fs::filesystem_error);
}

TEST_F(SoundRecorderTest, PlaysItsOwnRecordingOnly) {
    // Has the same slot number as the one below but has recorded nothing, so no player is made.
    SoundRecorder idle(0);
    idle.PlayRecording();
    EXPECT_FALSE(idle.Player());

    SoundRecorder slot(0);
    slot.StartRecording(1);
    std::this_thread::sleep_for(400ms);
    slot.StopRecording();
    slot.PlayRecording();
    ASSERT_TRUE(slot.Player());
    EXPECT_TRUE(slot.Player()->IsPlaying());
    EXPECT_EQ(slot.Player()->Path(), slot.GetRecordingPath());
}

}  // namespace
