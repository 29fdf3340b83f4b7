#include "platform/dispatch/MainThread.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs with an offscreen Qt application on its main thread.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
