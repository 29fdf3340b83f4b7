#pragma once

#include "platform/audio/FinishedEvent.h"

#include <functional>
#include <string>

namespace platform::audio {

// Records the microphone into one file. Life: made (by AudioDevices) →
// Prepare (creates the file) → Record → Stop (finishes the file). A stopped
// recorder does not record again.
//
// The finished-recording event fires once per recording, on the thread of the
// call that ends it: Stop, or the first call (Record, IsRecording, Stop) that
// notices the recording broke off (then with success false). It never fires
// from a thread of its own or from the destructor, so a handler may drop the
// recorder, provided the caller keeps its own reference for the call in progress.
class AudioRecorder {
public:
    using FinishedHandler = FinishedEvent<AudioRecorder>::Handler;

    virtual ~AudioRecorder() = default;

    virtual bool Prepare() = 0;
    // True when recording runs (also when it already ran).
    virtual bool Record() = 0;
    virtual void Stop() = 0;
    virtual bool IsRecording() = 0;

    virtual std::string Path() const = 0;
    // Why the last step failed (empty when none did).
    virtual std::string ErrorText() const = 0;

    void SetFinishedHandler(FinishedHandler handler) { finished_.Set(std::move(handler)); }

protected:
    // Call without holding locks of the implementation.
    void NotifyFinished(bool successfully) { finished_.Raise(*this, successfully); }

private:
    FinishedEvent<AudioRecorder> finished_;
};

}  // namespace platform::audio
