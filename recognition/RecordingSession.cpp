/*
 * Runs a recording session that records in three overlapping slots and sends each finished slot
 * for recognition until a bird is recognised, a request fails, the time limit passes or someone
 * stops it. RecordingSession is a thin front; the work is in Shared, which requests hold by shared
 * pointer so that they can end after the screen is gone. A slot timer rotates the recorders, a
 * second timer drives the status texts, and RecognizeRecorder hands the audio to RecognitionState.
 * One mutex guards the session's fields, and what the screen must show goes through OnMain to the
 * main thread. Closing is final: late answers then find the session closed and are dropped.
 */
#include "recognition/RecordingSession.h"

#include "core/location/LocationService.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "core/support/Logger.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/audio/AudioDevices.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Task.h"
#include "platform/dispatch/Timer.h"
#include "platform/net/HttpError.h"

#include <QPointer>

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace recognition {

using platform::dispatch::MainThread;
using platform::dispatch::Task;
using platform::dispatch::Timer;
using Status = RecordingSessionHooks::Status;

namespace {

const char* FlagText(bool flag) { return flag ? "True" : "False"; }

// localtime_r fills the caller's own structure, so concurrent calls do not share a buffer. Output
// that does not fit the 32 bytes gives length 0 and thus an empty stamp.
std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, RecordingSession::kTimeStampFormat, &local);
    return std::string(text, length);
}

void SendEvent(const char* action, int32_t uploadCounter) {
    auto kit = platform::Platform::Instance().Get<platform::analytics::Kit>();
    auto tracker = kit ? kit->DefaultTracker() : nullptr;
    // Without an analytics kit or tracker the event is silently skipped.
    if (!tracker) return;
    tracker->Send(platform::analytics::Hit::Event(RecordingSession::kEventCategory, action,
                                                  RecordingSession::kUploadLabelPrefix + std::to_string(uploadCounter),
                                                  core::AnalyticsTracker::kEventValue));
}

void CheckSlot(int32_t slot) {
    // Guards the array accesses that follow; callers that prefer to ignore a bad slot test the
    // range themselves.
    if (slot < 0 || slot >= RecordingSession::kSlotCount)
        throw std::out_of_range("recorder slot " + std::to_string(slot) + " does not exist");
}

}  // namespace

// The session's fields and steps. Requests under way and the screen's timers
// hold it, so it may outlive the RecordingSession that the screen owns; once
// closed it only finishes what is running and touches nothing outside itself.
struct RecordingSession::Shared : std::enable_shared_from_this<Shared> {
    Shared(RecordingSessionHooks& hooks, const QObject* owner, Settings settings)
        : hooks(&hooks), owner(owner), settings(settings) {}

    // Main thread only: Close clears it there, and hooks run there.
    RecordingSessionHooks* hooks;
    // Turns null by itself when the screen object is destroyed.
    const QPointer<const QObject> owner;
    // Never changes after construction, so any thread may read it without the lock.
    const Settings settings;
    std::shared_ptr<platform::audio::AudioPlayer> player;  // main thread only

    mutable std::mutex mutex;  // guards everything below
    bool closed = false;
    // An entry is null until its slot first starts, and each start puts a new object there.
    std::array<std::shared_ptr<SoundRecorder>, kSlotCount> recorders;
    // Starts per slot since the last reset. The number is handed to the recorder and later picks
    // out the recording that start made.
    std::array<int32_t, kSlotCount> startCounts{};
    Timer* slotTimer = nullptr;  // the screen's; cleared by Close before the screen disposes them
    Timer* tickTimer = nullptr;
    std::string sessionTimeStamp;
    // The session's own flag, apart from what the recorders report. Automatic answers that arrive
    // while it is false are ignored.
    bool isRecording = false;
    // Counted in slot timer steps, not read from a clock.
    int32_t elapsedSeconds = 0;
    // Number of automatic uploads; a manual one reuses the current number.
    int32_t uploadCounter = 0;
    int32_t tickSeconds = 0;
    int32_t requestsUnderWay = 0;
    uint64_t covers = 0;  // times the screen was covered: a request remembers the count it went out with

    // Called in places with the mutex held, so it must never lock it.
    void Log(const std::string& line) const {
        if (settings.straightConsoleLines)
            platform::LogLine(line);
        else
            core::Logger::Log(line);
    }

