#pragma once

#include "platform/audio/FinishedEvent.h"

#include <functional>
#include <string>

namespace platform::audio {

// Plays one sound file (Ogg Vorbis, MPEG-4 AAC, WAV, ...). Made by AudioDevices,
// which only hands out players whose file opened as audio.
//
// The finished event fires on the main thread (posted through
// dispatch::MainThread) when playback reaches the end or breaks off; Stop
// cancels it for the playback it ends.
class AudioPlayer {
public:
    using FinishedHandler = FinishedEvent<AudioPlayer>::Handler;

    virtual ~AudioPlayer() = default;

    // Starts from the beginning unless it is playing already.
    virtual bool Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual std::string Path() const = 0;
    // Whether it is playing the file at `path` now.
    bool Plays(const std::string& path) const { return IsPlaying() && Path() == path; }

    void SetFinishedHandler(FinishedHandler handler) { finished_.Set(std::move(handler)); }

protected:
    void NotifyFinished(bool successfully) { finished_.Raise(*this, successfully); }

private:
    FinishedEvent<AudioPlayer> finished_;
};

}  // namespace platform::audio
