#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform::dispatch {
class Timer;
}

namespace recognition {

// What a screen that drives a RecordingSession shows and does for it. The
// session calls every hook on the main thread, never while it holds its own
// lock, and never once it has been closed (the screen is going), so a hook may
// use the screen's views and call back into the session.
class RecordingSessionHooks {
public:
    // The moments at which the status line changes; each screen has its own texts.
    enum class Status {
        Started,      // the record button started a session
        Stopped,      // the record button stopped it, or it could not record
        TenthSecond,  // the session's second count reached 10, 20, 30, ...
        NinthSecond,  // it reached 19, 29, 39, ...
        TimeLimit,    // the session stopped at its time limit
    };

    virtual ~RecordingSessionHooks();

    virtual void ShowStatus(Status status) = 0;
    // The circle's frame animation: endless, `secondsPerCycle` for all frames.
    virtual void StartFrameAnimation(double secondsPerCycle) = 0;
    virtual void StopFrameAnimation() = 0;
    // The buttons that lead away from the screen, locked while a session records.
    virtual void SetNavigationEnabled(bool enabled) = 0;
    // The service recognised a recording: the result screen opens without animation.
    virtual void PresentResult() = 0;
    // A request failed while recording: the screen offers to keep the
    // recording; `message` says what failed and asks.
    virtual void OfferSaveAsSpotting(const std::string& message) = 0;
    // The session could not record (no usable microphone, no room for the
    // recordings, a recording that cannot be read).
    virtual void ShowRecordingProblem(const std::string& title, const std::string& message,
                                      const std::string& button) = 0;
    // The session stopped because something failed: the status line says what,
    // in place of any listening text.
    virtual void ShowFailure(const std::string& text) = 0;
    // A repeating timer that belongs to the screen (not started), so that no
    // tick outlives it.
    virtual platform::dispatch::Timer& MakeTimer(std::chrono::milliseconds period, std::function<void()> handler) = 0;
};

}  // namespace recognition
