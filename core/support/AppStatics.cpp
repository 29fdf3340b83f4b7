#include "core/support/AppStatics.h"

#include "core/location/LocationService.h"

#include <atomic>
#include <mutex>

namespace core {

namespace {

struct Statics {
    std::mutex mutex;
    platform::location::Coordinate position;
    std::shared_ptr<const BirdCollection> catalogue;
    std::shared_ptr<const BirdThumbnailList> thumbnails;
    std::shared_ptr<LocationService> locator;
    std::atomic<std::int32_t> staticValue{0};
};

Statics& TheStatics() {
    static Statics statics;
    return statics;
}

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
    std::swap(s.*member, value);
    lock.unlock();  // the old value may run a destructor that reads the statics
}

}  // namespace

platform::location::Coordinate AppStatics::Position() { return Read(&Statics::position); }
void AppStatics::SetPosition(platform::location::Coordinate position) { Write(&Statics::position, position); }

double AppStatics::Latitude() { return Position().latitude; }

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

std::shared_ptr<const BirdCollection> AppStatics::Catalogue() { return Read(&Statics::catalogue); }
void AppStatics::SetCatalogue(std::shared_ptr<const BirdCollection> value) {
    Write(&Statics::catalogue, std::move(value));
}

std::shared_ptr<const BirdThumbnailList> AppStatics::Thumbnails() { return Read(&Statics::thumbnails); }
void AppStatics::SetThumbnails(std::shared_ptr<const BirdThumbnailList> value) {
    Write(&Statics::thumbnails, std::move(value));
}

std::shared_ptr<LocationService> AppStatics::Locator() { return Read(&Statics::locator); }
void AppStatics::SetLocator(std::shared_ptr<LocationService> value) { Write(&Statics::locator, std::move(value)); }

std::int32_t AppStatics::StaticValue() { return TheStatics().staticValue; }
void AppStatics::SetStaticValue(std::int32_t value) { TheStatics().staticValue = value; }

void AppStatics::ResetForTest() {
    SetPosition({});
    SetCatalogue(nullptr);
    SetThumbnails(nullptr);
    SetLocator(nullptr);
    SetStaticValue(0);
}

}  // namespace core