    // Runs `work` with the hooks on the main thread: at once when called
    // there, otherwise posted, and dropped once the screen or the session is gone.
    void OnMain(std::function<void(RecordingSessionHooks&)> work) {
        // The weak pointer keeps queued work from holding the session alive. The hooks are tested
        // when the work runs, not when it is posted, because Close may come in between.
        auto run = [weak = weak_from_this(), work = std::move(work)] {
            auto self = weak.lock();
            if (self && self->hooks) work(*self->hooks);
        };
        // On the main thread the work runs before this returns. Callers must therefore not hold
        // the mutex, as the work may lock it and it is not recursive.
        if (MainThread::IsMainThread())
            run();
        else
            MainThread::Post(owner, std::move(run));
    }

    bool Recording() const {
        std::lock_guard lock(mutex);
        return isRecording;
    }
    void SetRecording(bool value) {
        std::lock_guard lock(mutex);
        // Once closed, the flag stays false.
        if (!closed) isRecording = value;
    }

    // True when the slot's new object records.
    bool StartRecorderLocked(int32_t slot) {
        CheckSlot(slot);
        // Raised before the start, so the first recording after a reset is number 1.
        const int32_t n = ++startCounts[slot];
        // Whoever still holds the slot's previous recorder keeps that object; only the array entry
        // changes.
        auto recorder = std::make_shared<SoundRecorder>(slot);
        recorders[slot] = recorder;
        recorder->StartRecording(n);
        return recorder->Recorder() && recorder->Recorder()->IsRecording();
    }

    // Needs the mutex held. A slot out of range or never started is ignored, where
    // StartRecorderLocked would throw.
    void StopRecorderLocked(int32_t slot) {
        if (slot >= 0 && slot < kSlotCount && recorders[slot]) recorders[slot]->StopRecording();
    }

    void CreateRecordingFileName() {
        // The stamp is sent with every request until the next call replaces it.
        std::string stamp = LocalTimeStamp();
        {
            std::lock_guard lock(mutex);
            sessionTimeStamp.clear();
            sessionTimeStamp = stamp;
        }
        Log(kTimeStampLog + stamp);
    }

