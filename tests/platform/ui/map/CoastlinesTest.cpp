/*
 * Checks the coastline data in three ways: by asking for land or water at known shores, by parsing
 * damaged copies of the file, and by looking at the colours a map paints. The first and last use
 * the shared instance, while the second reads the resource's bytes itself.
 */
#include "platform/Files.h"
#include "platform/ui/map/Coastlines.h"
#include "platform/ui/map/MapProjection.h"
#include "platform/ui/map/MapView.h"
#include "platform/ui/map/MapWidget.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace ui = platform::ui;
using platform::location::Coordinate;

// EXPECT does not stop the test, and ASSERT cannot be used in a function that returns a value, so
// callers must check for null themselves.
std::shared_ptr<const ui::Coastlines> AppCoastlines() {
    auto coastlines = ui::Coastlines::Shared();
    EXPECT_NE(coastlines, nullptr) << "the build makes " << platform::Files::Resource(ui::Coastlines::kFileName);
    return coastlines;
}

// A few kilometres either side of a shore; lakes are water, islands in them land.
struct Shore {
    const char* place;
    Coordinate land;
    Coordinate water;
};

TEST(CoastlinesTest, KnownShoresLieBetweenTheirLandAndTheirWater) {
    const auto coastlines = AppCoastlines();
    ASSERT_NE(coastlines, nullptr);
    // The two points of a pair differ in one coordinate only, so swapped axes or a wrong sign show
    // up.
    const Shore shores[] = {
        {"the harbour of Genoa, shore running east-west", {44.46, 8.93}, {44.36, 8.93}},
        {"Bondi, shore running north-south", {-33.89, 151.22}, {-33.89, 151.32}},
        {"Rio de Janeiro, south of the equator and west of Greenwich", {-22.90, -43.20}, {-23.02, -43.20}},
        {"Cape of Good Hope", {-34.25, 18.45}, {-34.40, 18.45}},
        {"a lake: the Caspian Sea's western shore", {42.00, 47.80}, {42.00, 49.00}},
        {"Nome, by the Bering Sea", {64.60, -165.40}, {64.40, -165.40}},
    };
    for (const Shore& shore : shores) {
        EXPECT_TRUE(coastlines->IsLand(shore.land)) << shore.place;
        EXPECT_FALSE(coastlines->IsLand(shore.water)) << shore.place;
    }
    // Far from a shore, where no nearby edge helps to decide.
    EXPECT_FALSE(coastlines->IsLand({0, -140})) << "the Pacific";
    EXPECT_TRUE(coastlines->IsLand({-85, 0})) << "Antarctica";
    EXPECT_TRUE(coastlines->IsLand({48.0, 90.0})) << "the middle of Asia";
}

TEST(CoastlinesTest, ADamagedFileIsRefusedNotRead) {
    std::ifstream file(platform::Files::Resource(ui::Coastlines::kFileName), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The damaged copies below are cut from this text, so a missing or tiny file must stop the
    // test here.
    ASSERT_GT(whole.size(), 1000u);
    // The whole file parses, so each refusal below is due to the damage alone.
    ASSERT_NE(ui::Coastlines::Parse(whole), nullptr);
    // The second case keeps the length and changes just the first four bytes; the last three keep
    // the start and change just the length.
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"another file", "PK\x03\x04" + whole.substr(4)},
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"one byte short", whole.substr(0, whole.size() - 1)},
        {"with bytes after its end", whole + "more"},
    };
    for (const auto& [what, bytes] : damaged) EXPECT_EQ(ui::Coastlines::Parse(bytes), nullptr) << what;
    EXPECT_EQ(ui::Coastlines::Load("/nonexistent/Coastlines.bin"), nullptr);
}

TEST(CoastlinesTest, TheMapPaintsLandAndSeaWhereTheyAre) {
    ASSERT_NE(AppCoastlines(), nullptr);
    ui::MapWidget widget;
    ui::MapView map(&widget);
    widget.resize(320, 480);
    widget.show();
    // Genoa's shore runs east-west through the middle of the view.
    map.SetRegion(ui::MapRegion::FromDistances({44.41, 8.93}, 20000, 20000), false);
    const QImage frame = widget.grab().toImage();

    // Takes a point of the view as a pixel of the picture, cutting off fractions.
    const auto colourAt = [&](Coordinate at) {
        const auto point = map.ConvertCoordinate(at);
        return frame.pixelColor(int(point.X), int(point.Y));
    };
    // Both points lie 0.05 degrees of latitude, about 5.5 km, from the region's centre, one on
    // each side of the shore.
    const QColor sea = colourAt({44.36, 8.93});
    const QColor land = colourAt({44.46, 8.93});
    // Compares channels rather than exact colours, so the palette may shift a little.
    EXPECT_GT(sea.blue(), sea.red() + 30) << "the sea is blue";
    EXPECT_GT(land.green(), land.blue()) << "land is the countryside's colour";
}

}  // namespace
