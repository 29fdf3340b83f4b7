/*
 * Paints the ground as one small noise texture repeated over the map. The tile is computed once,
 * when Shared is first called, and mixes two colours by noise that wraps at the tile's edges. For
 * each drawing, Brush scales and shifts that tile to fit the projection, so the pattern moves with
 * the map.
 */
#include "platform/ui/map/MapBackground.h"

#include "platform/ui/map/MapProjection.h"

#include <QBrush>
#include <QPainter>
#include <QTransform>

#include <array>
#include <cmath>
#include <cstdint>

namespace platform::ui {

namespace {

// Smooth value noise that repeats every `period` cells.
class TiledNoise {
public:
    explicit TiledNoise(int period) : period_(period) {
        std::uint32_t state = 0x9E3779B9u;
        for (auto& value : values_) {
            state = state * 1664525u + 1013904223u;  // the same ground in every run
            // The top 24 bits fit a float exactly, so the result lies from 0 up to but not
            // including 1.
            value = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        }
    }

    double At(double x, double y) const {
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = Smooth(x - x0);
        const double fy = Smooth(y - y0);
        const double top = Lerp(Cell(x0, y0), Cell(x0 + 1, y0), fx);
        const double bottom = Lerp(Cell(x0, y0 + 1), Cell(x0 + 1, y0 + 1), fx);
        return Lerp(top, bottom, fy);
    }

private:
    // Eases t so that its slope is 0 at both ends, which hides the cell borders: 0.25 becomes
    // about 0.16, and 0.5 stays 0.5.
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
    // Wraps the cell numbers, negative ones too: with a period of 4, cell 4 is cell 0 and cell -1
    // is cell 3.
    double Cell(int x, int y) const {
        const int wx = ((x % period_) + period_) % period_;
        const int wy = ((y % period_) + period_) % period_;
        return values_[(wy * 31 + wx * 17) % values_.size()];
    }

    int period_;
    std::array<float, 1024> values_{};
};

}  // namespace

const MapBackground& MapBackground::Shared() {
    static const MapBackground background;
    return background;
}

MapBackground::MapBackground() : tile_(kTileSize, kTileSize, QImage::Format_RGB32) {
    // Meadow green and field beige, mixed by two octaves of noise.
    const TiledNoise coarse(4);
    const TiledNoise fine(16);
    const QColor meadow(205, 224, 190);
    const QColor field(232, 228, 206);
    for (int y = 0; y < kTileSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(tile_.scanLine(y));
        for (int x = 0; x < kTileSize; ++x) {
            const double u = static_cast<double>(x) / kTileSize;
            const double v = static_cast<double>(y) / kTileSize;
            // The factors 4 and 16 must equal the periods given above, or the tile's opposite
            // edges would not join. The weights add up to 1, which keeps mix between 0 and 1.
            double mix = 0.7 * coarse.At(u * 4, v * 4) + 0.3 * fine.At(u * 16, v * 16);
            // Stretches the middle of the range: noise up to 0.35 is pure meadow, from about 0.80
            // pure field, and 0.5 gives 0.33.
            mix = std::clamp((mix - 0.35) * 2.2, 0.0, 1.0);
            const auto blend = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * mix)); };
            line[x] = qRgb(blend(meadow.red(), field.red()), blend(meadow.green(), field.green()),
                           blend(meadow.blue(), field.blue()));
        }
    }
}

void MapBackground::Draw(QPainter& painter, const MapProjection& projection, const QRect& area) const {
    painter.fillRect(area, Brush(projection));
}

QBrush MapBackground::Brush(const MapProjection& projection) const {
    // The texture sits on the ground and grows with the map; every three zoom
    // levels it steps to a finer tiling, so it never blurs nor shrinks to grain.
    const double zoom = projection.Zoom();
    // Zoom 7.5 gives level 6, where a tile covers a 64th of the world's width.
    const double level = std::floor(zoom / 3) * 3;
    const double tileWorld = MapProjection::kWorldSize / std::exp2(level);  // world points one tile covers
    const double scale = projection.Scale() * tileWorld / kTileSize;
    const Point origin = projection.PointFor(MapProjection::FromWorld({0, 0}));
    QBrush brush(tile_);
    // The pattern repeats every kTileSize * scale points, so the remainder places it just as the
    // full offset would and keeps the shift small. The scaling acts on the texture before the
    // shift, which leaves the shift in view points.
    brush.setTransform(QTransform::fromTranslate(std::fmod(origin.X, kTileSize * scale),
                                                 std::fmod(origin.Y, kTileSize * scale))
                           .scale(scale, scale));
    return brush;
}

}  // namespace platform::ui