    void ResetRecorders() {
        std::lock_guard lock(mutex);
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            startCounts[slot] = 0;
            // Lengths left from an earlier session would otherwise win in FindBestRecorder; zero
            // is never chosen there.
            if (recorders[slot]) recorders[slot]->SetLastRecordingSeconds(0);
        }
    }

    bool StartRecording() {
        Log(kStartLog);
        if (settings.restartsLocation) {
            if (auto locator = core::AppStatics::Locator()) locator->StartUpdating();
        }
        // Must come before slot 0 starts: the clean-up spares only listed recordings, and the new
        // one is not on the list.
        DeleteEarlierRecordings();
        ResetRecorders();
        bool firstSlotRecords = false;
        {
            std::lock_guard lock(mutex);
            // Checked under the same lock as the start, so a closed session cannot get a recorder
            // going.
            if (closed) return false;
            uploadCounter = 0;
            firstSlotRecords = StartRecorderLocked(0);
            elapsedSeconds = 0;
        }
        // Without a timer, as when called off the main thread, slot 0 records but the rotation
        // never begins. The handler's weak pointer lets the session go while the screen still owns
        // the timer.
        Timer* timer = MakeTimer(kSlotPeriod, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->OnSlotTimer();
        });
        if (timer) {
            std::lock_guard lock(mutex);
            slotTimer = timer;
            if (!closed) timer->Start();
        }
        // Tells whether slot 0 records. The timer may be running even when it does not, so the
        // caller has to stop the session on false.
        return firstSlotRecords;
    }

    // One session at a time records, so every slot recording in the folder is
    // an earlier session's. Kept: those a spotting names, and the one the
    // state names as current (the screens play and keep it until this session
    // sends its first).
    void DeleteEarlierRecordings() {
        std::vector<std::filesystem::path> kept;
        if (auto current = RecognitionState::Instance().RecordingPath()) kept.emplace_back(*current);
        try {
            if (const auto& spottings = core::SpottingManager::Instance().Spottings())
                for (const auto& spotting : spottings->Items())
                    if (spotting && spotting->RecordingPath()) kept.emplace_back(*spotting->RecordingPath());
            SoundRecorder::DeleteSlotRecordingsExcept(kept);
            Log(kCleanUpLog);
        } catch (const std::exception& e) {
            Log(std::string(kCleanUpLog) + ": not all: " + e.what());  // the session records all the same
        }
    }

    Timer* MakeTimer(std::chrono::milliseconds period, std::function<void()> handler) {
        // The thread is tested first because hooks may be read on the main thread only. Null also
        // means the session has been closed.
        if (!MainThread::IsMainThread() || !hooks) return nullptr;
        return &hooks->MakeTimer(period, std::move(handler));
    }

    void StartRecordingAnimation() {
        // Set before the tick timer starts, since status texts are shown only while this is true.
        SetRecording(true);
        OnMain([](RecordingSessionHooks& hooks) { hooks.SetNavigationEnabled(false); });
        {
            std::lock_guard lock(mutex);
            tickSeconds = 0;
        }
        Timer* timer = MakeTimer(kTickPeriod, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->OnSecondTick();
        });
        if (timer) {
            std::lock_guard lock(mutex);
            tickTimer = timer;
            if (!closed) timer->Start();
        }
        OnMain([seconds = settings.animationSecondsPerCycle](RecordingSessionHooks& hooks) {
            hooks.StartFrameAnimation(seconds);
        });
    }

    // Ends the animation, the navigation lock and the second ticks. The recorders, the slot timer
    // and the recording flag are left to the other steps.
    void StopRecordingTimer() {
        OnMain([](RecordingSessionHooks& hooks) {
            hooks.StopFrameAnimation();
            hooks.SetNavigationEnabled(true);
        });
        std::lock_guard lock(mutex);
        if (tickTimer) tickTimer->Stop();
    }

    // Stops the recorders and the rotation but not the recording flag, which Stop or the caller
    // clears.
    void StopRecording() {
        {
            std::lock_guard lock(mutex);
            for (auto& recorder : recorders)
                if (recorder) recorder->StopRecording();
            if (slotTimer) slotTimer->Stop();
        }
        Log(kStoppedLog);
    }

    // Requests under way are not cancelled; clearing the flag makes Recognize ignore their
    // automatic answers.
    void Stop() {
        StopRecordingTimer();
        StopRecording();
        SetRecording(false);
    }

    void OnSlotTimer() {
        int32_t elapsed = 0;
        {
            std::lock_guard lock(mutex);
            // Depending on the settings, a tick outside a recording session is either ignored or
            // still moves the rotation on.
            if (closed || (settings.slotTickNeedsRecording && !isRecording)) return;
            elapsedSeconds += kSlotStepSeconds;
            // Copied so that the switch runs unlocked, because RecognizeRecorder takes the mutex
            // itself.
            elapsed = elapsedSeconds;
        }
        // Slot 0 runs from the start, slot 1 joins at 4 seconds and slot 2 at 8. From then on each
        // is sent and restarted when its turn comes round again, so the recordings overlap and a
        // call cut at the edge of one can lie inside another.
        switch (elapsed % kRotationSeconds) {
            case 0:
                RecognizeRecorder(0, false);
                break;
            case 4:
                // On the first turn the slot has nothing to send yet, and sending it would end the
                // session with an error.
                if (elapsed == 4) {
                    std::lock_guard lock(mutex);
                    StartRecorderLocked(1);
                } else {
                    RecognizeRecorder(1, false);
                }
                break;
            case 8:
                // Same distinction for slot 2: the first pass starts it, later ones send it.
                if (elapsed == 8) {
                    std::lock_guard lock(mutex);
                    StartRecorderLocked(2);
                } else {
                    RecognizeRecorder(2, false);
                }
                break;
            default:
                break;
        }
    }

    void OnSecondTick() {
        int32_t seconds = 0;
        {
            std::lock_guard lock(mutex);
            if (closed) return;
            // The first tick counts as 1.
            seconds = ++tickSeconds;
        }
        Log(kTickLog + std::to_string(seconds));
        // A stop between the tick and its turn on the main thread leaves the
        // stop's own text: a stopped session shows no listening text.
        const auto show = [this](Status status) {
            // The captured this stays valid because OnMain runs the work while holding a shared
            // pointer to the session.
            OnMain([this, status](RecordingSessionHooks& hooks) {
                if (Recording()) hooks.ShowStatus(status);
            });
        };
        // Second 10 shows the tenth-second text, 19 the ninth-second one, 20 the tenth again.
        // Second 9 shows nothing, as the ninth-second text starts after 10.
        if (seconds % 10 == 0) show(Status::TenthSecond);
        if (seconds > 10 && seconds % 10 == 9) show(Status::NinthSecond);
    }

    // Stops a slot, reads its audio, restarts it unless the send is manual, and fires the request.
    // All of this up to the request happens under one lock, so number, stamp and cover count
    // belong to the same moment.
    void RecognizeRecorder(int32_t slot, bool manual) {
        std::string audio;
        std::string stamp;
        int32_t counter = 0;
        uint64_t coversAtSend = 0;
        try {
            std::lock_guard lock(mutex);
            if (closed) return;
            CheckSlot(slot);
            // Recording must end before the audio is read.
            StopRecorderLocked(slot);
            // Read before the restart below, which raises the count and would point to the new
            // recording.
            const int32_t n = startCounts[slot];
            Log(kSlotLog + std::to_string(slot) + kStartNumberLog + std::to_string(n));
            const auto& recorder = recorders[slot];
            if (!recorder) throw std::runtime_error("the slot has not recorded yet");
            audio = recorder->EncodeAsBase64(n);
            // Takes the state's mutex while the session's is held. Code in RecognitionState must
            // therefore never call into a session under its own lock.
            RecognitionState::Instance().SetRecordingPath(recorder->FindRecording(n));
            // A manual send neither restarts the slot nor raises the upload number.
            if (manual) {
                Log(kManualLog + std::string(FlagText(manual)));
            } else {
                ++uploadCounter;
                Log(kUploadLog + std::to_string(elapsedSeconds));
                StartRecorderLocked(slot);
            }
            counter = uploadCounter;
            RecognitionState::Instance().SetUploadCounter(counter);
            stamp = sessionTimeStamp;
            coversAtSend = covers;
            // Last in the block, so an exception above leaves the count untouched.
            ++requestsUnderWay;
        } catch (const std::exception& e) {
            // Nothing to send: a session that goes on would only fail again
            // with every slot and never reach its time limit.
            Log(kUnreadableLog + std::string(e.what()));
            // The lock was released on leaving the try block, which is what allows Stop to take
            // it.
            Stop();
            OnMain([](RecordingSessionHooks& hooks) {
                hooks.ShowFailure(kUnreadableStatus);
                hooks.ShowRecordingProblem(kProblemTitle, kUnreadableMessage, kCommonButtonText);
            });
            return;
        }
        // The request owns a shared pointer to the session, so its steps after the wait always
        // have an object to work on.
        platform::dispatch::FireAndForget(
            Recognize(shared_from_this(), std::move(audio), counter, std::move(stamp), manual, coversAtSend));
    }

    // Static with the session as a parameter: the coroutine frame keeps that copy, whereas a
    // member function would keep a bare pointer. After the answer it checks in turn for a closed
    // session, a covered screen, a failure and a stop.
    static Task<void> Recognize(std::shared_ptr<Shared> self, std::string audio, int32_t counter, std::string stamp,
                                bool manual, uint64_t coversAtSend) {
        // Lowers the count on every way out, the early returns included. It is destroyed before
        // the parameter self, so its reference is still good.
        struct Done {
            Shared& shared;
            ~Done() {
                std::lock_guard lock(shared.mutex);
                --shared.requestsUnderWay;
            }
        } done{*self};
        // Kept for later, so that closed and covered sessions drop a failure just as they drop an
        // answer.
        std::exception_ptr failure;
        bool recognised = false;
        try {
            const auto position = core::AppStatics::Position();
            recognised = co_await RecognitionState::Instance().RequestRecognition(
                std::move(audio), position.latitude, position.longitude, counter,
                core::UserSettings::Instance().UniqueId(), std::move(stamp));
        } catch (...) {
            failure = std::current_exception();
        }
        if (self->Closed()) co_return;
        if (self->CoveredSince(coversAtSend)) {
            self->Log(kCoveredLog);
            co_return;
        }
        bool failureShown = false;
        if (failure) {
            failureShown = self->Failed(failure);
        } else if (!manual && !self->Recording()) {
            co_return;
        } else if (recognised) {
            // Uses the session's current number, which may be higher than the number this request
            // went out with.
            SendEvent(kRecognisedAction, self->Counter());
            self->StopRecordingTimer();
            self->StopRecording();
            self->SetRecording(false);
            // The result is already in RecognitionState, stored before the request returned true.
            self->OnMain([](RecordingSessionHooks& hooks) { hooks.PresentResult(); });
        } else {
            self->Log(kNegativeLog);
        }
        // The failure, once shown, keeps the status line: it says more than the time limit.
        self->CheckTimeLimit(!failureShown);
    }

    bool Closed() const {
        std::lock_guard lock(mutex);
        return closed;
    }
    int32_t Counter() const {
        std::lock_guard lock(mutex);
        return uploadCounter;
    }

    bool CoveredSince(uint64_t count) const {
        std::lock_guard lock(mutex);
        // A request sent at count 2 is dropped once the count reads 3. A plain flag would not do,
        // as a new session would have to clear it while old requests are still out.
        return covers != count;
    }

    // Stops a session that records and offers to keep its recording, saying
    // what failed; true when it did. Only the first of several failures
    // under way finds the session recording, so only one offer shows.
    bool Failed(const std::exception_ptr& failure) {
        std::string what = "unknown failure";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        Log(kFailedLog + what);
        bool stopping = false;
        {
            // Testing and clearing the flag in one locked step is what lets exactly one of several
            // simultaneous failures go on.
            std::lock_guard lock(mutex);
            stopping = isRecording && !closed;
            isRecording = false;
        }
        Log(kRecordingFlagLog + std::string(FlagText(stopping)));
        // The failure has been logged but not shown, which tells the caller that the status line
        // is still free.
        if (!stopping) return false;
        StopRecordingTimer();
        StopRecording();
        // The text is made here, so the posted work carries a string and not the exception.
        OnMain([told = DescribeFailure(failure)](RecordingSessionHooks& hooks) {
            hooks.ShowFailure(told);
            hooks.OfferSaveAsSpotting(told + ". " + kKeepQuestion);
        });
        return true;
    }

    // Runs after an answer or a failure, not on a timer, so a session ends with the first such
    // event at or beyond the limit. The elapsed time stays as it is after a stop, until
    // StartRecording sets it to zero.
    void CheckTimeLimit(bool showStatus) {
        {
            std::lock_guard lock(mutex);
            if (elapsedSeconds < kTimeLimitSeconds) return;
        }
        SendEvent(kTimeLimitAction, Counter());
        Log(kTimeLimitLog);
        StopRecordingTimer();
        StopRecording();
        SetRecording(false);
        if (showStatus) OnMain([](RecordingSessionHooks& hooks) { hooks.ShowStatus(Status::TimeLimit); });
        Log(kTimeLimitLog);
    }

    // One button for both directions: a press while recording stops, otherwise a new session
    // starts.
    void RecordAction() {
        auto& state = RecognitionState::Instance();
        // Both marks belong to the previous result, so a press clears them whether it starts or
        // stops.
        state.SetReportSent(false);
        state.SetResultSaved(false);
        if (Recording()) {
            core::AnalyticsTracker::TrackFixedEvent6();
            Stop();
            OnMain([](RecordingSessionHooks& hooks) { hooks.ShowStatus(Status::Stopped); });
            return;
        }
        core::AnalyticsTracker::TrackFixedEvent7();
        // The stamp must exist before recording starts, as requests copy it when they are sent.
        CreateRecordingFileName();
        OnMain([](RecordingSessionHooks& hooks) { hooks.ShowStatus(Status::Started); });
        core::AnalyticsTracker::TrackFixedEvent8();
        // The outcome is judged after the animation has begun, so that Stop below undoes flag,
        // timers and navigation in one go.
        const bool records = StartRecording();
        StartRecordingAnimation();
        if (!records) {
            // Said at once, with its real cause: a session that records
            // nothing would only fail later.
            std::string status = kNoMicrophoneStatus;
            // The missing microphone is the default case; the branches below replace both texts
            // when the recorder names another cause.
            std::string message = kNoMicrophoneMessage;
            {
                std::lock_guard lock(mutex);
                const auto& first = recorders[0];
                if (first) Log(kNoMicrophoneLog + first->FailureText());
                // No recorder object at all, as when the session was closed first, counts as a
                // recorder failure.
                const auto failure = first ? first->LastFailure() : SoundRecorder::Failure::Recorder;
                const std::string cause = first ? " (" + first->FailureText() + ")." : std::string(".");
                if (failure == SoundRecorder::Failure::Storage) {
                    status = kStorageStatus;
                    message = kStorageMessage + SoundRecorder::RecordingsFolder().string() + cause;
                } else if (failure == SoundRecorder::Failure::MicrophoneFile) {
                    status = kMicrophoneFileStatus;
                    // The recorder exists in this branch, since its absence was mapped to another
                    // failure. A full stop is added only where the reason lacks one, so the advice
                    // starts a new sentence.
                    std::string reason = first->FailureText();
                    if (reason.empty() || reason.back() != '.') reason += '.';
                    message = kMicrophoneFileMessage + reason + kMicrophoneFileAdvice;
                } else if (failure == SoundRecorder::Failure::SoundMissing) {
                    status = kNoSoundStatus;
                    // An empty message suppresses the dialog and leaves just the status line.
                    message.clear();
                }
            }
            // Outside the block above because Stop locks the mutex itself.
            Stop();
            OnMain([status, message](RecordingSessionHooks& hooks) {
                hooks.ShowFailure(status);
                if (!message.empty()) hooks.ShowRecordingProblem(kProblemTitle, message, kCommonButtonText);
            });
        }
    }

    // Gives the slot with the longest last recording, or -1 when no slot has a length above zero.
    // Callers must test for -1 before using it as a slot.
    int32_t FindBestRecorder() {
        int32_t best = -1;
        int32_t longest = 0;
        {
            std::lock_guard lock(mutex);
            for (int32_t slot = 0; slot < kSlotCount; ++slot) {
                if (!recorders[slot]) continue;
                const int32_t length = recorders[slot]->LastRecordingSeconds();
                Log(kSlotLog + std::to_string(slot) + kSlotLengthLog + std::to_string(length));
                // Strictly greater, so the lowest slot wins a tie: lengths 5, 9, 9 give slot 1.
                if (length > longest) {
                    longest = length;
                    best = slot;
                }
            }
        }
        Log(kBestSlotLog + std::to_string(best) + kSlotLengthLog + std::to_string(longest));
        core::AnalyticsTracker::TrackFixedEvent14();
        return best;
    }

    // Main thread only, like the player it touches.
    void StopPlayer() {
        if (player && player->IsPlaying()) player->Stop();
    }

    void PlayRecording() {
        Log(kPlayLog);
        core::AnalyticsTracker::TrackFixedEvent1();
        // The old player is silenced before its pointer is replaced, so two recordings do not
        // sound together.
        StopPlayer();
        const std::string path = RecognitionState::Instance().RecordingPath().value_or(std::string());
        std::string error;
        player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(path, error);
        // After a failed creation the session has no player, and the reason goes to the log only.
        if (!player) {
            Log(kCannotPlayLog + path + ": " + error);
            return;
        }
        // Works on the player it is given and captures nothing, so the handler does not keep the
        // player alive.
        player->SetFinishedHandler([](platform::audio::AudioPlayer& finished, bool) { finished.Stop(); });
        player->Play();
    }

    // Stops the session and makes requests already sent stale: their answers and failures no
    // longer reach the screen, even if a new session is recording by then.
    void Cover() {
        Stop();
        std::lock_guard lock(mutex);
        ++covers;
    }

    // Main thread only. Clearing the hooks first makes work still queued for the screen do
    // nothing.
    void Close() {
        hooks = nullptr;
        StopPlayer();
        player.reset();
        std::lock_guard lock(mutex);
        // A repeated call ends here, as when the destructor follows an explicit Close.
        if (closed) return;
        closed = true;
        isRecording = false;
        for (auto& recorder : recorders)
            if (recorder) recorder->StopRecording();
        // The timers are the screen's and go with it.
        if (slotTimer) slotTimer->Stop();
        if (tickTimer) tickTimer->Stop();
        // Answers may still arrive after this; with null pointers they cannot touch timers the
        // screen has disposed of.
        slotTimer = nullptr;
        tickTimer = nullptr;
    }
};

