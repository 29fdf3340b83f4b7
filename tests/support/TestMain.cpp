#include "platform/dispatch/MainThread.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// GLib and GStreamer keep process-lifetime allocations that the leak checker
// reports once a test has started GStreamer; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n";
}

// Every test program runs with an offscreen Qt application on its main thread.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
