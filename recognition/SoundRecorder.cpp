/*
 * Records one slot's sound into an AAC file, plays it back, and finds, encodes and deletes such
 * files. A start prepares a recorder on a newly named file and then runs it; a stop measures the
 * length, and the recorder's finished handler releases it. The file name links these steps: slot,
 * start number and local time are built into it, and searches and deletions match on parts of it.
 * A failed start is reported through failure_ and failureText_, a recording that ended badly
 * through unfinished_, which makes EncodeAsBase64 throw.
 */
#include "recognition/SoundRecorder.h"

#include "core/support/FileHelper.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioSession.h"


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using platform::audio::AudioDevices;
using platform::audio::AudioRecorderSettings;

namespace recognition {

namespace {

// Both parts come from one clock reading, so the fraction belongs to the second in front of it.
// Padding to three digits (7 gives -007) keeps names in time order when they are compared as text.
std::string LocalTimeText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, SoundRecorder::kTimeFormat, &local);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "-%03d", static_cast<int>(millis));
    return std::string(text, length) + fraction;
}

bool NameContains(const fs::path& path, const std::string& key) {
    return path.filename().string().find(key) != std::string::npos;
}

}  // namespace

SoundRecorder::SoundRecorder(int32_t slot) : slot_(slot) {
    platform::Platform::Instance().Get<platform::audio::AudioSession>()->SetCategory(
        platform::audio::AudioSession::Category::PlayAndRecord);
}

void SoundRecorder::StartRecording(int32_t n) {
    if (PrepareAudioRecording(n)) Record();
}

// On success recorder_ is ready and fileName_ names its file. On failure the reason is in failure_
// and failureText_, and fileName_ still names the previous recording, because it is set only after
// the recorder has been prepared.
bool SoundRecorder::PrepareAudioRecording(int32_t n) {
    failure_ = Failure::None;
    failureText_.clear();
    try {
        const std::string name = kFileNamePrefix + std::to_string(slot_) + kFileNameInfix + std::to_string(n) +
                                 kStartNumberEnd + LocalTimeText() + kFileExtension;
        const fs::path folder = RecordingsFolder();
        std::error_code ec;
        // A folder that already exists is no error here, so ec is set only when it could not be
        // made.
        fs::create_directories(folder, ec);
        if (ec) return Fail(Failure::Storage, kCannotCreateFolderText + folder.string(), ec.message());
        // Asked before a recorder is made: its own error would not tell a
        // read-only folder from a missing microphone.
        if (::access(folder.c_str(), W_OK) != 0)
            return Fail(Failure::Storage, kCannotWriteFolderText + folder.string(), std::generic_category().message(errno));
        const std::string path = (folder / name).string();

        AudioRecorderSettings settings;
        settings.format = AudioRecorderSettings::Format::Mpeg4Aac;
        settings.sampleRate = kSampleRate;
        settings.channels = kChannels;
        settings.quality = AudioRecorderSettings::Quality::High;

        std::string error;
        const auto devices = platform::Platform::Instance().Get<AudioDevices>();
        // A failed CreateRecorder or Prepare looks the same for every source, so the source
        // decides which failure is reported: no sound part, an unusable microphone file, or the
        // recorder itself.
        const Failure unusable = devices->Source() == AudioDevices::SoundSource::Missing ? Failure::SoundMissing
                                 : devices->Source() == AudioDevices::SoundSource::MicrophoneFile
                                     ? Failure::MicrophoneFile
                                     : Failure::Recorder;
        recorder_ = devices->CreateRecorder(path, settings, error);
        if (!recorder_) return Fail(unusable, kCannotCreateRecorderText + path, error);
        if (!recorder_->Prepare()) {
            // Copied before the reset, which may destroy the recorder and its text with it.
            const std::string cause = recorder_->ErrorText();
            recorder_.reset();
            core::FileHelper::Delete(path);  // an empty file the platform may have made
            return Fail(unusable, kCannotPrepareText + path, cause);
        }
        // The handler holds this object's plain address, so the object must stay in place and
        // outlive any call the recorder makes to it.
        recorder_->SetFinishedHandler(
            [this](platform::audio::AudioRecorder& recorder, bool successfully) {
                OnFinishedRecording(recorder, successfully);
            });
        fileName_ = name;
        return true;
    } catch (const std::exception& e) {
        recorder_.reset();
        failure_ = Failure::Recorder;
        failureText_ = e.what();
        platform::LogLine(kCannotPrepareText + std::string(e.what()));
        return false;
    }
}

bool SoundRecorder::Fail(Failure failure, const std::string& logText, std::string cause) {
    platform::LogLine(logText + ": " + cause);
    failure_ = failure;
    failureText_ = std::move(cause);
    return false;
}

void SoundRecorder::Record() {
    // Our own reference: the finished handler may clear recorder_ during the call.
    const auto recorder = recorder_;
    // A second call during a recording leaves startTime_ alone, so the measured length still
    // counts from the real start.
    if (!recorder || recorder->IsRecording()) return;
    startTime_ = Now();
    recorder->Record();
}

void SoundRecorder::StopRecording() {
    const auto recorder = recorder_;
    if (!recorder || !recorder->IsRecording()) return;
    // The length is stored before Stop, so it is already there if the finished handler runs inside
    // that call, and the time Stop takes is not counted. The division drops the remainder: a count
    // of 3999 gives 3 seconds.
    stopTime_ = Now();
    lastRecordingSeconds_ = static_cast<int32_t>((stopTime_ - startTime_).count() / 1000);
    recorder->Stop();
}

