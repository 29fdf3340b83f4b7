#include "app/AppDelegate.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"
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
    core::AppStatics::SetCatalogue(std::make_shared<const core::BirdCollection>(core::BirdDatabase::Instance().Collection));
    core::AppStatics::SetThumbnails(
        std::make_shared<const core::BirdThumbnailList>(core::BirdThumbnailStore::Instance().Thumbnails));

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
