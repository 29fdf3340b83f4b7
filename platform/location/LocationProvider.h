#pragma once

#include <memory>

namespace platform::location {

class LocationManager;

// The device's position service: whether it is on, and managers on it.
class LocationProvider {
public:
    static constexpr const char* kSystemSource = "default";
    static constexpr const char* kNoSource = "none";

    // The source named by the --position launch option: the system's position
    // service (the default), none, or an NMEA file replayed in its own time.
    static std::shared_ptr<LocationProvider> CreateDefault();

    virtual ~LocationProvider() = default;

    virtual bool ServicesEnabled() = 0;
    virtual std::shared_ptr<LocationManager> CreateManager() = 0;
};

}  // namespace platform::location
