#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/location/LocationService.h"
#include "core/pictures/BirdThumbnailList.h"
#include "core/support/AppStatics.h"
#include "platform/LaunchOptions.h"
#include "platform/analytics/Tracker.h"
#include "platform/location/Coordinate.h"

#include <cstdint>
#include <memory>

class QCoreApplication;

namespace platform::ui {
class Window;
}

namespace app {

// The application delegate: brings up the process-wide services at launch
// and pauses location updates while the app is in the background. Its statics
// are kept in core::AppStatics, where the layers below the app reach them;
// the accessors here are the same values. Every handler runs on the main thread.
class AppDelegate {
public:
    static constexpr const char* kTrackingId = "SV-DESKTOP-1";
    static constexpr double kDispatchIntervalSeconds = 20.0;
    static constexpr const char* kSaveFailedLogPrefix = "The installation id could not be saved: ";

    AppDelegate() = default;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    platform::ui::Window* Window() const { return window_; }
    void SetWindow(platform::ui::Window* window) { window_ = window; }
    // The analytics tracker obtained at launch; none before.
    std::shared_ptr<platform::analytics::Tracker> Tracker() const { return tracker_; }

    // Location, catalogue, thumbnails, installation id, audio session and
    // analytics, in that order. Always true.
    bool FinishedLaunching(QCoreApplication* application, const platform::LaunchOptions& launchOptions);
    void OnResignActivation(QCoreApplication* application);
    void DidEnterBackground(QCoreApplication* application);
    void WillEnterForeground(QCoreApplication* application);
    void WillTerminate(QCoreApplication* application);

    // Readers on other threads take Position(), a latitude and a longitude of one fix.
    static platform::location::Coordinate Position() { return core::AppStatics::Position(); }
    static double Latitude() { return core::AppStatics::Latitude(); }
    static void SetLatitude(double value) { core::AppStatics::SetLatitude(value); }
    static double Longitude() { return core::AppStatics::Longitude(); }
    static void SetLongitude(double value) { core::AppStatics::SetLongitude(value); }
    static std::shared_ptr<const core::BirdCollection> Catalogue() { return core::AppStatics::Catalogue(); }
    static void SetCatalogue(std::shared_ptr<const core::BirdCollection> value) {
        core::AppStatics::SetCatalogue(std::move(value));
    }
    static std::shared_ptr<const core::BirdThumbnailList> Thumbnails() { return core::AppStatics::Thumbnails(); }
    static void SetThumbnails(std::shared_ptr<const core::BirdThumbnailList> value) {
        core::AppStatics::SetThumbnails(std::move(value));
    }
    static std::shared_ptr<core::LocationService> Locator() { return core::AppStatics::Locator(); }
    static std::int32_t StaticValue() { return core::AppStatics::StaticValue(); }
    static void SetStaticValue(std::int32_t value) { core::AppStatics::SetStaticValue(value); }

private:
    platform::ui::Window* window_ = nullptr;
    std::shared_ptr<platform::analytics::Tracker> tracker_;
};

}  // namespace app
