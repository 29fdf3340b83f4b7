/*
 * A recording moves one way through its states: Prepare creates the empty file, Record only
 * changes the state, and Stop replaces the file with generated WAV bytes and notifies. Calls out
 * of order leave the state as it is, and Finished is final.
 */
#include "support/FakeRecorder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace testing_support {

namespace {

void Put32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void Put16(std::string& bytes, uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

}  // namespace

std::string FakeRecorder::WavBytes(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.size() % 2) name += '\0';  // chunks are padded to an even length
    const uint32_t dataBytes = kSamples * 2;
    std::string bytes = "RIFF";
    // The RIFF size counts everything after its own eight header bytes. For a file named a.wav the
    // name is padded from 5 to 6 bytes and the size is 4 + 24 + 14 + 3208 = 3250, so the result
    // has 3258 bytes.
    Put32(bytes, static_cast<uint32_t>(4 + (8 + 16) + (8 + name.size()) + (8 + dataBytes)));
    bytes += "WAVE";
    bytes += "fmt ";
    Put32(bytes, 16);
    Put16(bytes, 1);  // linear PCM
    Put16(bytes, 1);  // mono
    Put32(bytes, kSampleRate);
    Put32(bytes, kSampleRate * 2);
    Put16(bytes, 2);
    Put16(bytes, 16);
    bytes += "name";
    Put32(bytes, static_cast<uint32_t>(name.size()));
    bytes += name;
    bytes += "data";
    Put32(bytes, dataBytes);
    bytes.append(dataBytes, '\0');
    return bytes;
}

bool FakeRecorder::Prepare() {
    std::lock_guard lock(mutex_);
    // A repeated Prepare answers true until Record is called and false after that, and it never
    // truncates the file again.
    if (state_ != State::Created) return state_ == State::Prepared;
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    if (!file) {
        error_ = "cannot create " + path_;
        state_ = State::Finished;
        return false;
    }
    state_ = State::Prepared;
    return true;
}

bool FakeRecorder::Record() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Prepared) state_ = State::Recording;
    return state_ == State::Recording;
}

void FakeRecorder::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Recording) return;
        state_ = State::Finished;
        if (!diskFull_) std::ofstream(path_, std::ios::binary | std::ios::trunc) << WavBytes(path_);
    }
    // The lock is released first: a finished handler that runs inside this call and asks
    // IsRecording would otherwise deadlock.
    NotifyFinished(!diskFull_);
}

bool FakeRecorder::IsRecording() {
    std::lock_guard lock(mutex_);
    return state_ == State::Recording;
}

std::string FakeRecorder::ErrorText() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace testing_support
