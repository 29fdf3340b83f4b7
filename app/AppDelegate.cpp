#include "app/AppDelegate.h"

#include "app/LaunchCatalogue.h"
#include "core/settings/UserSettings.h"
#include "core/support/DeviceInfo.h"
#include "core/support/Logger.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/audio/AudioSession.h"
#include "platform/location/LocationManager.h"

#include <exception>
#include <string>

namespace app {

bool AppDelegate::FinishedLaunching(QCoreApplication*, const platform::LaunchOptions&) {
    core::AppStatics::SetLocator(std::make_shared<core::LocationService>());
    // Catalogue, then thumbnails, on a worker once the first screen is shown:
    // it shows neither, and whoever reads them before the worker is done waits for it.
    const auto catalogue = LaunchCatalogue::Start();
    core::AppStatics::SetCatalogueSource([catalogue] { return catalogue->Catalogue(); });
    core::AppStatics::SetThumbnailsSource([catalogue] { return catalogue->Thumbnails(); });

    auto& settings = core::UserSettings::Instance();
    const auto uniqueId = settings.UniqueId();
    if (!uniqueId || uniqueId->empty()) {
        settings.SetUniqueId(core::DeviceInfo().CreateUniqueId(true));
        try {
            settings.Save();
        } catch (const std::exception& e) {
            // An unwritable documents folder must not stop the app: the id
            // serves this run, and the next launch tries again.
            core::Logger::Log(3, kSaveFailedLogPrefix + std::string(e.what()));
        }
    }

    auto session = platform::Platform::Instance().Get<platform::audio::AudioSession>();
    session->Initialize();
    session->SetCategory(platform::audio::AudioSession::Category::MediaPlayback);
    session->SetActive(true);

    auto kit = platform::Platform::Instance().Get<platform::analytics::Kit>();
    kit->SetDispatchInterval(kDispatchIntervalSeconds);
    tracker_ = kit->GetTracker(kTrackingId);
    return true;
}

void AppDelegate::OnResignActivation(QCoreApplication*) {}

void AppDelegate::DidEnterBackground(QCoreApplication*) {
    const auto locator = Locator();
    if (platform::location::LocationManager::LocationServicesEnabled() && locator)
        locator->LocationManager()->StopUpdatingLocation();
}

void AppDelegate::WillEnterForeground(QCoreApplication*) {
    const auto locator = Locator();
    if (platform::location::LocationManager::LocationServicesEnabled() && locator)
        locator->LocationManager()->StartUpdatingLocation();
}

void AppDelegate::WillTerminate(QCoreApplication*) {}

}  // namespace app
