#pragma once

#include "platform/audio/AudioDevices.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace testing_support {

// Audio devices whose recorders are FakeRecorders (or none, as on a machine
// without a microphone); players are real ones with silent output.
class FakeRecorderDevices final : public platform::audio::AudioDevices {
public:
    static constexpr const char* kNoMicrophoneError = "no capture device";

    // Installs a new one as the platform's audio devices.
    static std::shared_ptr<FakeRecorderDevices> Install();

    std::shared_ptr<platform::audio::AudioRecorder> CreateRecorder(
        const std::string& path, const platform::audio::AudioRecorderSettings& settings, std::string& error) override;
    std::shared_ptr<platform::audio::AudioPlayer> CreatePlayer(const std::string& path, std::string& error) override;
    std::unique_ptr<platform::audio::InputQueue> CreateInputQueue(const platform::audio::StreamFormat& format) override;

    // From now on no recorder can be made.
    void RemoveMicrophone() { microphoneMissing_ = true; }
    // From now on recordings end as on a full disk: nothing is written after
    // the empty file that Prepare made, and the recorder says it did not finish.
    void FillDisk() { diskFull_ = true; }
    int RecordersMade() const { return made_; }

private:
    std::atomic<bool> microphoneMissing_{false};
    std::atomic<bool> diskFull_{false};
    std::atomic<int> made_{0};
    std::mutex mutex_;
    std::shared_ptr<platform::audio::AudioDevices> players_;
};

}  // namespace testing_support
