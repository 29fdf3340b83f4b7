#pragma once

#include <QBrush>
#include <QImage>

class QPainter;
class QRect;

namespace platform::ui {

class MapProjection;

// The look of land under a map view's pins: a calm countryside tone with a
// soft mottled texture tied to the ground, so it moves and grows with the map
// as the user pans and zooms.
class MapBackground {
public:
    static constexpr int kTileSize = 256;

    // Made on first use (main thread).
    static const MapBackground& Shared();

    void Draw(QPainter& painter, const MapProjection& projection, const QRect& area) const;
    // The texture placed for that projection, to fill any shape of ground with.
    QBrush Brush(const MapProjection& projection) const;

private:
    MapBackground();

    QImage tile_;  // repeats seamlessly both ways
};

}  // namespace platform::ui
