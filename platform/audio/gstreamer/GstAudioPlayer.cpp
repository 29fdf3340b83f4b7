/*
 * Plays a sound file through playbin. Create opens the file in PAUSED and then installs the bus
 * handler; Play gives each playback a new number. At the end or on an error the handler clears
 * that number on GStreamer's thread and posts Finish to the main thread, which rewinds and
 * notifies unless the number is out of date.
 */
#include "platform/audio/gstreamer/GstAudioPlayer.h"

#include "platform/Log.h"
#include "platform/audio/gstreamer/GStreamer.h"
#include "platform/dispatch/MainThread.h"

#include <filesystem>

namespace platform::audio {

std::shared_ptr<GstAudioPlayer> GstAudioPlayer::Create(const std::string& path, bool silent, std::string& error) {
    if (!GStreamer::Initialize(&error)) return nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no sound file at " + path;
        return nullptr;
    }
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        error = "GStreamer's playbin is not installed";
        return nullptr;
    }
    const std::string uri = GStreamer::FileUri(std::filesystem::absolute(path, ec).string());
    g_object_set(playbin, "uri", uri.c_str(), nullptr);
    // With audio alone, playbin sets up no video output, for instance for cover art in a music
    // file.
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio");
    if (silent) {
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        // Without sync, fakesink would take the data as fast as it is decoded and the sound would
        // end almost at once.
        g_object_set(sink, "sync", TRUE, nullptr);
        g_object_set(playbin, "audio-sink", sink, nullptr);
    }
    // The player owns the pipeline from here, so the failure return below also shuts it down and
    // releases it.
    auto player = std::shared_ptr<GstAudioPlayer>(new GstAudioPlayer(path, playbin));

    // Open the file now so that a file that is not sound is refused here.
    GstBus* bus = gst_element_get_bus(playbin);
    // Reaching PAUSED needs decoded data, which shows that the file is readable. If the result is
    // still ASYNC after the wait, the time ran out.
    GstStateChangeReturn result = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(playbin, nullptr, nullptr, kOpenTimeout.count() * GST_MSECOND);
    auto failure = GStreamer::PopError(bus);
    gint audioStreams = 0;
    g_object_get(playbin, "n-audio", &audioStreams, nullptr);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC || failure || audioStreams < 1) {
        error = "cannot play " + path + ": " + failure.value_or("no sound in the file");
        gst_object_unref(bus);
        return nullptr;
    }
    while (GstMessage* old = gst_bus_pop(bus)) gst_message_unref(old);
    // Installed after the checks above: the handler drops the messages it sees, so PopError would
    // have found no error on the bus.
    gst_bus_set_sync_handler(bus, &GstAudioPlayer::OnBusMessage, player.get(), nullptr);
    gst_object_unref(bus);
    return player;
}

GstAudioPlayer::GstAudioPlayer(std::string path, GstElement* playbin) : path_(std::move(path)), playbin_(playbin) {
    gst_object_ref_sink(playbin_);
}

GstAudioPlayer::~GstAudioPlayer() {
    // NULL comes first because it ends the streaming threads, which may be calling the handler
    // with a raw pointer to this player.
    gst_element_set_state(playbin_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(playbin_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(playbin_);
}

bool GstAudioPlayer::Play() {
    std::lock_guard lock(controlMutex_);
    if (playing_ != 0) return true;
    // The last playback has ended but its Finish has not run yet, or the last start failed; READY
    // rewinds to the beginning.
    if (!atStart_) gst_element_set_state(playbin_, GST_STATE_READY);
    atStart_ = false;
    // Marked before the state change: a very short sound may end at once.
    playing_ = ++lastPlayback_;
    if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        playing_ = 0;
        return false;
    }
    return true;
}

void GstAudioPlayer::Stop() {
    std::lock_guard lock(controlMutex_);
    // Voids a Finish already posted: if playback 3 has ended and Stop moves the count to 4,
    // Finish(3) returns without notifying.
    ++lastPlayback_;
    playing_ = 0;
    gst_element_set_state(playbin_, GST_STATE_READY);
    atStart_ = true;
}

GstBusSyncReply GstAudioPlayer::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return GST_BUS_DROP;
    auto* self = static_cast<GstAudioPlayer*>(data);
    const bool ok = type == GST_MESSAGE_EOS;
    if (!ok) platform::LogLine("Audio player: " + self->path_ + ": " + GStreamer::ErrorText(message));
    // Taking the number and clearing it in one step means an error followed by an end of stream
    // posts just one Finish.
    const std::uint64_t playback = self->playing_.exchange(0);
    if (playback == 0) return GST_BUS_DROP;
    // Empty while the player is being destroyed: then nobody is told.
    std::weak_ptr<GstAudioPlayer> weak = self->weak_from_this();
    dispatch::MainThread::Post([weak, playback, ok] {
        if (auto player = weak.lock()) player->Finish(playback, ok);
    });
    return GST_BUS_DROP;
}

void GstAudioPlayer::Finish(std::uint64_t playback, bool successfully) {
    {
        std::lock_guard lock(controlMutex_);
        if (playback != lastPlayback_) return;  // stopped or restarted since
        gst_element_set_state(playbin_, GST_STATE_READY);
        atStart_ = true;
    }
    // Called after the lock is released, because a listener that calls Play or Stop would
    // otherwise deadlock on controlMutex_.
    NotifyFinished(successfully);
}

}  // namespace platform::audio
