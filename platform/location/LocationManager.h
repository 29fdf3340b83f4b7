#pragma once

#include "platform/location/Location.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::location {

// Delivers the device's position fixes to one owner. Made by the platform's
// LocationProvider; every manager runs its own updates. Fixes arrive on the
// main thread, and only while updates run and permission is not refused.
class LocationManager {
public:
    enum class AuthorizationStatus { NotDetermined, Denied, AuthorizedWhenInUse };

    using LocationsUpdatedHandler = std::function<void(const std::vector<Location>& locations)>;
    // The older single-fix event: the newest fix of a delivery and the newest
    // of the delivery before (none for the first).
    using LocationUpdatedHandler =
        std::function<void(const Location& newLocation, const std::optional<Location>& oldLocation)>;

    static constexpr double kAccuracyNearestTenMeters = 10.0;

    // A new manager on the platform's position source.
    static std::shared_ptr<LocationManager> Create();
    // Whether the device offers positions at all.
    static bool LocationServicesEnabled();

    virtual ~LocationManager() = default;

    virtual void RequestWhenInUseAuthorization() = 0;
    AuthorizationStatus Authorization() const { return authorization_; }

    void SetDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double DesiredAccuracy() const { return desiredAccuracy_; }

    void StartUpdatingLocation();
    void StopUpdatingLocation();
    bool IsUpdating() const { return updating_; }

    void SetLocationsUpdatedHandler(LocationsUpdatedHandler handler);
    void SetLocationUpdatedHandler(LocationUpdatedHandler handler);

protected:
    virtual void StartSource() = 0;
    virtual void StopSource() = 0;

    void SetAuthorization(AuthorizationStatus status) { authorization_ = status; }
    // Hands fixes to the handlers on the main thread (posted there when called
    // elsewhere). Fixes that come while updates are stopped are dropped.
    void Deliver(std::vector<Location> locations);

private:
    void DeliverNow(const std::vector<Location>& locations);

    std::atomic<AuthorizationStatus> authorization_{AuthorizationStatus::NotDetermined};
    std::atomic<double> desiredAccuracy_{-1.0};
    std::atomic<bool> updating_{false};

    std::mutex mutex_;
    LocationsUpdatedHandler locationsUpdated_;
    LocationUpdatedHandler locationUpdated_;
    std::optional<Location> last_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::location
