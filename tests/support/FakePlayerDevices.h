#pragma once

#include "platform/audio/AudioDevices.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Audio devices for screen tests: recorders and input queues are the real ones
// on a test tone; players play nothing and run until the test ends their
// sound (Finish), so a test decides when a sound is over. Like the real
// devices, a player is only made for a file that exists.
class FakePlayerDevices final : public platform::audio::AudioDevices {
public:
    class Player final : public platform::audio::AudioPlayer, public std::enable_shared_from_this<Player> {
    public:
        explicit Player(std::string path) : path_(std::move(path)) {}
        bool Play() override;
        void Stop() override;
        bool IsPlaying() const override;
        std::string Path() const override { return path_; }
        int Plays() const;
        // The sound reaches its end: the finished event is posted to the main
        // thread, as the real player does.
        void Finish();

    private:
        const std::string path_;
        mutable std::mutex mutex_;
        bool playing_ = false;
        int plays_ = 0;
    };

    // Installs a new one as the platform's audio devices.
    static std::shared_ptr<FakePlayerDevices> Install();

    std::shared_ptr<platform::audio::AudioRecorder> CreateRecorder(
        const std::string& path, const platform::audio::AudioRecorderSettings& settings, std::string& error) override;
    std::shared_ptr<platform::audio::AudioPlayer> CreatePlayer(const std::string& path, std::string& error) override;
    std::unique_ptr<platform::audio::InputQueue> CreateInputQueue(const platform::audio::StreamFormat& format) override;

    // Every player made, oldest first.
    std::vector<std::shared_ptr<Player>> Players() const;
    // The newest player that plays now, or none.
    std::shared_ptr<Player> Playing() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Player>> players_;
    std::shared_ptr<platform::audio::AudioDevices> recorders_;  // made on first use

    std::shared_ptr<platform::audio::AudioDevices> Recorders();
};

}  // namespace testing_support
