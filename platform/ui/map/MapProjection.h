#pragma once

#include "platform/location/Coordinate.h"
#include "platform/ui/map/MapRegion.h"
#include "platform/ui/views/Point.h"

namespace platform::ui {

// Spherical Mercator, as web maps draw the earth: the whole world is a square
// of kWorldSize points at zoom 0, twice as wide at each zoom level up. A
// projection is a centre and a zoom seen through a viewport of some size;
// points are the viewport's, (0, 0) at its top left.
class MapProjection {
public:
    static constexpr double kWorldSize = 256;
    static constexpr double kEarthRadius = 6378137;  // metres
    static constexpr double kMaxLatitude = 85.05112878;
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 20;

    // Position in the zoom-0 world square.
    static Point ToWorld(location::Coordinate coordinate);
    static location::Coordinate FromWorld(Point world);

    MapProjection() = default;
    MapProjection(location::Coordinate center, double zoom, double width, double height);

    location::Coordinate Center() const { return center_; }
    void SetCenter(location::Coordinate center);
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    double Width() const { return width_; }
    double Height() const { return height_; }
    void SetSize(double width, double height);

    Point PointFor(location::Coordinate coordinate) const;
    location::Coordinate CoordinateAt(Point point) const;
    // Ground metres per point at the centre's latitude.
    double MetersPerPoint() const;

    // The region the viewport shows now.
    MapRegion Region() const;
    // Centres on the region and zooms so that all of it is in view.
    void Fit(const MapRegion& region);
    // Moves the map by that many points (the content follows the pointer).
    void Pan(double dx, double dy);
    // Zooms by `levels` keeping the ground under `anchor` where it is.
    void ZoomAbout(double levels, Point anchor);

    double Scale() const;  // points per zoom-0 world point

private:
    location::Coordinate center_;
    double zoom_ = kMinZoom;
    // Kept with the centre and the zoom: every pin drawn needs them.
    Point middle_{kWorldSize / 2, kWorldSize / 2};  // the centre in the world square
    double scale_ = 2;                              // 2 to the power of the zoom
    double width_ = 0;
    double height_ = 0;
};

}  // namespace platform::ui