RecordingSession::RecordingSession(RecordingSessionHooks& hooks, const QObject* owner, Settings settings)
    : shared_(std::make_shared<Shared>(hooks, owner, settings)) {}

// Closes the session but does not necessarily destroy Shared, which lives until the last request
// lets go.
RecordingSession::~RecordingSession() { Close(); }

void RecordingSession::RecordAction() { shared_->RecordAction(); }
void RecordingSession::CreateRecordingFileName() { shared_->CreateRecordingFileName(); }
bool RecordingSession::StartRecording() { return shared_->StartRecording(); }
void RecordingSession::ResetRecorders() { shared_->ResetRecorders(); }

// Locks here because the Locked functions expect the mutex to be held already. A bad slot throws.
void RecordingSession::StartRecorder(int32_t slot) {
    std::lock_guard lock(shared_->mutex);
    shared_->StartRecorderLocked(slot);
}

void RecordingSession::StopRecording() { shared_->StopRecording(); }

void RecordingSession::StopRecorder(int32_t slot) {
    std::lock_guard lock(shared_->mutex);
    shared_->StopRecorderLocked(slot);
}

void RecordingSession::StartRecordingAnimation() { shared_->StartRecordingAnimation(); }
void RecordingSession::StopRecordingTimer() { shared_->StopRecordingTimer(); }
void RecordingSession::OnSlotTimer() { shared_->OnSlotTimer(); }
void RecordingSession::OnSecondTick() { shared_->OnSecondTick(); }
void RecordingSession::RecognizeRecorder(int32_t slot, bool manual) { shared_->RecognizeRecorder(slot, manual); }
void RecordingSession::Stop() { shared_->Stop(); }
int32_t RecordingSession::FindBestRecorder() { return shared_->FindBestRecorder(); }
void RecordingSession::PlayRecording() { shared_->PlayRecording(); }
void RecordingSession::StopPlayer() { shared_->StopPlayer(); }
void RecordingSession::Cover() { shared_->Cover(); }
void RecordingSession::Close() { shared_->Close(); }

