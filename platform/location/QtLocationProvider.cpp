/*
 * Turns the launch option into a provider and the provider into managers. The kind and path are
 * fixed at construction; only the remembered answer of ServicesEnabled changes, under the mutex.
 */
#include "platform/location/QtLocationProvider.h"

#include "platform/LaunchOptions.h"
#include "platform/Log.h"
#include "platform/location/QtLocationManager.h"

#include <fstream>

namespace platform::location {

std::shared_ptr<LocationProvider> LocationProvider::CreateDefault() {
    // Any text other than the two reserved names is taken as the path of an NMEA file, so a
    // mistyped name ends up as an unreadable file and a disabled provider.
    const std::string source = LaunchOptions::Current().position.value_or(kSystemSource);
    if (source == kSystemSource) return std::make_shared<QtLocationProvider>(QtLocationProvider::SourceKind::System);
    if (source == kNoSource) return std::make_shared<QtLocationProvider>(QtLocationProvider::SourceKind::None);
    return std::make_shared<QtLocationProvider>(QtLocationProvider::SourceKind::NmeaFile, source);
}

QtLocationProvider::QtLocationProvider(SourceKind kind, std::filesystem::path nmeaFile)
    : kind_(kind), nmeaFile_(std::move(nmeaFile)) {}

bool QtLocationProvider::ServicesEnabled() {
    std::lock_guard lock(mutex_);
    // The first answer is kept for the provider's life: a file that appears later is not noticed,
    // and the failure is logged here once.
    if (enabled_) return *enabled_;
    switch (kind_) {
        case SourceKind::System:
            enabled_ = true;
            break;
        case SourceKind::NmeaFile:
            enabled_ = std::ifstream(nmeaFile_).good();
            if (!*enabled_) LogLine("Location: cannot read the NMEA file " + nmeaFile_.string());
            break;
        case SourceKind::None:
            enabled_ = false;
            break;
    }
    return *enabled_;
}

std::shared_ptr<LocationManager> QtLocationProvider::CreateManager() {
    // ServicesEnabled takes and releases the mutex itself, so it must not be held here. The kind
    // and path are const and need no lock.
    if (!ServicesEnabled()) return QtLocationManager::WithoutSource();
    if (kind_ == SourceKind::NmeaFile) return QtLocationManager::ForNmeaFile(nmeaFile_);
    return QtLocationManager::ForSystemSource();
}

}  // namespace platform::location
