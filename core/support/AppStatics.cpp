/*
 * Keeps one set of process-wide values behind a single mutex, except for an atomic integer that
 * needs no lock. Read copies a value out and Write swaps one in, each holding the lock just for
 * that moment. The catalogue and thumbnails are stored as functions, so a finished value and one
 * still being made take the same path: Holding wraps the former, and Get calls whichever is there.
 */
#include "core/support/AppStatics.h"

#include "core/location/LocationService.h"

#include <atomic>
#include <mutex>

namespace core {

namespace {

struct Statics {
    std::mutex mutex;
    platform::location::Coordinate position;
    AppStatics::CatalogueSource catalogue;
    AppStatics::ThumbnailsSource thumbnails;
    std::shared_ptr<LocationService> locator;
    std::atomic<std::int32_t> staticValue{0};
};

Statics& TheStatics() {
    static Statics statics;
    return statics;
}

// Returning a copy lets a caller go on using a shared object after another thread has replaced it.
template <class T>
T Read(T Statics::*member) {
    auto& s = TheStatics();
    std::lock_guard lock(s.mutex);
    return s.*member;
}

template <class T>
void Write(T Statics::*member, T value) {
    auto& s = TheStatics();
    std::unique_lock lock(s.mutex);
    // After the swap, value holds the old contents, which are destroyed as the function ends. The
    // mutex is not recursive, so that must come after the unlock.
    std::swap(s.*member, value);
    lock.unlock();  // the old value may run a destructor that reads the statics
}

// A source may wait for a worker: it is called with the lock released.
template <class T>
std::shared_ptr<const T> Get(std::function<std::shared_ptr<const T>()> Statics::*member) {
    const auto source = Read(member);
    return source ? source() : nullptr;
}

template <class T>
std::function<std::shared_ptr<const T>()> Holding(std::shared_ptr<const T> value) {
    // The empty function makes Get return null, the same as for a slot never set.
    if (!value) return nullptr;
    return [value = std::move(value)] { return value; };
}

}  // namespace

platform::location::Coordinate AppStatics::Position() { return Read(&Statics::position); }
void AppStatics::SetPosition(platform::location::Coordinate position) { Write(&Statics::position, position); }

double AppStatics::Latitude() { return Position().latitude; }

// Changes one half of the pair: until SetLongitude follows, a reader can see the new latitude with
// the old longitude. SetPosition replaces both together.
void AppStatics::SetLatitude(double value) {
    auto& s = TheStatics();
    std::lock_guard lock(s.mutex);
    s.position.latitude = value;
}

double AppStatics::Longitude() { return Position().longitude; }

void AppStatics::SetLongitude(double value) {
    auto& s = TheStatics();
    std::lock_guard lock(s.mutex);
    s.position.longitude = value;
}

std::shared_ptr<const BirdCollection> AppStatics::Catalogue() { return Get(&Statics::catalogue); }
void AppStatics::SetCatalogue(std::shared_ptr<const BirdCollection> value) {
    Write(&Statics::catalogue, Holding(std::move(value)));
}
void AppStatics::SetCatalogueSource(CatalogueSource source) { Write(&Statics::catalogue, std::move(source)); }

std::shared_ptr<const BirdThumbnailList> AppStatics::Thumbnails() { return Get(&Statics::thumbnails); }
void AppStatics::SetThumbnails(std::shared_ptr<const BirdThumbnailList> value) {
    Write(&Statics::thumbnails, Holding(std::move(value)));
}
void AppStatics::SetThumbnailsSource(ThumbnailsSource source) { Write(&Statics::thumbnails, std::move(source)); }

std::shared_ptr<LocationService> AppStatics::Locator() { return Read(&Statics::locator); }
void AppStatics::SetLocator(std::shared_ptr<LocationService> value) { Write(&Statics::locator, std::move(value)); }

std::int32_t AppStatics::StaticValue() { return TheStatics().staticValue; }
void AppStatics::SetStaticValue(std::int32_t value) { TheStatics().staticValue = value; }

// The statics are reset one after another, not under one lock, so another thread could see some
// reset and others not.
void AppStatics::ResetForTest() {
    SetPosition({});
    SetCatalogue(nullptr);
    SetThumbnails(nullptr);
    SetLocator(nullptr);
    SetStaticValue(0);
}

}  // namespace core
