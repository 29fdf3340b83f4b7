/*
 * Install puts the test's devices into the platform, and the test's switches then decide what
 * CreateRecorder gives: an error, or a fake recorder with the current disk setting. Players come
 * from one silent GStreamer device set that is built on the first request and then reused.
 */
#include "support/FakeRecorderDevices.h"

#include "platform/Platform.h"
#include "platform/audio/GstAudioDevices.h"
#include "platform/audio/Microphone.h"
#include "support/FakeRecorder.h"

namespace testing_support {

namespace audio = platform::audio;

std::shared_ptr<FakeRecorderDevices> FakeRecorderDevices::Install() {
    auto devices = std::make_shared<FakeRecorderDevices>();
    platform::Platform::Instance().Install<audio::AudioDevices>(devices);
    return devices;
}

std::shared_ptr<audio::AudioRecorder> FakeRecorderDevices::CreateRecorder(const std::string& path,
                                                                          const audio::AudioRecorderSettings&,
                                                                          std::string& error) {
    if (microphoneMissing_) {
        error = kNoMicrophoneError;
        return nullptr;
    }
    ++made_;
    // The disk setting is copied at creation, so a recorder made before FillDisk still writes its
    // file.
    return std::make_shared<FakeRecorder>(path, diskFull_);
}

std::shared_ptr<audio::AudioPlayer> FakeRecorderDevices::CreatePlayer(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!players_)
        players_ = std::make_shared<audio::GstAudioDevices>(audio::Microphone::Tone(), audio::GstAudioDevices::Output::Silent);
    return players_->CreatePlayer(path, error);
}

std::unique_ptr<audio::InputQueue> FakeRecorderDevices::CreateInputQueue(const audio::StreamFormat&) {
    throw audio::AudioQueueError("the fake recorder devices have no input queues");
}

}  // namespace testing_support
