// The floor under the launch, for startup_bench: the start screen's layout
// built by the app's own layout loader into a phone-sized window, and nothing
// else of the app (no storyboard, screen logic, services, catalogue or scaled
// canvas). What the app takes beyond this window is its own launch work; what
// this window takes beyond the empty one is showing that layout at all. Prints
// the same line as the app once its first frame is painted, then quits.
#include "FirstFrameWindow.h"
#include "platform/Files.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/graphics/Fonts.h"
#include "platform/ui/storyboard/LayoutLoader.h"

#include <QApplication>
#include <QWidget>

#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 568;
constexpr const char* kStartScreenLayout = "IntroScene.ui";

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    platform::graphics::Fonts::LoadInBackground();

    int result = 1;
    {
        const auto folder = platform::Files::ResourcesFolder();
        platform::ui::LayoutLoader loader(folder);
        std::string error;
        std::unique_ptr<QWidget> screen = loader.Load(folder / kStartScreenLayout, error);
        if (!screen) {
            std::cerr << kStartScreenLayout << ": " << error << "\n";
        } else {
            FirstFrameWindow window;
            window.resize(kWidth, kHeight);
            screen->setParent(&window);
            screen->setGeometry(0, 0, kWidth, kHeight);
            screen.release();  // the window owns it now
            window.show();
            result = application.exec();
        }
    }
    platform::dispatch::ThreadPool::Shared().Shutdown();
    return result;
}
