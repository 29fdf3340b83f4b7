#include "app/Application.h"

#include "app/AppDelegate.h"
#include "app/BackgroundWatcher.h"
#include "core/pictures/BirdThumbnailList.h"
#include "core/support/AppStatics.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/LaunchOptions.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"
#include "platform/graphics/Fonts.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/NoticePresenter.h"
#include "screens/RegisterScreens.h"

#include <QApplication>
#include <QTimer>

#include <sys/stat.h>

#include <iostream>
#include <stdexcept>

namespace app {

namespace {

constexpr const char* kFirstScreenShownLine = "sivarond: first screen shown";
constexpr const char* kBundleNameKey = "BundleName";
constexpr const char* kDefaultWindowTitle = "Sivarond";
constexpr int kLaunchEndsAtLatestMs = 3000;

}  // namespace

int Application::Main(int argc, char** argv) {
    // What the app writes (the profile with the e-mail address, the spottings,
    // the recordings, the caches) is the user's alone: folders 0700, files
    // 0600, whichever library makes them. Set before any thread starts.
    ::umask(077);
    std::vector<std::string> args(argv + 1, argv + argc);
    platform::LaunchOptions options;
    try {
        options = platform::LaunchOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        // Through the console the app's other lines take, so that none overtakes another.
        std::string usage = platform::LaunchOptions::Usage();
        if (!usage.empty() && usage.back() == '\n') usage.pop_back();
        platform::LogLine(std::string(e.what()) + "\n" + usage);
        return 2;
    }
    if (options.help) {
        std::cout << platform::LaunchOptions::Usage();
        return 0;
    }
    platform::LaunchOptions::SetCurrent(options);
    QApplication qtApp(argc, argv);
    platform::dispatch::MainThread::BindToCurrentThread();
    platform::dispatch::MainThread::BeginLaunch();
    platform::graphics::Fonts::LoadInBackground();

    // Screen classes first: the storyboard checks its scenes against them.
    screens::RegisterScreens();

    AppDelegate delegate;
    delegate.FinishedLaunching(&qtApp, options);

    std::shared_ptr<platform::ui::ViewController> initial;
    try {
        // Each screen's layout is checked when it is first shown; a test checks them all.
        auto storyboard = platform::ui::Storyboard::Load(
            platform::Files::Resource(platform::ui::Storyboard::kMainFileName),
            platform::ui::Storyboard::Checks::ShownScenes);
        initial = storyboard->InstantiateInitialViewController();
        initial->LoadViewIfNeeded();
    } catch (const platform::ui::StoryboardError& e) {
        platform::LogLine(e.what());
        platform::Platform::Instance().Shutdown();
        return 1;
    }

    platform::ui::Window window;
    const auto bundle = platform::Platform::Instance().Get<platform::Bundle>();
    window.SetTitle(bundle->Text(kBundleNameKey).value_or(kDefaultWindowTitle));
    window.SetRootViewController(std::move(initial));
    delegate.SetWindow(&window);
    window.Show();
    // Gone before the window: what the layers below have to tell the user.
    screens::NoticePresenter notices(window);
    using platform::dispatch::RunGuarded;
    // The delegate hears of each change first, then the screens that observe it.
    auto& notifications = platform::NotificationCenter::Default();
    BackgroundWatcher background(
        window.NativeWindow(),
        [&] {
            RunGuarded("app: entering the background", [&] { delegate.DidEnterBackground(&qtApp); });
            notifications.Post(platform::NotificationCenter::kApplicationDidEnterBackground);
        },
        [&] {
            RunGuarded("app: entering the foreground", [&] { delegate.WillEnterForeground(&qtApp); });
            notifications.Post(platform::NotificationCenter::kApplicationWillEnterForeground);
        });
    QObject::connect(&qtApp, &QGuiApplication::applicationStateChanged,
                     [&, active = qtApp.applicationState() == Qt::ApplicationActive](Qt::ApplicationState state) mutable {
                         if (active && state != Qt::ApplicationActive) {
                             RunGuarded("app: resigning activation", [&] { delegate.OnResignActivation(&qtApp); });
                             notifications.Post(platform::NotificationCenter::kApplicationWillResignActive);
                         } else if (!active && state == Qt::ApplicationActive) {
                             notifications.Post(platform::NotificationCenter::kApplicationDidBecomeActive);
                         }
                         active = state == Qt::ApplicationActive;
                     });
    QObject::connect(&qtApp, &QCoreApplication::aboutToQuit,
                     [&] { RunGuarded("app: terminating", [&] { delegate.WillTerminate(&qtApp); }); });
    window.OnFirstFrame([] { platform::dispatch::MainThread::EndLaunch(); });
    // A window that is never painted (started minimised) ends the launch all the same.
    QTimer::singleShot(kLaunchEndsAtLatestMs, [] { platform::dispatch::MainThread::EndLaunch(); });
    if (options.exitAfterFirstScreen) {
        window.OnFirstFrame([] {
            std::cout << kFirstScreenShownLine << std::endl;
            // The launch's thumbnails are made, and the work that waited for
            // the launch's end is done, before the app ends, so that what they
            // take counts in a measurement of the launch.
            if (const auto thumbnails = core::AppStatics::Thumbnails()) thumbnails->Items();
            platform::dispatch::MainThread::Post([] { QCoreApplication::quit(); });
        });
    }
    const int result = qtApp.exec();
    // Background work stops while the window, its screens and the process-wide
    // objects it may touch are all still there; they go after it.
    platform::Platform::Instance().Shutdown();
    return result;
}

}  // namespace app
