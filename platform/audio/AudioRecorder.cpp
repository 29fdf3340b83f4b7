#include "platform/audio/AudioRecorder.h"

namespace platform::audio {

void AudioRecorder::SetFinishedHandler(FinishedHandler handler) {
    std::lock_guard lock(handlerMutex_);
    finished_ = std::move(handler);
}

void AudioRecorder::NotifyFinished(bool successfully) {
    FinishedHandler handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = finished_;
    }
    // A copy: the handler may destroy this recorder (and its stored handler).
    if (handler) handler(*this, successfully);
}

}  // namespace platform::audio