// Turns a failure into a text for the user, without a closing full stop because Failed adds its
// own. The pointer must hold an exception.
std::string RecordingSession::DescribeFailure(const std::exception_ptr& failure) {
    using platform::net::HttpError;
    try {
        // Rethrowing is the way to reach the exception's type behind the pointer.
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        switch (e.GetKind()) {
            case HttpError::Kind::Status:
                // A 503 answer, for example, ends in "(status 503)".
                return kErrorAnswerText + std::string(" (status ") + std::to_string(e.Status()) + ")";
            case HttpError::Kind::TooLarge:
            case HttpError::Kind::Redirect:
                return kUnreadableAnswerText;
            case HttpError::Kind::Interrupted:
                return kBrokeOffText;
            case HttpError::Kind::Timeout:
                // A time-out after the service was reached reads differently from one where it
                // never was.
                return e.Reached() ? kStoppedAnsweringText : kUnreachableText;
            default:  // no connection, or a request that could not go out
                return kUnreachableText;
        }
    } catch (...) {
        // The request's own failures are the client's; anything else came of reading the answer.
        return kUnreadableAnswerText;
    }
}

bool RecordingSession::IsRecording() const { return shared_->Recording(); }

int32_t RecordingSession::ElapsedSeconds() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->elapsedSeconds;
}

