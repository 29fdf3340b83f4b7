#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Command-line options of the app, for tests and local runs.
struct LaunchOptions {
    std::optional<std::string> documents;   // --documents DIR
    std::optional<std::string> resources;   // --resources DIR
    std::optional<std::string> microphone;  // --microphone default|tone|FILE
    std::optional<std::string> position;    // --position default|none|FILE.nmea
    std::optional<std::string> service;     // --service URL (recognition service base address)
    bool exitAfterFirstScreen = false;       // --exit-after-first-screen (start-up measurement)
    bool help = false;

    // Throws std::invalid_argument naming the offending option.
    static LaunchOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();
    // A recognition service base address as requests need it: an http or https
    // URL with a host and no query, ending in '/' (added when missing, since
    // request paths are appended to it). Throws std::invalid_argument saying
    // what is wrong with any other text.
    static std::string ServiceAddress(std::string url);

    // The options this process was started with (empty until set).
    static LaunchOptions Current();
    static void SetCurrent(LaunchOptions options);
};

}  // namespace platform
