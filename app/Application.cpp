#include "app/Application.h"

#include "platform/LaunchOptions.h"
#include "platform/dispatch/MainThread.h"

#include <QApplication>

#include <iostream>
#include <stdexcept>

namespace app {

int Application::Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    platform::LaunchOptions options;
    try {
        options = platform::LaunchOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        std::cerr << e.what() << "\n" << platform::LaunchOptions::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << platform::LaunchOptions::Usage();
        return 0;
    }
    platform::LaunchOptions::SetCurrent(options);
    QApplication qtApp(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    return qtApp.exec();
}

}  // namespace app
