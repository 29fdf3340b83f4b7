#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// GLib and GStreamer keep process-lifetime allocations that the leak checker
// reports once a test has started GStreamer; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n"
           // A library that a GStreamer plugin pulls in leaks at load time.
           "leak:libsrt-gnutls.so\n"
           // Fontconfig's caches, filled when a worker thread first draws text, live
           // until exit; whether they are still reachable then depends on timing.
           "leak:libfontconfig.so\n";
}

// Every test program runs with an offscreen Qt application on its main thread,
// and with data, configuration and cache folders of its own, so no test reads or
// writes the user's real ones.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path home = fs::temp_directory_path() / ("sivarond-test-home-" + std::to_string(::getpid()));
    fs::create_directories(home / "data");
    fs::create_directories(home / "config");
    fs::create_directories(home / "cache");
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

    int result = 0;
    {
        QApplication app(argc, argv);
        platform::dispatch::MainThread::BindToCurrentThread();
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        // Workers (thumbnails, requests) stop before the Qt application they may draw with goes.
        platform::Platform::Instance().Shutdown();
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return result;
}