int32_t RecordingSession::UploadCounter() const { return shared_->Counter(); }

// Holds until the next automatic upload raises it or StartRecording sets it to zero.
void RecordingSession::SetUploadCounter(int32_t value) {
    std::lock_guard lock(shared_->mutex);
    shared_->uploadCounter = value;
}

int32_t RecordingSession::TickSeconds() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tickSeconds;
}

int32_t RecordingSession::StartCount(int32_t slot) const {
    // Needs no session state, so it runs before the lock.
    CheckSlot(slot);
    std::lock_guard lock(shared_->mutex);
    return shared_->startCounts[slot];
}

std::string RecordingSession::SessionTimeStamp() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sessionTimeStamp;
}

// Null for a slot that has not started. The next start replaces the slot's object, so a pointer
// kept from here may belong to an earlier recording.
std::shared_ptr<SoundRecorder> RecordingSession::Recorder(int32_t slot) const {
    CheckSlot(slot);
    std::lock_guard lock(shared_->mutex);
    return shared_->recorders[slot];
}

// Counts requests until their coroutine ends, including those whose answer will be dropped.
int32_t RecordingSession::RequestsUnderWay() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requestsUnderWay;
}

// The reference lasts as long as the session's shared part and needs no lock, as the settings are
// constant.
const RecordingSession::Settings& RecordingSession::GetSettings() const { return shared_->settings; }

}  // namespace recognition
