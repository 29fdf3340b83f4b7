#include "platform/audio/AudioDevices.h"

#include "platform/BackEndModule.h"

namespace platform::audio {

namespace {

// Stands in for the devices when the sound module cannot be loaded.
class MissingAudioDevices final : public AudioDevices {
public:
    explicit MissingAudioDevices(std::string reason) : reason_(std::move(reason)) {}

    SoundSource Source() const override { return SoundSource::Missing; }

    std::shared_ptr<AudioRecorder> CreateRecorder(const std::string&, const AudioRecorderSettings&,
                                                  std::string& error) override {
        error = reason_;
        return nullptr;
    }
    std::shared_ptr<AudioPlayer> CreatePlayer(const std::string&, std::string& error) override {
        error = reason_;
        return nullptr;
    }
    // There is no error parameter here, so the reason travels in the exception that the interface
    // promises.
    std::unique_ptr<InputQueue> CreateInputQueue(const StreamFormat&) override { throw AudioQueueError(reason_); }

private:
    std::string reason_;
};

}  // namespace

std::shared_ptr<AudioDevices> AudioDevices::CreateDefault() {
    return Load(Microphone::FromLaunchOptions(), Output::Default);
}

std::shared_ptr<AudioDevices> AudioDevices::Load(const Microphone& microphone, Output output) {
    using Maker = AudioDevices*(const Microphone&, Output);
    std::string error;
    // The module's maker returns a raw pointer, and the shared_ptr takes ownership of it at once.
    if (auto* make = BackEndModule::Load<Maker>(BackEndModule::kSound, error))
        return std::shared_ptr<AudioDevices>(make(microphone, output));
    return std::make_shared<MissingAudioDevices>(std::move(error));
}

}  // namespace platform::audio
