/*
 * Turns the platform's location callbacks into one accepted position for the app. The constructor
 * picks one of two callback forms by system version, and both end in UpdateLocation, which stores
 * the fix, reads its accuracy out of the description text and, if that is good enough, passes the
 * position on, stops the updates and posts a notification. The last fix is shared by all instances
 * under a mutex, while each instance has its own manager pointer. The handlers capture a plain
 * this, so they are cleared before the manager is replaced or the service is destroyed.
 */
#include "core/location/LocationService.h"

#include "core/support/AppStatics.h"
#include "core/support/Logger.h"
#include "platform/Device.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"

#include <charconv>
#include <mutex>
#include <stdexcept>
#include <string>

namespace core {

namespace {

using platform::location::Coordinate;
using platform::location::Location;

// The system versions from which the platform offers the batched event and
// the when-in-use permission.
constexpr int kLocationsEventMajor = 6;
constexpr int kAuthorizationMajor = 8;

std::mutex lastFixMutex;
Coordinate lastFix;

// Compares the first two dotted numbers of the version text; a part that is missing or unreadable
// counts as 0. "8.1.3" gives 8 and 1, which meets 8.0 but not 8.2.
bool SystemVersionAtLeast(int major, int minor) {
    const std::string version = platform::Platform::Instance().Get<platform::Device>()->SystemVersion();
    int parts[2] = {0, 0};
    const char* at = version.data();
    const char* end = version.data() + version.size();
    for (int& part : parts) {
        const auto result = std::from_chars(at, end, part);
        if (result.ec != std::errc()) break;
        at = result.ptr;
        if (at == end || *at != '.') break;
        ++at;
    }
    return parts[0] != major ? parts[0] > major : parts[1] >= minor;
}

// The `index`-th piece of `text` split at every `separator`, empty pieces kept.
std::string_view Piece(std::string_view text, char separator, std::size_t index) {
    // After the loop, start is just past the index-th separator: for "a/b/c", '/' and 1 it is 2,
    // and the piece is "b".
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos)
            throw std::invalid_argument(std::string("fewer pieces than expected at '") + separator + "'");
        start = found + 1;
    }
    const std::size_t stop = text.find(separator, start);
    return text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::int32_t ParseInt32(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // from_chars reads a minus sign but no plus, so a leading plus is dropped by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "65x" stops short of the end and throws, as do a blank
    // text and a value beyond 32 bits.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        throw std::invalid_argument("'" + std::string(text) + "' is not a whole number of metres");
    return value;
}

}  // namespace

LocationService::LocationService() {
    manager_ = platform::location::LocationManager::Create();
    manager_->SetDesiredAccuracy(platform::location::LocationManager::kAccuracyNearestTenMeters);
    // Set before Subscribe, which reads it to choose the handler.
    useLocationsEvent_ = SystemVersionAtLeast(kLocationsEventMajor, 0);
    Subscribe();
    if (SystemVersionAtLeast(kAuthorizationMajor, 0)) manager_->RequestWhenInUseAuthorization();
    if (platform::location::LocationManager::LocationServicesEnabled()) manager_->StartUpdatingLocation();
}

LocationService::~LocationService() { Unsubscribe(); }

void LocationService::SetLocationManager(std::shared_ptr<platform::location::LocationManager> manager) {
    // Others may still hold the old manager through its shared pointer, so its handlers must stop
    // pointing here before it is let go.
    Unsubscribe();
    manager_ = std::move(manager);
    Subscribe();
}

void LocationService::Subscribe() {
    if (!manager_) return;
    if (useLocationsEvent_)
        manager_->SetLocationsUpdatedHandler([this](const std::vector<Location>& locations) {
            OnLocationsUpdated(locations);
        });
    else
        manager_->SetLocationUpdatedHandler(
            [this](const Location& newLocation, const std::optional<Location>& oldLocation) {
                OnUpdatedLocation(newLocation, oldLocation);
            });
}

void LocationService::Unsubscribe() {
    if (!manager_) return;
    manager_->SetLocationsUpdatedHandler(nullptr);
    manager_->SetLocationUpdatedHandler(nullptr);
}

// Copies both halves under one lock, so they belong to the same fix; Latitude and Longitude called
// in turn lock twice and may straddle a new one.
Coordinate LocationService::LastFix() {
    std::lock_guard lock(lastFixMutex);
    return lastFix;
}

double LocationService::Latitude() { return LastFix().latitude; }

void LocationService::SetLatitude(double value) {
    std::lock_guard lock(lastFixMutex);
    lastFix.latitude = value;
}

double LocationService::Longitude() { return LastFix().longitude; }

void LocationService::SetLongitude(double value) {
    std::lock_guard lock(lastFixMutex);
    lastFix.longitude = value;
}

void LocationService::StartUpdating() {
    if (platform::location::LocationManager::LocationServicesEnabled() && manager_) manager_->StartUpdatingLocation();
}

void LocationService::UpdateLocation(const Location& location) {
    const std::string description = location.Description();
    Logger::Log(0, kFixLogPrefix + description);
    {
        // The lock is released before LastFix is called further down: the mutex is not recursive
        // and must not be held there.
        std::lock_guard lock(lastFixMutex);
        lastFix = location.coordinate;
    }
    std::int32_t accuracy = 0;
    try {
        accuracy = ParseAccuracy(description);
    } catch (const std::invalid_argument& e) {
        // Updates go on: the next fix may be readable.
        Logger::Log(2, kUnreadableLogPrefix + std::string(e.what()));
        return;
    }
    // 100 is accepted; 101 returns here and leaves the updates running for a better fix.
    if (accuracy > kAcceptedAccuracyMetres) return;
    AppStatics::SetPosition(LastFix());
    if (manager_) manager_->StopUpdatingLocation();
    platform::NotificationCenter::Default().Post(kPositionAcceptedNotification);
}

// Narrows the text step by step: "<...> +/- 65.00m (speed ...)" becomes "- 65.00m (speed ...)", "-
// 65.00", " 65.00" and " 65", which is read as 65. The slash comes first so that minus signs in
// the coordinates before it are gone when the text is split at '-'.
std::int32_t LocationService::ParseAccuracy(std::string_view description) {
    const std::string_view afterSlash = Piece(description, '/', 1);
    const std::string_view beforeUnit = Piece(afterSlash, 'm', 0);
    const std::string_view afterMinus = Piece(beforeUnit, '-', 1);
    const std::string_view wholeMetres = Piece(afterMinus, '.', 0);
    const std::int32_t accuracy = ParseInt32(wholeMetres);
    Logger::Log(0, kAccuracyLogPrefix + std::to_string(accuracy));
    return accuracy;
}

void LocationService::OnLocationsUpdated(const std::vector<Location>& locations) {
    // An empty batch changes nothing; of several locations just the last one counts.
    if (!locations.empty()) UpdateLocation(locations.back());
}

void LocationService::OnUpdatedLocation(const Location& newLocation, const std::optional<Location>&) {
    UpdateLocation(newLocation);
}

void LocationService::ResetForTest() {
    std::lock_guard lock(lastFixMutex);
    lastFix = {};
}

}  // namespace core
