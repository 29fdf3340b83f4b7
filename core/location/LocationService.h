#pragma once

#include "platform/location/Coordinate.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace core {

// Asks the platform for the device's position. Every fix is kept in the
// service's own statics; the first one of 100 m or better becomes the app's
// position (AppStatics) and ends the updates until they are started again.
// Made and used on the main thread, where its fixes arrive.
class LocationService {
public:
    static constexpr std::int32_t kAcceptedAccuracyMetres = 100;
    static constexpr const char* kFixLogPrefix = "Location fix: ";
    static constexpr const char* kAccuracyLogPrefix = "Location accuracy (m): ";
    static constexpr const char* kUnreadableLogPrefix = "Location fix ignored, its accuracy cannot be read: ";
    // Posted (platform::NotificationCenter, main thread) each time a fix becomes the app's position.
    static constexpr const char* kPositionAcceptedNotification = "LocationServicePositionAccepted";

    // Creates the platform manager, subscribes to its fixes, asks for
    // permission and starts updates when location services are enabled.
    LocationService();
    ~LocationService();
    LocationService(const LocationService&) = delete;
    LocationService& operator=(const LocationService&) = delete;

    std::shared_ptr<platform::location::LocationManager> LocationManager() const { return manager_; }
    // The service's fixes then come from `manager`.
    void SetLocationManager(std::shared_ptr<platform::location::LocationManager> manager);

    // The most recent fix of any service, whatever its accuracy; 0.0/0.0 before the first.
    static platform::location::Coordinate LastFix();
    static double Latitude();
    static void SetLatitude(double value);
    static double Longitude();
    static void SetLongitude(double value);

    void StartUpdating();
    void UpdateLocation(const platform::location::Location& location);

    // The horizontal accuracy in whole metres from a fix's description
    // ("<...> +/- 65.00m (speed ...) @ ..." gives 65). Throws
    // std::invalid_argument when the text does not have that form.
    static std::int32_t ParseAccuracy(std::string_view description);

    void OnLocationsUpdated(const std::vector<platform::location::Location>& locations);
    void OnUpdatedLocation(const platform::location::Location& newLocation,
                           const std::optional<platform::location::Location>& oldLocation);

    // Test only: the service statics back to 0.0/0.0.
    static void ResetForTest();

private:
    void Subscribe();
    void Unsubscribe();

    std::shared_ptr<platform::location::LocationManager> manager_;
    bool useLocationsEvent_ = true;
};

}  // namespace core
