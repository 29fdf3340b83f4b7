/*
 * Converts between coordinates on the earth and points of a viewport, passing through the zoom-0
 * world square. PointFor scales the distance from the centre in that square, and CoordinateAt
 * undoes it. SetCenter and SetZoom clamp their input and refresh middle_ and scale_, so Fit, Pan
 * and ZoomAbout change the view only through them.
 */
#include "platform/ui/map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

namespace {

constexpr double kPi = std::numbers::pi;

double Radians(double degrees) { return degrees * kPi / 180; }
double Degrees(double radians) { return radians * 180 / kPi; }

}  // namespace

// Longitudes -180, 0 and 180 give x 0, 128 and 256, and the equator gives y 128. Latitude is
// clamped because y runs to infinity at the poles; longitude is not, so x may lie outside the
// square.
Point MapProjection::ToWorld(location::Coordinate coordinate) {
    const double latitude = Radians(std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude));
    const double x = (coordinate.longitude + 180) / 360;
    const double y = (1 - std::log(std::tan(latitude) + 1 / std::cos(latitude)) / kPi) / 2;
    return {x * kWorldSize, y * kWorldSize};
}

location::Coordinate MapProjection::FromWorld(Point world) {
    const double x = world.X / kWorldSize;
    const double y = world.Y / kWorldSize;
    return {Degrees(std::atan(std::sinh(kPi * (1 - 2 * y)))), x * 360 - 180};
}

MapProjection::MapProjection(location::Coordinate center, double zoom, double width, double height)
    : width_(width), height_(height) {
    SetCenter(center);
    SetZoom(zoom);
}

void MapProjection::SetCenter(location::Coordinate center) {
    // Longitude stops at 180 degrees instead of wrapping, so a pan cannot carry the centre across
    // that line.
    center_ = {std::clamp(center.latitude, -kMaxLatitude, kMaxLatitude), std::clamp(center.longitude, -180.0, 180.0)};
    middle_ = ToWorld(center_);
}

void MapProjection::SetZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    scale_ = std::exp2(zoom_);
}

void MapProjection::SetSize(double width, double height) {
    width_ = width;
    height_ = height;
}

double MapProjection::Scale() const { return scale_; }

Point MapProjection::PointFor(location::Coordinate coordinate) const {
    const Point world = ToWorld(coordinate);
    return {(world.X - middle_.X) * scale_ + width_ / 2, (world.Y - middle_.Y) * scale_ + height_ / 2};
}

location::Coordinate MapProjection::CoordinateAt(Point point) const {
    return FromWorld({middle_.X + (point.X - width_ / 2) / scale_, middle_.Y + (point.Y - height_ / 2) / scale_});
}

double MapProjection::MetersPerPoint() const {
    // The length of the centre's parallel divided by the world's width in points: at zoom 1 about
    // 78,272 m on the equator and half that at 60 degrees.
    return std::cos(Radians(center_.latitude)) * 2 * kPi * kEarthRadius / (kWorldSize * Scale());
}

MapRegion MapProjection::Region() const {
    const auto topLeft = CoordinateAt({0, 0});
    const auto bottomRight = CoordinateAt({width_, height_});
    return {center_, topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude};
}

void MapProjection::Fit(const MapRegion& region) {
    SetCenter(region.Center);
    // Without a usable size or span the new centre stays and the zoom is left alone; the
    // logarithms below need positive values.
    if (width_ <= 0 || height_ <= 0 || region.LatitudeDelta <= 0 || region.LongitudeDelta <= 0) return;
    const double north = std::min(region.Center.latitude + region.LatitudeDelta / 2, kMaxLatitude);
    const double south = std::max(region.Center.latitude - region.LatitudeDelta / 2, -kMaxLatitude);
    const double worldHeight = ToWorld({south, 0}).Y - ToWorld({north, 0}).Y;
    const double worldWidth = region.LongitudeDelta / 360 * kWorldSize;
    // A span of 90 degrees is 64 world points, so a viewport 512 wide gives log2(8), zoom 3. The
    // smaller of the two zooms wins.
    const double zoomX = std::log2(width_ / worldWidth);
    const double zoomY = worldHeight > 0 ? std::log2(height_ / worldHeight) : zoomX;
    SetZoom(std::min(zoomX, zoomY));
}

// Content moving right brings ground from the left to the middle: at width 400 and dx 50, the
// ground at x 150 becomes the centre.
void MapProjection::Pan(double dx, double dy) { SetCenter(CoordinateAt({width_ / 2 - dx, height_ / 2 - dy})); }

void MapProjection::ZoomAbout(double levels, Point anchor) {
    const auto ground = CoordinateAt(anchor);
    // The zoom may be clamped, so the shift is measured from the projection afterwards and not
    // worked out from `levels`.
    SetZoom(zoom_ + levels);
    // Put the ground that was under the anchor back under it.
    const Point now = PointFor(ground);
    Pan(anchor.X - now.X, anchor.Y - now.Y);
}

}  // namespace platform::ui
