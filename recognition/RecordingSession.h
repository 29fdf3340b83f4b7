#pragma once

#include "core/analytics/AnalyticsTracker.h"
#include "recognition/RecognitionState.h"
#include "recognition/RecordingSessionHooks.h"
#include "recognition/SoundRecorder.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class QObject;

namespace recognition {

// The recording session behind the record buttons: three recorder slots in
// rotation, a 4-second slot timer that hands the slot which has just recorded
// 12 seconds to the recognition service, a 1-second status tick, the 60-second
// limit and the handling of answers and failures. No views: the screen that
// owns it shows what it reports through RecordingSessionHooks.
//
// Threads: the record action, the start steps, Stop, Close, PlayRecording and a
// manual recognition run on the main thread; the slot and tick handlers on
// timer threads; what follows a request on a worker thread. All of them share
// the session's fields, which live in one object guarded by one mutex: a step
// reads and writes them (and uses the slot objects, which are not thread-safe
// themselves) only under that mutex, so it sees everything written before it.
// Hooks, requests and usage events run outside the mutex. A request under way
// keeps that object alive, not the screen: once Close has run (the screen is
// going) its answer changes nothing and reaches no hook.
class RecordingSession {
public:
    // What differs between the screens that drive a session.
    struct Settings {
        bool restartsLocation = true;         // a start asks the location service for a fresh fix
        bool slotTickNeedsRecording = true;   // a slot tick of a stopped session does nothing
        double animationSecondsPerCycle = 1.0;
        bool straightConsoleLines = false;    // console lines without the logger's prefix
    };

    static constexpr int32_t kSlotCount = 3;
    static constexpr std::chrono::milliseconds kSlotPeriod{4000};
    static constexpr std::chrono::milliseconds kTickPeriod{1000};
    static constexpr int32_t kSlotStepSeconds = 4;
    static constexpr int32_t kRotationSeconds = 12;
    static constexpr int32_t kTimeLimitSeconds = 60;
    static constexpr const char* kTimeStampFormat = "%Y%m%d-%H%M%S";  // local time

    // Texts both recording screens show.
    static constexpr const char* kTimeLimitText = "Time is up: no bird recognised";
    static constexpr const char* kOfferAlertTitle = core::AnalyticsTracker::kOfferAlertTitle;
    // A failed request says whether the service could not be reached, was
    // reached and then failed to answer whole, or answered wrongly, on the status line and, with the question, in the offer.
    static constexpr const char* kUnreachableText = "The recognition service could not be reached";
    static constexpr const char* kStoppedAnsweringText = "The recognition service stopped answering";
    static constexpr const char* kBrokeOffText = "The recognition service broke off its answer";
    static constexpr const char* kErrorAnswerText = "The recognition service answered with an error";  // + " (status N)"
    static constexpr const char* kUnreadableAnswerText = "The recognition service gave an answer that cannot be read";
    static constexpr const char* kKeepQuestion = "Keep the recording as a spotting and name the bird later?";
    static constexpr const char* kKeepButtonText = "Keep as spotting";
    // A session that cannot record: the alert, and the status line after it.
    static constexpr const char* kProblemTitle = "Cannot record";
    static constexpr const char* kNoMicrophoneMessage =
        "No microphone could be used. Connect one, check that Sivarond may use it, and try again.";
    static constexpr const char* kNoMicrophoneStatus = "Not recording: no microphone could be used";
    // The sound file standing in for the microphone: around the platform's
    // reason, which names the file.
    static constexpr const char* kMicrophoneFileMessage = "Recording cannot start: ";
    static constexpr const char* kMicrophoneFileAdvice =
        " Give --microphone a sound file that can be read, or leave it out to record from the microphone.";
    static constexpr const char* kMicrophoneFileStatus = "Not recording: the microphone file cannot be used";
    // Without the sound part the user has been told of the missing part: the
    // status line alone says why nothing records.
    static constexpr const char* kNoSoundStatus = "Not recording: sound is not available";
    // Followed by the folder, then the system's reason in brackets and a full stop.
    static constexpr const char* kStorageMessage = "Recordings cannot be stored in ";
    static constexpr const char* kStorageStatus = "Not recording: recordings cannot be stored";
    static constexpr const char* kUnreadableMessage = "The recording could not be read. Please try again.";
    static constexpr const char* kUnreadableStatus = "Stopped: the recording could not be read";
    static constexpr const char* kCommonButtonText = RecognitionState::kReportAcceptedText;

