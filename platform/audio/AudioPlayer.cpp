/*
 * Keeps one finished handler under a mutex and calls a copy of it after unlocking, so the handler
 * may itself set another.
 */
#include "platform/audio/AudioPlayer.h"

namespace platform::audio {

void AudioPlayer::SetFinishedHandler(FinishedHandler handler) {
    std::lock_guard lock(handlerMutex_);
    finished_ = std::move(handler);
}

void AudioPlayer::NotifyFinished(bool successfully) {
    FinishedHandler handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = finished_;
    }
    if (handler) handler(*this, successfully);
}

}  // namespace platform::audio
