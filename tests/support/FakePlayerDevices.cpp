/*
 * Test players are state flags behind a mutex of their own, while recorder and input queue
 * requests go to devices loaded on first need. CreatePlayer records each player it makes, Players
 * and Playing let a test find them, and Finish ends a sound and posts its event. Where both locks
 * are needed, the devices' mutex is taken before the player's.
 */
#include "support/FakePlayerDevices.h"

#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/Microphone.h"
#include "platform/dispatch/MainThread.h"

#include <filesystem>

namespace testing_support {

namespace audio = platform::audio;

bool FakePlayerDevices::Player::Play() {
    std::lock_guard lock(mutex_);
    // Only a change from silent to playing counts, so two Play calls in a row give one play.
    if (!playing_) ++plays_;
    playing_ = true;
    return true;
}

void FakePlayerDevices::Player::Stop() {
    std::lock_guard lock(mutex_);
    playing_ = false;
}

bool FakePlayerDevices::Player::IsPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

int FakePlayerDevices::Player::Plays() const {
    std::lock_guard lock(mutex_);
    return plays_;
}

void FakePlayerDevices::Player::Finish() {
    {
        std::lock_guard lock(mutex_);
        if (!playing_) return;
        playing_ = false;
    }
    // The posted task does not own the player: if it is gone when the main thread runs the task,
    // nothing is notified. weak_from_this needs a player held by a shared_ptr, as CreatePlayer
    // makes it.
    std::weak_ptr<Player> weak = weak_from_this();
    platform::dispatch::MainThread::Post([weak] {
        if (auto player = weak.lock()) player->NotifyFinished(true);
    });
}

std::shared_ptr<FakePlayerDevices> FakePlayerDevices::Install() {
    auto devices = std::make_shared<FakePlayerDevices>();
    platform::Platform::Instance().Install<audio::AudioDevices>(devices);
    return devices;
}

std::shared_ptr<audio::AudioDevices> FakePlayerDevices::Recorders() {
    // This takes the mutex itself, so callers must not hold it already.
    std::lock_guard lock(mutex_);
    if (!recorders_)
        recorders_ = audio::AudioDevices::Load(audio::Microphone::Tone(),
                                                              audio::AudioDevices::Output::Silent);
    return recorders_;
}

std::shared_ptr<audio::AudioRecorder> FakePlayerDevices::CreateRecorder(const std::string& path,
                                                                        const audio::AudioRecorderSettings& settings,
                                                                        std::string& error) {
    return Recorders()->CreateRecorder(path, settings, error);
}

std::unique_ptr<audio::InputQueue> FakePlayerDevices::CreateInputQueue(const audio::StreamFormat& format) {
    return Recorders()->CreateInputQueue(format);
}

std::shared_ptr<audio::AudioPlayer> FakePlayerDevices::CreatePlayer(const std::string& path, std::string& error) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing. A folder is
    // refused as well.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no sound file at " + path;
        return nullptr;
    }
    auto player = std::make_shared<Player>(path);
    std::lock_guard lock(mutex_);
    players_.push_back(player);
    return player;
}

std::vector<std::shared_ptr<FakePlayerDevices::Player>> FakePlayerDevices::Players() const {
    std::lock_guard lock(mutex_);
    return players_;
}

std::shared_ptr<FakePlayerDevices::Player> FakePlayerDevices::Playing() const {
    std::lock_guard lock(mutex_);
    for (auto it = players_.rbegin(); it != players_.rend(); ++it)
        if ((*it)->IsPlaying()) return *it;
    return nullptr;
}

}  // namespace testing_support