    // Usage events built here (the start, stop and play events are the tracker's own).
    static constexpr const char* kEventCategory = core::AnalyticsTracker::kRecordingCategory;
    static constexpr const char* kRecognisedAction = "Recognised";
    static constexpr const char* kTimeLimitAction = "Time limit";
    static constexpr const char* kUploadLabelPrefix = "Upload ";

    // Console lines.
    static constexpr const char* kTimeStampLog = "Session time stamp: ";
    static constexpr const char* kStartLog = "Recording session starts";
    static constexpr const char* kStoppedLog = "Recording slots stopped";
    static constexpr const char* kTickLog = "Session second ";
    static constexpr const char* kSlotLog = "Recognising slot ";
    static constexpr const char* kStartNumberLog = ", start number ";
    static constexpr const char* kManualLog = "Manual upload: ";
    static constexpr const char* kUploadLog = "Upload at second ";
    static constexpr const char* kNegativeLog = "Not recognised yet, recording goes on";
    static constexpr const char* kFailedLog = "Recognition request failed: ";
    static constexpr const char* kCoveredLog = "Answer dropped: the screen was covered after the request went out";
    static constexpr const char* kCleanUpLog = "Earlier recordings cleared";
    static constexpr const char* kRecordingFlagLog = "Session still recording: ";
    static constexpr const char* kTimeLimitLog = "Time limit reached";
    static constexpr const char* kUnreadableLog = "Slot recording cannot be sent, the session stops: ";
    static constexpr const char* kNoMicrophoneLog = "No recording: the first slot could not start: ";
    static constexpr const char* kSlotLengthLog = " recorded seconds: ";
    static constexpr const char* kBestSlotLog = "Longest recording: slot ";
    static constexpr const char* kPlayLog = "Playing the session recording";
    static constexpr const char* kCannotPlayLog = "Cannot play the session recording: ";

    // `owner` is the screen: work handed to the main thread is dropped once it is gone.
    RecordingSession(RecordingSessionHooks& hooks, const QObject* owner, Settings settings);
    // Closes the session.
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // The record button: starts a session, or stops the one that runs (main thread).
    void RecordAction();

    // The steps, under the names the screens know them by.
    void CreateRecordingFileName();
    // False when the first slot could not start recording (no usable microphone).
    bool StartRecording();
    void ResetRecorders();
    // Slot 0 to 2; std::out_of_range for any other.
    void StartRecorder(int32_t slot);
    void StopRecording();
    void StopRecorder(int32_t slot);
    void StartRecordingAnimation();
    void StopRecordingTimer();
    void OnSlotTimer();
    void OnSecondTick();
    // Sends the slot's current recording; returns once the request is under
    // way. Automatic (manual false): counts the upload and restarts the slot,
    // and the answer counts only while the session records. Manual: sends as
    // it is, and the answer counts even after the session stopped.
    void RecognizeRecorder(int32_t slot, bool manual);

    // Both halves of a stop (slots, timers, animation) and the flag down.
    void Stop();
    // The slot whose last stopped recording lasted longest in whole seconds
    // (the lowest among equals), or -1 when none lasted a second.
    int32_t FindBestRecorder();
    // Plays the recording sent last (main thread).
    void PlayRecording();
    void StopPlayer();
    // The screen is covered by another (main thread): the session stops, and
    // answers to the requests sent so far are dropped, so that no result or
    // alert of it shows over a screen the user went on to.
    void Cover();
    // The screen is going (main thread): everything stops at once, answers
    // still under way are dropped and no hook is called any more.
    void Close();

    // What the user is told of a failed request (kUnreachableText and its kin).
    static std::string DescribeFailure(const std::exception_ptr& failure);

    bool IsRecording() const;
    int32_t ElapsedSeconds() const;
    int32_t UploadCounter() const;
    void SetUploadCounter(int32_t value);
    int32_t TickSeconds() const;
    int32_t StartCount(int32_t slot) const;
    std::string SessionTimeStamp() const;
    // The slot's current object, or none.
    std::shared_ptr<SoundRecorder> Recorder(int32_t slot) const;
    // Recognition routines sent and not yet through with their answer.
    int32_t RequestsUnderWay() const;
    const Settings& GetSettings() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace recognition
