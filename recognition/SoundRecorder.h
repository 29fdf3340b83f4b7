#pragma once

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/dispatch/Scheduler.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace recognition {

// One recorder slot: records one AAC file from the microphone, named after the
// slot, its start number and the start time, and later finds, reads, plays,
// lists or deletes recordings. The screens make a new object for every start.
//
// File names: "Slot<slot>-Start<n>_<yyyyMMdd-HHmmss-mmm>.m4a" (local time). The
// "_" after n keeps start 2 from matching start 21's files. FindRecording takes
// this object's own file when it matches, otherwise the newest match by name.
//
// Not thread-safe by itself: callers use one object from one call at a time.
class SoundRecorder {
public:
    static constexpr const char* kRecordingsFolderName = "Recordings";
    static constexpr const char* kFileNamePrefix = "Slot";
    static constexpr const char* kFileNameInfix = "-Start";
    static constexpr const char* kStartNumberEnd = "_";
    static constexpr const char* kFileExtension = ".m4a";
    static constexpr const char* kTimeFormat = "%Y%m%d-%H%M%S";  // followed by "-" and milliseconds

    static constexpr double kSampleRate = 16000.0;
    static constexpr int kChannels = 1;

    static constexpr const char* kCannotCreateFolderText = "SoundRecorder: cannot create the recordings folder ";
    static constexpr const char* kCannotWriteFolderText = "SoundRecorder: cannot write into the recordings folder ";
    static constexpr const char* kCannotCreateRecorderText = "SoundRecorder: cannot create a recorder for ";
    static constexpr const char* kCannotPrepareText = "SoundRecorder: cannot prepare the recording ";
    // Followed by the slot, then kFinishedFlagText and True or False.
    static constexpr const char* kFinishedText = "SoundRecorder: finished recording of slot ";
    static constexpr const char* kFinishedFlagText = ", successfully: ";
    static constexpr const char* kNothingToPlayText = "SoundRecorder: no recording to play";
    static constexpr const char* kCannotPlayText = "SoundRecorder: cannot play ";
    static constexpr const char* kUnfinishedText = "the recording did not finish";

    using TimePoint = platform::dispatch::Scheduler::TimePoint;

    // Why the last preparation failed: the recordings folder cannot take the
    // file, or no recorder could be made or prepared: from the microphone, from
    // the sound file standing in for it, or at all (the sound part is missing).
    enum class Failure { None, Storage, Recorder, MicrophoneFile, SoundMissing };

    // Switches the audio session to play-and-record; prepares nothing.
    explicit SoundRecorder(int32_t slot);
    // The recorder's finished handler holds this object, and the object alone owns
    // its recorder: it is neither copied nor moved (keep it behind a pointer).
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    void StartRecording(int32_t n);
    // Never throws: any failure is a console line and false.
    bool PrepareAudioRecording(int32_t n);
    void Record();
    void StopRecording();
    void PlayRecording();

    std::string GetRecordingPath() const;
    // Throws std::filesystem::filesystem_error when the recordings folder is missing.
    std::string FindRecording(int32_t n) const;
    // Throws std::filesystem::filesystem_error when there is no such recording
    // or it cannot be read, and when this slot's own recording did not finish
    // (another file with its start number must not be sent in its place).
    std::string EncodeAsBase64(int32_t n) const;
    void DeleteRecordingsOf();

    static void DeleteAllRecordings();
    // Deletes every slot recording of the recordings folder (other files stay)
    // but those at the paths in `kept`.
    static void DeleteSlotRecordingsExcept(const std::vector<std::filesystem::path>& kept);
    // Throws std::filesystem::filesystem_error when the recordings folder is missing.
    static void ListRecordings();
    // The documents folder's recordings subfolder (not created here).
    static std::filesystem::path RecordingsFolder();

    // A recording that did not finish (a full disk, say) is deleted: what is
    // left of it is no recording to keep or send.
    void OnFinishedRecording(platform::audio::AudioRecorder& recorder, bool successfully);

    int32_t Slot() const { return slot_; }
    const std::string& FileName() const { return fileName_; }  // empty: none yet
    Failure LastFailure() const { return failure_; }
    // The cause of LastFailure, as the system gave it (empty for None).
    const std::string& FailureText() const { return failureText_; }
    TimePoint StartTime() const { return startTime_; }
    TimePoint StopTime() const { return stopTime_; }
    int32_t LastRecordingSeconds() const { return lastRecordingSeconds_; }
    void SetLastRecordingSeconds(int32_t seconds) { lastRecordingSeconds_ = seconds; }
    const std::shared_ptr<platform::audio::AudioRecorder>& Recorder() const { return recorder_; }
    const std::shared_ptr<platform::audio::AudioPlayer>& Player() const { return player_; }

private:
    std::string SlotKey() const;
    std::string SlotKey(int32_t n) const;
    static TimePoint Now();
    bool Fail(Failure failure, const std::string& logText, std::string cause);

    std::shared_ptr<platform::audio::AudioRecorder> recorder_;
    std::shared_ptr<platform::audio::AudioPlayer> player_;
    std::string fileName_;
    int32_t slot_;
    TimePoint startTime_{0};
    TimePoint stopTime_{0};
    int32_t lastRecordingSeconds_ = 0;
    Failure failure_ = Failure::None;
    std::string failureText_;
    bool unfinished_ = false;
};

}  // namespace recognition
