#pragma once

#include <QImage>

class QPainter;
class QRect;

namespace platform::ui {

class MapProjection;

// The ground under a map view's pins, drawn without any map data or network:
// a calm countryside tone with a soft mottled texture tied to the ground, so
// it moves and grows with the map as the user pans and zooms.
class MapBackground {
public:
    static constexpr int kTileSize = 256;

    // Made on first use (main thread).
    static const MapBackground& Shared();

    void Draw(QPainter& painter, const MapProjection& projection, const QRect& area) const;

private:
    MapBackground();

    QImage tile_;  // repeats seamlessly both ways
};

}  // namespace platform::ui
