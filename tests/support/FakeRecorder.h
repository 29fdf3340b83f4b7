#pragma once

#include "platform/audio/AudioRecorder.h"

#include <mutex>
#include <string>

namespace testing_support {

// A recorder that needs no sound device: Prepare creates its file, Stop
// writes a short silent WAV file there (16 kHz mono, with the file's own name
// in a chunk of its own, so every recording differs) and fires the finished
// event, as the real recorder does. Time plays no part.
class FakeRecorder final : public platform::audio::AudioRecorder {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kSamples = 1600;

    // With `diskFull`, Stop writes nothing and reports a recording that did not finish.
    explicit FakeRecorder(std::string path, bool diskFull = false) : path_(std::move(path)), diskFull_(diskFull) {}

    bool Prepare() override;
    bool Record() override;
    void Stop() override;
    bool IsRecording() override;
    std::string Path() const override { return path_; }
    std::string ErrorText() const override;

    // The bytes Stop writes for `path`.
    static std::string WavBytes(const std::string& path);

private:
    enum class State { Created, Prepared, Recording, Finished };

    const std::string path_;
    const bool diskFull_;
    mutable std::mutex mutex_;
    State state_ = State::Created;
    std::string error_;
};

}  // namespace testing_support
