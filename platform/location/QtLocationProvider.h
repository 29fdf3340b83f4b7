#pragma once

#include "platform/location/LocationProvider.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace platform::location {

// Positions from Qt Positioning: the system's default source (geoclue2 where
// it runs), an NMEA file replayed in simulation mode, or no source at all.
class QtLocationProvider final : public LocationProvider {
public:
    enum class SourceKind { System, NmeaFile, None };

    QtLocationProvider(SourceKind kind, std::filesystem::path nmeaFile = {});

    // System: on, like a phone's location switch; whether Qt has a source here
    // is found when a manager first starts its updates.
    // NMEA file: whether the file can be read.
    bool ServicesEnabled() override;
    // Managers of a disabled provider never report a fix.
    std::shared_ptr<LocationManager> CreateManager() override;

private:
    const SourceKind kind_;
    const std::filesystem::path nmeaFile_;
    std::mutex mutex_;
    std::optional<bool> enabled_;
};

}  // namespace platform::location
