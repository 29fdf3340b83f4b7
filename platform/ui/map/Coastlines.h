#pragma once

#include "platform/location/Coordinate.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QBrush;
class QPainter;
class QRect;

namespace platform::ui {

class MapProjection;

// The world's land and sea, from the coastline file the build makes out of
// the GSHHG shorelines (tools/coastlines). The earth is cut into square bins;
// each bin holds rings that, filled with the even-odd rule over the bin's
// own square when its south-west corner is land, give the land in the bin.
// Up to three resolutions, drawn as the map zooms in: about 25 km for the
// world at a glance, 5 km for a continent, 1 km for a country or less.
class Coastlines {
public:
    static constexpr const char* kFileName = "Coastlines.bin";

    // The app's coastlines from its resources folder, read once; null (and one
    // console line) when the file is missing or damaged. Waits while they are read.
    static std::shared_ptr<const Coastlines> Shared();
    // Starts reading them on the worker pool, so that a map's first frame seldom waits.
    static void Preload();
    // Null when the bytes are not a whole coastline file.
    static std::shared_ptr<const Coastlines> Parse(std::string_view bytes);
    static std::shared_ptr<const Coastlines> Load(const std::filesystem::path& path);

    // From the finest resolution. Points right on the shore may go either way.
    bool IsLand(location::Coordinate coordinate) const;

    // Sea over the whole area, then the land filled with `land` and the shore
    // drawn along it.
    void Draw(QPainter& painter, const MapProjection& projection, const QRect& area, const QBrush& land) const;

private:
    struct Ring {
        std::uint32_t firstPoint = 0;
        std::uint32_t count = 0;
        std::uint32_t shore = 0;  // the first `shore` points are shoreline, the rest the bin's border
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    struct Bin {
        bool southWestLand = false;
        std::uint32_t firstRing = 0;
        std::uint32_t ringCount = 0;
    };
    struct Point {
        std::uint16_t x = 0;  // 1/65535 of the bin's side east of its south-west corner
        std::uint16_t y = 0;  // and north of it
    };
    struct Resolution {
        double binDegrees = 0;
        int lonBins = 0;
        int latBins = 0;
        std::vector<Bin> bins;  // north-west first, row by row, columns east from 0°
        std::vector<Ring> rings;
        std::vector<Point> points;
    };

    const Resolution& ForZoom(double zoom) const;
    static bool InsideBin(const Resolution& resolution, const Bin& bin, double x, double y);

    std::vector<Resolution> resolutions_;  // coarsest first
};

}  // namespace platform::ui
