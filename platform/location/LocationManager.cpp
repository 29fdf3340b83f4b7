/*
 * Sends fixes from a platform source to the owner's handlers. A subclass calls Deliver from its
 * source, Deliver moves to the main thread, and DeliverNow applies the state of that moment, so a
 * stop or a refusal between the two still silences a posted fix. The handlers and the last fix
 * share one mutex; the flags are atomic.
 */
#include "platform/location/LocationManager.h"

#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/location/LocationProvider.h"

namespace platform::location {

std::shared_ptr<LocationManager> LocationManager::Create() {
    return Platform::Instance().Get<LocationProvider>()->CreateManager();
}

bool LocationManager::LocationServicesEnabled() {
    return Platform::Instance().Get<LocationProvider>()->ServicesEnabled();
}

void LocationManager::StartUpdatingLocation() {
    // Set before the source starts, because DeliverNow drops any fix that arrives while this is
    // false.
    updating_ = true;
    StartSource();
}

void LocationManager::StopUpdatingLocation() {
    updating_ = false;
    StopSource();
}

void LocationManager::SetLocationsUpdatedHandler(LocationsUpdatedHandler handler) {
    std::lock_guard lock(mutex_);
    locationsUpdated_ = std::move(handler);
}

void LocationManager::SetLocationUpdatedHandler(LocationUpdatedHandler handler) {
    std::lock_guard lock(mutex_);
    locationUpdated_ = std::move(handler);
}

void LocationManager::Deliver(std::vector<Location> locations) {
    if (locations.empty()) return;
    if (dispatch::MainThread::IsMainThread()) {
        DeliverNow(locations);
        return;
    }
    // The manager may be gone by the time the main thread gets to it.
    dispatch::MainThread::Post([weak = std::weak_ptr<bool>(alive_), this, locations = std::move(locations)] {
        if (weak.lock()) DeliverNow(locations);
    });
}

void LocationManager::DeliverNow(const std::vector<Location>& locations) {
    // A source may still report after a stop; the owner asked for silence.
    if (!updating_ || authorization_ == AuthorizationStatus::Denied) return;
    LocationsUpdatedHandler many;
    LocationUpdatedHandler one;
    std::optional<Location> previous;
    {
        // The handlers are copied here and called after the lock is released, so a handler may
        // replace itself or the other one without deadlocking on this mutex.
        std::lock_guard lock(mutex_);
        many = locationsUpdated_;
        one = locationUpdated_;
        previous = last_;
        last_ = locations.back();
    }
    if (many) many(locations);
    if (one) one(locations.back(), previous);
}

}  // namespace platform::location
