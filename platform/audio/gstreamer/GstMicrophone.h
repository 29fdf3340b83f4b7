#pragma once

#include "platform/audio/Microphone.h"

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// The source end of a capture pipeline for a Microphone: the default device,
// a live test tone, or a sound file decoded once and played, looped and paced
// to real time, as a virtual microphone. Whoever launches the pipeline puts
// Description() in front of its own elements and calls Attach once it is made.
class GstMicrophone {
public:
    static constexpr double kToneFrequency = 2500.0;
    static constexpr double kToneVolume = 0.3;

    // None, with the reason in `error`, when the microphone file cannot be used;
    // `rate` and `channels` are the shape the file is decoded to.
    static std::unique_ptr<GstMicrophone> Open(const Microphone& microphone, int rate, int channels,
                                               std::string& error);
    ~GstMicrophone();
    GstMicrophone(const GstMicrophone&) = delete;
    GstMicrophone& operator=(const GstMicrophone&) = delete;

    // Pipeline elements whose last one links onward; names its source "source".
    const std::string& Description() const { return description_; }
    // Sets up the source of the launched pipeline. The pipeline must not
    // outlive this object.
    void Attach(GstElement* pipeline);

    struct FileFeed;  // the virtual microphone's state (internal)

private:
    GstMicrophone() = default;

    Microphone::Kind kind_ = Microphone::Kind::Default;
    std::string description_;
    std::unique_ptr<FileFeed> feed_;
};

}  // namespace platform::audio
