#pragma once

#include "platform/audio/AudioPlayer.h"

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform::audio {

// A file player on a playbin pipeline. A bus sync handler notices the end (or a
// failure) on GStreamer's thread and posts the rest to the main thread.
class GstAudioPlayer final : public AudioPlayer, public std::enable_shared_from_this<GstAudioPlayer> {
public:
    static constexpr std::chrono::milliseconds kOpenTimeout{5000};

    // Opens the file (and checks it holds sound); `silent` plays into a sink
    // that outputs nothing, still at the pace of real playback.
    static std::shared_ptr<GstAudioPlayer> Create(const std::string& path, bool silent, std::string& error);
    ~GstAudioPlayer() override;
    GstAudioPlayer(const GstAudioPlayer&) = delete;
    GstAudioPlayer& operator=(const GstAudioPlayer&) = delete;

    bool Play() override;
    void Stop() override;
    bool IsPlaying() const override { return playing_ != 0; }
    std::string Path() const override { return path_; }

private:
    GstAudioPlayer(std::string path, GstElement* playbin);

    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    void Finish(std::uint64_t playback, bool successfully);

    const std::string path_;
    GstElement* playbin_;
    std::mutex controlMutex_;  // Play, Stop and Finish; never taken on GStreamer's threads
    std::uint64_t lastPlayback_ = 0;
    bool atStart_ = true;
    std::atomic<std::uint64_t> playing_{0};  // the playback under way, 0 for none
};

}  // namespace platform::audio
