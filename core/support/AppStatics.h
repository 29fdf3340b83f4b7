#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/pictures/BirdThumbnailList.h"
#include "platform/location/Coordinate.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace core {

class LocationService;

// The application delegate's process-wide statics: the accepted position, the
// catalogue, the thumbnails and the launch's location service. They live here
// rather than with the delegate so that the services and screens below the app
// can reach them. Safe to use from any thread.
class AppStatics {
public:
    // The last accepted fix; 0.0/0.0 until one is accepted. Readers on other
    // threads take Position() so that they never mix two fixes.
    static platform::location::Coordinate Position();
    static void SetPosition(platform::location::Coordinate position);
    static double Latitude();
    static void SetLatitude(double value);
    static double Longitude();
    static void SetLongitude(double value);

    // None until launch sets them.
    static std::shared_ptr<const BirdCollection> Catalogue();
    static void SetCatalogue(std::shared_ptr<const BirdCollection> value);
    static std::shared_ptr<const BirdThumbnailList> Thumbnails();
    static void SetThumbnails(std::shared_ptr<const BirdThumbnailList> value);

    // The same two, set to values still being made: each read calls the
    // source (outside the statics' lock), which gives the value once it is
    // there. Launch sets them so, and parses the catalogue beside the first
    // screen rather than before it.
    using CatalogueSource = std::function<std::shared_ptr<const BirdCollection>()>;
    using ThumbnailsSource = std::function<std::shared_ptr<const BirdThumbnailList>()>;
    static void SetCatalogueSource(CatalogueSource source);
    static void SetThumbnailsSource(ThumbnailsSource source);
    static std::shared_ptr<LocationService> Locator();
    static void SetLocator(std::shared_ptr<LocationService> value);

    static std::int32_t StaticValue();
    static void SetStaticValue(std::int32_t value);

    // Test only: every static back to its initial value.
    static void ResetForTest();
};

}  // namespace core