void SoundRecorder::OnFinishedRecording(platform::audio::AudioRecorder& recorder, bool successfully) {
    // Compared by address, so a late call from an earlier recorder does not release the one that
    // has replaced it.
    if (recorder_.get() == &recorder) recorder_.reset();
    platform::LogLine(kFinishedText + std::to_string(slot_) + kFinishedFlagText + (successfully ? "True" : "False"));
    if (successfully) return;
    // The file is deleted below, and this flag is what tells EncodeAsBase64 that the slot has
    // nothing to send.
    unfinished_ = true;
    core::FileHelper::Delete(recorder.Path());
}

void SoundRecorder::PlayRecording() {
    if (fileName_.empty()) {
        platform::LogLine(kNothingToPlayText);
        return;
    }
    const std::string path = GetRecordingPath();
    std::string error;
    // Kept in a member because playback goes on after this method returns; a new call replaces the
    // previous player.
    player_ = platform::Platform::Instance().Get<AudioDevices>()->CreatePlayer(path, error);
    if (!player_) {
        platform::LogLine(kCannotPlayText + path + ": " + error);
        return;
    }
    player_->Play();
}

// Without a file name this yields the folder itself, which is why PlayRecording checks for an
// empty name first.
std::string SoundRecorder::GetRecordingPath() const { return (RecordingsFolder() / fileName_).string(); }

// Returns an empty string when no file carries the key; a missing folder throws from the directory
// iterator instead.
std::string SoundRecorder::FindRecording(int32_t n) const {
    const std::string key = SlotKey(n);
    std::vector<fs::path> matches;
    for (const auto& entry : fs::directory_iterator(RecordingsFolder())) {
        if (entry.is_regular_file() && NameContains(entry.path(), key)) matches.push_back(entry.path());
    }
    if (matches.empty()) return {};
    // Earlier sessions leave files with the same key: ours first, else the newest
    // (the time text sorts by time).
    for (const auto& path : matches) {
        if (!fileName_.empty() && path.filename() == fileName_) return path.string();
    }
    return std::max_element(matches.begin(), matches.end(),
                            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); })
        ->string();
}

std::string SoundRecorder::EncodeAsBase64(int32_t n) const {
    // Checked before the search: the broken file is gone, and FindRecording could otherwise pick
    // an earlier session's file with the same slot and start number and send that.
    if (unfinished_)
        throw fs::filesystem_error(kUnfinishedText, GetRecordingPath(), std::make_error_code(std::errc::io_error));
    const std::string path = FindRecording(n);
    if (path.empty()) {
        throw fs::filesystem_error("cannot read the recording", path,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // The caller handles a failed read, so it reaches it as an exception.
    auto text = core::FileHelper::ReadFileAsBase64(path);
    if (!text) throw fs::filesystem_error("cannot read the recording", path, std::make_error_code(std::errc::io_error));
    return std::move(*text);
}

void SoundRecorder::DeleteRecordingsOf() {
    const fs::path folder = RecordingsFolder();
    // Iterating a folder that does not exist would throw, so it is made first.
    fs::create_directories(folder);
    const std::string key = SlotKey();
    // Paths are collected first and deleted afterwards, because whether a directory iterator
    // notices changes made during the walk is unspecified.
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && NameContains(entry.path(), key)) doomed.push_back(entry.path());
    }
    for (const auto& path : doomed) core::FileHelper::Delete(path);
}

void SoundRecorder::DeleteAllRecordings() {
    const fs::path folder = RecordingsFolder();
    fs::create_directories(folder);
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) doomed.push_back(entry.path());
    }
    for (const auto& path : doomed) core::FileHelper::Delete(path);
}

// Removes slot recordings of all slots except the kept ones. Paths are compared whole and as text
// after normalising, so "a/./b" matches "a/b", but a relative path does not match an absolute one.
// A missing folder simply ends the loop, as errors go to ec instead of being thrown.
void SoundRecorder::DeleteSlotRecordingsExcept(const std::vector<fs::path>& kept) {
    std::vector<fs::path> keep;
    for (const auto& path : kept) keep.push_back(path.lexically_normal());
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(RecordingsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path().lexically_normal();
        const std::string name = path.filename().string();
        // Prefix, infix and extension must all fit, so other files in the folder survive, unlike
        // in DeleteAllRecordings.
        if (it->is_regular_file(ec) && name.starts_with(kFileNamePrefix) && name.find(kFileNameInfix) != std::string::npos &&
            name.ends_with(kFileExtension) && std::find(keep.begin(), keep.end(), path) == keep.end())
            doomed.push_back(path);
    }
    for (const auto& path : doomed) core::FileHelper::Delete(path);
}

void SoundRecorder::ListRecordings() {
    for (const auto& entry : fs::directory_iterator(RecordingsFolder())) {
        if (entry.is_regular_file()) platform::LogLine(entry.path().string());
    }
}

fs::path SoundRecorder::RecordingsFolder() { return platform::Files::DocumentsFolder() / kRecordingsFolderName; }

std::string SoundRecorder::SlotKey() const { return kFileNamePrefix + std::to_string(slot_) + kFileNameInfix; }

// The end mark after the number keeps start 1 from also matching start 12.
std::string SoundRecorder::SlotKey(int32_t n) const { return SlotKey() + std::to_string(n) + kStartNumberEnd; }

// Time comes from the platform's scheduler, not the system clock used for file names, so recorded
// lengths follow the scheduler's time.
SoundRecorder::TimePoint SoundRecorder::Now() {
    return platform::Platform::Instance().Get<platform::dispatch::Scheduler>()->Now();
}

}  // namespace recognition
