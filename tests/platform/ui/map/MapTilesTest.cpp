/*
 * Tests how map tiles are chosen, fetched, kept in memory and on disk, and drawn, against a test
 * server that records its requests. The cover test is plain geometry and needs no fixture. The
 * others use MapTilesTest, which redirects the caches folder, installs a bundle with the tile
 * address and installs a clock that moves only when told to. A test either drives a MapTileSource
 * through Want, Settle and Find, or draws a MapWidget that takes the installed address. The colour
 * of a tile tells whether it came from the server or from a file the test wrote.
 */
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/ui/map/MapProjection.h"
#include "platform/ui/map/MapRegion.h"
#include "platform/ui/map/MapTileSource.h"
#include "platform/ui/map/MapWidget.h"
#include "support/TestRecognitionService.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::dispatch::MainThread;
using platform::location::Coordinate;
using Key = ui::MapTileSource::Key;
using Answer = testing_support::TestRecognitionService::Answer;

const Coordinate kHarbour{59.9075, 10.7389};
// No ground, graticule or pin is drawn in these.
const QColor kServed(255, 0, 255);
// Written by a test straight into the cache folder, so a pixel of this colour proves that the disk
// was used and not the server.
const QColor kOnDisk(0, 255, 0);

// PNG loses nothing, so tests can compare a decoded pixel with the colour exactly. Another side
// gives a valid picture of the wrong size.
std::string Png(const QColor& colour, int side = ui::MapTileSource::kTileSize) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A picture that does not compress: about three bytes a pixel.
std::string NoisePng(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed gives the same bytes on every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
            seed = seed * 1664525u + 1013904223u;
            // Drops the low eight bits, which repeat after at most 256 steps in a generator of
            // this kind, and leaves 24 bits for the colour.
            image.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Near enough: the graticule's faint lines may cross a sampled point.
bool Looks(const QColor& seen, const QColor& wanted) {
    // kServed and kOnDisk differ by 255 in every channel, so a tolerance of 60 cannot mix them up.
    // For kServed, (200, 50, 200) passes and (190, 0, 255) does not.
    return std::abs(seen.red() - wanted.red()) < 60 && std::abs(seen.green() - wanted.green()) < 60 &&
           std::abs(seen.blue() - wanted.blue()) < 60;
}

// The path the server sees for an address made by Template() with its default folder: {5, 3, 12}
// gives "/tiles/5/3/12.png".
std::string PathOf(const Key& key) {
    return "/tiles/" + std::to_string(key.z) + "/" + std::to_string(key.x) + "/" + std::to_string(key.y) + ".png";
}

// Gives each test its own cache folder, server and clock. The platform's services are
// process-wide, so the destructor has to put them back.
class MapTilesTest : public testing::Test {
protected:
    MapTilesTest() {
        static std::atomic<int> counter{0};
        cache = fs::temp_directory_path() /
                ("sivarond-tiles-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A folder left by an earlier process with the same id would supply tiles that the test
        // expects to be fetched.
        fs::remove_all(cache);
        platform::Files::OverrideCachesFolder(cache);
        // The clock is a member with an initializer, so it exists before this body runs. It must
        // be installed before a source is made that is to follow it.
        platform::Platform::Instance().Install<platform::dispatch::Scheduler>(clock);
        UseTileAddress(Template());
        // Answers each path that a test has not given an answer of its own.
        server.SetDefaultAnswer({200, Png(kServed), "image/png"});
    }
    ~MapTilesTest() override {
        // Work still queued runs while the services and the folder it may use are there.
        MainThread::RunPending();
        platform::Platform::Instance().Reset();
        platform::Files::OverrideCachesFolder({});
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }

    // The folder is appended directly, so the base address has to end in a slash.
    std::string Template(const std::string& folder = "tiles") const {
        return server.BaseAddress() + folder + "/{z}/{x}/{y}.png";
    }

    // No value leaves the entry out, while "" stores an empty one; tests need both. It takes JSON
    // rather than a string so that an entry of the wrong type can be tried too. The version is the
    // one expected in the User-Agent header.
    void UseTileAddress(const std::optional<nlohmann::json>& address) {
        nlohmann::json info{{platform::Bundle::kVersionKey, "2.0.1"}};
        if (address) info[platform::Bundle::kMapTileAddressKey] = *address;
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(info));
    }

    // The callback holds this fixture, so a source must not outlive it. Two sources made with the
    // same folder share their files but not their memory, which is how tests imitate a restart.
    std::unique_ptr<ui::MapTileSource> Source(const std::string& address, const std::string& folder = "direct") {
        return std::make_unique<ui::MapTileSource>(address, cache / folder, [this] { ++changes; });
    }

    // False if the loads did not end before RunUntil gave up. A failed load counts as ended, so
    // true does not mean that the tiles are there.
    static bool Settle(const ui::MapTileSource& source) {
        return MainThread::RunUntil([&] { return source.Loading() == 0; });
    }

    // The widget is not shown; tests draw it with grab().
    std::unique_ptr<ui::MapWidget> Map() {
        auto map = std::make_unique<ui::MapWidget>();
        map->resize(480, 600);  // nine tiles: more than load at once
        map->SetRegion(ui::MapRegion::FromDistances(kHarbour, 10000, 10000));
        return map;
    }

    // Every tile in view shows the served picture (sampled in the middle of its part on screen).
    static bool ShowsTiles(ui::MapWidget& map) {
        // Each call draws a new frame, so polling this in RunUntil also keeps the map drawing.
        const QImage shot = map.grab().toImage();
        // Tiles at the edge stick out of the widget, so the middle is taken of the visible part: a
        // tile 256 wide at x = -200 shows columns 0 to 55 and is sampled at 27.
        for (const auto& tile : ui::MapTileSource::Cover(map.Projection()))
            if (!Looks(shot.pixelColor(tile.area.intersected(map.rect()).center()), kServed)) return false;
        return true;
    }

    // A set hides repeats; compare its size with RequestCount() to find a tile asked for twice.
    std::set<std::string> RequestedPaths() const {
        std::set<std::string> paths;
        for (const auto& request : server.Requests()) paths.insert(request.path);
        return paths;
    }

    // Searches subfolders too, as sources keep their tiles below the cache folder. With an error
    // code a folder that does not exist counts as 0 instead of throwing.
    static int TileFiles(const fs::path& folder) {
        int files = 0;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            files += it->is_regular_file() && it->path().extension() == ui::MapTileSource::kTileFileExtension;
        return files;
    }

    fs::path cache;
    // Shared with the platform. Time stands still until Advance is called, so a test can stop one
    // millisecond short of a deadline.
    std::shared_ptr<platform::dispatch::VirtualScheduler> clock =
        std::make_shared<platform::dispatch::VirtualScheduler>();
    testing_support::TestRecognitionService server;
    // Counts the callbacks of sources made by Source(); maps do not touch it.
    int changes = 0;
};

// Works out each tile's expected place from the projection alone and compares it with the cover,
// then checks the reverse, that no visible ground is left bare.
TEST(MapTileCoverTest, TilesLineUpWithTheMapAndCoverTheWorldInView) {
    struct Case {
        const char* name;
        Coordinate center;
        double zoom;
        int tileZoom;
    };
    const double width = 320;
    const double height = 568;
    // The tile level is the zoom rounded to the nearest whole number, so 12.3 gives 12 and 12.6
    // gives 13, but zoom 20 stops at level 19.
    for (const Case& c : {Case{"between levels", kHarbour, 12.3, 12}, Case{"rounded up", kHarbour, 12.6, 13},
                          Case{"across the date line", {-20, 179.95}, 3.2, 3},
                          Case{"past the north edge", {85, 0}, 2.0, 2},
                          Case{"the whole world, taller than it", {0, 0}, 1, 1},
                          Case{"deepest zoom", {51.5, -0.12}, 20, 19}}) {
        SCOPED_TRACE(c.name);
        const ui::MapProjection projection(c.center, c.zoom, width, height);
        const auto cover = ui::MapTileSource::Cover(projection);
        ASSERT_FALSE(cover.empty());
        // The middle first (on a seam, either side of it).
        EXPECT_TRUE(cover.front().area.adjusted(-1, -1, 1, 1).contains(QPoint(width / 2, height / 2)));

        // A level has 2^z tiles along each axis: 8 at level 3.
        const int count = 1 << c.tileZoom;
        // Tiles are scaled to make up for the rounding: zoom 12.3 draws level 12 at 2^0.3, about
        // 1.23 times its size, and zoom 12.6 draws level 13 at about 0.76.
        const double side = ui::MapTileSource::kTileSize * std::exp2(c.zoom - c.tileZoom);
        const double worldSide = ui::MapProjection::kWorldSize * projection.Scale();
        std::set<std::pair<int, int>> places;
        for (const auto& tile : cover) {
            EXPECT_EQ(tile.key.z, c.tileZoom);
            // Columns must wrap at the date line: the view at 179.95 degrees and level 3 goes from
            // column 7 on to column 0, not to 8.
            EXPECT_TRUE(tile.key.x >= 0 && tile.key.x < count && tile.key.y >= 0 && tile.key.y < count)
                << tile.key.x << "," << tile.key.y;
            // Areas are whole pixels, so rounding both edges can change a side by up to one.
            EXPECT_NEAR(tile.area.width(), side, 1.01);
            EXPECT_NEAR(tile.area.height(), side, 1.01);
            // Places are compared and not keys, since the same ground may come into view again a
            // whole turn further on.
            EXPECT_TRUE(places.emplace(tile.area.left(), tile.area.top()).second) << "two tiles in one place";
            // The tile's top left corner is that ground's place on the map, give
            // or take whole turns around the world.
            const auto corner = projection.PointFor(ui::MapProjection::FromWorld(
                {tile.key.x * ui::MapProjection::kWorldSize / count, tile.key.y * ui::MapProjection::kWorldSize / count}));
            // How many world widths the tile lies from where the projection puts its corner. This
            // must be a whole number, within one pixel expressed as a part of the world's width.
            const double turns = (tile.area.left() - corner.X) / worldSide;
            EXPECT_NEAR(turns, std::round(turns), 1.01 / worldSide);
            EXPECT_NEAR(tile.area.top(), corner.Y, 1.01);
        }
        // Every point of the viewport that shows the world is under a tile.
        const double worldTop = projection.PointFor({ui::MapProjection::kMaxLatitude, 0}).Y;
        const double worldBottom = projection.PointFor({-ui::MapProjection::kMaxLatitude, 0}).Y;
        for (double y = 0.5; y < height; y += height / 13)
            for (double x = 0.5; x < width; x += width / 11) {
                // Above and below the world's edges there is no ground to cover. One pixel is left
                // out at each edge for rounding.
                if (y < worldTop + 1 || y > worldBottom - 1) continue;
                bool covered = false;
                for (const auto& tile : cover) covered = covered || QRectF(tile.area).contains(QPointF(x, y));
                EXPECT_TRUE(covered) << x << "," << y;
            }
    }
}

// An absent or empty address means no tiles and is silent; an unusable one also gives no source
// but is logged once.
TEST_F(MapTilesTest, OnlyAnHttpTemplateWithAllThreePlaceholdersMakesASource) {
    struct Case {
        std::optional<nlohmann::json> address;
        bool usable;
        bool logged;
    };
    // The {s} case shows that a placeholder other than the three is refused, even with those three
    // present.
    for (const Case& c : {Case{std::nullopt, false, false}, Case{"", false, false},
                          Case{"https://tile.example.org/{z}/{x}/{y}.png?key=abc", true, false},
                          Case{"http://127.0.0.1:8080/{z}/{x}/{y}", true, false},
                          Case{"ftp://tile.example.org/{z}/{x}/{y}.png?key=secret", false, true},
                          Case{"https://tile.example.org/{z}/{x}.png", false, true},
                          Case{"tile.example.org/{z}/{x}/{y}.png", false, true},
                          Case{"https://{s}.tile.example.org/{z}/{x}/{y}.png", false, true},
                          Case{42, false, true}}) {
        SCOPED_TRACE(c.address ? c.address->dump() : "no entry");
        UseTileAddress(c.address);
        testing::internal::CaptureStderr();
        const auto source = ui::MapTileSource::Configured([] {});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(source != nullptr, c.usable);
        EXPECT_EQ(log.find("Map tiles:") != std::string::npos, c.logged) << log;
        // The first line break must be the last character: in a log of 40 characters, at index 39.
        // An empty log has none.
        EXPECT_EQ(log.find('\n'), log.empty() ? std::string::npos : log.size() - 1) << "one line at most: " << log;
        // The ftp address carries this word in its query, which must stay out of the log.
        EXPECT_EQ(log.find("secret"), std::string::npos);
        if (source) {
            EXPECT_EQ(source->CacheFolder().parent_path(), cache / ui::MapTileSource::kCacheFolderName);
        }
    }
}

// Runs the whole path with real widgets: draw, request, store, draw again, and then a second map
// that finds the files.
TEST_F(MapTilesTest, AMapFetchesTheTilesInViewDrawsThemAndASecondMapTakesThemFromDisk) {
    auto first = Map();
    std::set<std::string> expected;
    for (const auto& tile : ui::MapTileSource::Cover(first->Projection())) expected.insert(PathOf(tile.key));
    // More tiles than may load at once, so the test also shows that waiting tiles get their turn.
    ASSERT_GT(expected.size(), ui::MapTileSource::kMaxLoads);

    ASSERT_TRUE(MainThread::RunUntil([&] { return ShowsTiles(*first); }));
    EXPECT_EQ(RequestedPaths(), expected);
    const auto requests = server.Requests();
    // With the sets of paths equal, an equal count means that each tile was requested exactly
    // once.
    EXPECT_EQ(requests.size(), expected.size()) << "a tile was asked for twice";
    for (const auto& request : requests) EXPECT_EQ(request.Header("User-Agent"), "Sivarond/2.0.1");
    EXPECT_EQ(TileFiles(cache), static_cast<int>(expected.size()));

    // From here on a single request would mean that the second map did not use the files.
    server.ClearRequests();
    auto second = Map();
    ASSERT_TRUE(MainThread::RunUntil([&] { return ShowsTiles(*second); }));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(MapTilesTest, WithoutAUsableTileAddressAMapAsksForNothing) {
    // The maps stay alive to the end, so that a request made late by one of them would still be
    // seen.
    std::vector<std::unique_ptr<ui::MapWidget>> maps;
    testing::internal::CaptureStderr();
    for (const std::optional<nlohmann::json>& address :
         {std::optional<nlohmann::json>(), std::optional<nlohmann::json>(""),
          std::optional<nlohmann::json>(server.BaseAddress() + "bad/{z}/{x}.png")}) {
        UseTileAddress(address);
        maps.push_back(Map());
        maps.back()->grab();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Map tiles:"), std::string::npos);

    // A map that does ask, drawn after them: by the time it shows its tiles, theirs would have been asked for.
    UseTileAddress(Template());
    auto control = Map();
    ASSERT_TRUE(MainThread::RunUntil([&] { return ShowsTiles(*control); }));
    // The prefix test works because the third address uses the folder "bad", so a request made
    // from it would not start with "/tiles/".
    for (const auto& path : RequestedPaths()) EXPECT_EQ(path.rfind("/tiles/", 0), 0u) << path;
    for (auto& map : maps) EXPECT_FALSE(ShowsTiles(*map));
}

TEST_F(MapTilesTest, AFewTilesLoadAtATimeEachOnceAndOnlyWhileWanted) {
    auto source = Source(Template());
    std::vector<Key> row;
    for (int x = 0; x < 10; ++x) row.push_back({5, x, 12});

    source->Want(row);
    // Loads start inside Want, up to the limit; the rest of the ten wait.
    EXPECT_EQ(source->Loading(), ui::MapTileSource::kMaxLoads);
    source->Want(row);  // drawn again while they load
    EXPECT_EQ(source->Loading(), ui::MapTileSource::kMaxLoads);
    ASSERT_TRUE(MainThread::RunUntil([&] {
        for (const Key& key : row)
            if (!source->Find(key)) return false;
        return true;
    }));
    // Ten requests here and ten different paths below: asking twice for the same row did not load
    // a tile twice.
    EXPECT_EQ(server.RequestCount(), row.size());
    EXPECT_EQ(RequestedPaths().size(), row.size());
    EXPECT_GT(changes, 0);
    for (const Key& key : row) EXPECT_TRUE(fs::exists(source->FileFor(key)));
    source->Want(row);
    // Every tile of the row is in memory, so nothing starts.
    EXPECT_EQ(source->Loading(), 0u);

    // The map moved on before the rest of these started: they never are.
    server.ClearRequests();
    std::vector<Key> other;
    for (int x = 0; x < 10; ++x) other.push_back({6, x, 20});
    // This starts kMaxLoads tiles. The next Want replaces the list, so those run on, the waiting
    // ones are dropped, and the one still wanted is among those already started. That leaves
    // exactly kMaxLoads requests.
    source->Want(other);
    source->Want({other.front()});
    ASSERT_TRUE(Settle(*source));
    EXPECT_EQ(server.RequestCount(), ui::MapTileSource::kMaxLoads);
}

TEST_F(MapTilesTest, ATileOnDiskIsUsedWithoutARequestAndAStaleOneIsFetchedAgain) {
    auto source = Source(Template());
    const Key fresh{7, 67, 37};
    const Key stale{7, 68, 37};
    for (const Key& key : {fresh, stale}) {
        // The files are written before the source has loaded anything, so their folder has to be
        // made here.
        fs::create_directories(source->FileFor(key).parent_path());
        std::ofstream(source->FileFor(key), std::ios::binary) << Png(kOnDisk);
    }
    // A tile's age is taken from its file's write time; this one is an hour past the limit.
    fs::last_write_time(source->FileFor(stale), fs::file_time_type::clock::now() - ui::MapTileSource::kMaxAge -
                                                    std::chrono::hours(1));

    source->Want({fresh, stale});
    ASSERT_TRUE(Settle(*source));

    // Find gives nothing for a tile that is not in memory, so it is asserted before its picture is
    // used.
    ASSERT_TRUE(source->Find(fresh));
    EXPECT_EQ(source->Find(fresh)->pixelColor(5, 5), kOnDisk);
    ASSERT_TRUE(source->Find(stale));
    EXPECT_EQ(source->Find(stale)->pixelColor(5, 5), kServed);
    EXPECT_EQ(RequestedPaths(), std::set<std::string>{PathOf(stale)});
    // The served picture has also replaced the old file, which makes the tile fresh again for the
    // source below.
    EXPECT_EQ(QImage(QString::fromStdString(source->FileFor(stale).string())).pixelColor(5, 5), kServed);

    // Back from disk once it has left memory, as after a restart.
    auto again = Source(Template());
    server.ClearRequests();
    again->Want({stale});
    ASSERT_TRUE(Settle(*again));
    EXPECT_TRUE(again->Find(stale));
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Fills memory exactly, fixes the order of use with Find, and then adds one tile to see which one
// goes.
TEST_F(MapTilesTest, MemoryKeepsTheTilesUsedLastAndTheOthersComeBackFromDisk) {
    auto source = Source(Template());
    std::vector<Key> keys;
    // Runs to kMemoryTiles inclusive, one key too many; the last is taken off below and comes back
    // as the extra tile.
    for (std::size_t x = 0; x <= ui::MapTileSource::kMemoryTiles; ++x) keys.push_back({7, static_cast<int>(x), 40});
    const Key first = keys.front();
    const Key second = keys[1];
    keys.pop_back();
    source->Want(keys);
    ASSERT_TRUE(Settle(*source));
    // Find counts as a use. After the loop the first tile is the oldest, and the extra Find moves
    // it to the newest place, leaving the second as the one to go.
    for (const Key& key : keys) ASSERT_TRUE(source->Find(key));  // drawn in this order,
    ASSERT_TRUE(source->Find(first));                             // then the first again
    const Key extra{7, static_cast<int>(ui::MapTileSource::kMemoryTiles), 40};
    source->Want({extra});
    ASSERT_TRUE(Settle(*source));

    EXPECT_TRUE(source->Find(extra));
    EXPECT_TRUE(source->Find(first));
    EXPECT_FALSE(source->Find(second));
    // The second tile left memory but not the disk, so getting it back must not cost a request.
    server.ClearRequests();
    source->Want({second});
    ASSERT_TRUE(Settle(*source));
    EXPECT_TRUE(source->Find(second));
    EXPECT_EQ(server.RequestCount(), 0u);
}

// A server of large tiles, or long use, fills the disk no further than the
// bound: the tiles written longest ago make room.
TEST_F(MapTilesTest, TheTilesOnDiskStayWithinTheirBoundOldestOutFirst) {
    // Tiles of one colour and size encode to the same bytes, so a bound of 12 * tileBytes is room
    // for exactly 12 tiles.
    const auto tileBytes = Png(kServed).size();
    auto source = std::make_unique<ui::MapTileSource>(Template(), cache / "bounded", [] {}, 12 * tileBytes);
    std::vector<std::vector<Key>> batches(3);
    // Three batches of 8 make 24 tiles for 12 places. Once a batch is in, its files are dated 10,
    // 9 and 8 hours back in turn, so age does not depend on how finely the disk keeps time.
    for (int batch = 0; batch < 3; ++batch) {
        for (int x = 0; x < 8; ++x) batches[batch].push_back({9, x, 100 + batch});
        source->Want(batches[batch]);
        ASSERT_TRUE(MainThread::RunUntil([&] {
            for (const Key& key : batches[batch])
                if (!source->Find(key)) return false;
            return true;
        }));
        // Written at distinct times, each batch after the one before.
        for (const Key& key : batches[batch])
            if (fs::exists(source->FileFor(key)))
                fs::last_write_time(source->FileFor(key),
                                    fs::file_time_type::clock::now() - std::chrono::hours(10 - batch));
    }

    // Counts every file in the folder, not just tiles.
    std::uintmax_t kept = 0;
    for (const auto& entry : fs::recursive_directory_iterator(cache / "bounded"))
        if (entry.is_regular_file()) kept += entry.file_size();
    EXPECT_LE(kept, 12 * tileBytes);
    // The last 8 tiles leave room for at most 4 of the second batch and none of the first. The
    // second batch is not checked, as how many of it remain depends on how far a clean-up goes.
    for (const Key& key : batches[0]) EXPECT_FALSE(fs::exists(source->FileFor(key)));
    for (const Key& key : batches[2]) EXPECT_TRUE(fs::exists(source->FileFor(key)));
}

// Each bad answer goes through the same steps: fail, wait the first back-off, fail again, wait
// twice as long.
TEST_F(MapTilesTest, WhatIsNoTileIsNeitherShownNorKeptAndIsAskedForAgainOnlyAfterABackOff) {
    struct Case {
        const char* name;
        Answer answer;
        bool refused = false;  // nothing listens
    };
    const std::string tile = Png(kServed);
    // The noise picture has the largest side allowed, so its number of bytes alone is wrong,
    // whereas the one before it is wrong in its side.
    const Case cases[] = {
        {"a web page", {200, "<html><body>Busy</body></html>", "text/html"}},
        {"a cut short picture", {200, tile.substr(0, tile.size() / 2), "image/png"}},
        {"a picture far larger than a tile", {200, Png(kServed, 2 * ui::MapTileSource::kMaxTileSide), "image/png"}},
        {"a tile of more bytes than a tile takes", {200, NoisePng(ui::MapTileSource::kMaxTileSide), "image/png"}},
        {"not found", {404, "no such tile", "text/plain"}},
        {"server error", {503, "", "text/plain"}},
        {"refused connection", {}, true},
    };
    // A new source and folder for each case, so that none starts with the files or back-off of
    // another.
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Key key{3, 4, 2};
        const std::string address =
            c.refused ? testing_support::TestRecognitionService::ClosedBaseAddress() + "tiles/{z}/{x}/{y}.png"
                      : Template();
        server.SetAnswer("GET", PathOf(key), c.answer);
        server.ClearRequests();
        auto source = Source(address, "case" + std::to_string(folder++));
        // A refused connection never reaches the server, so for that case the attempts show only
        // in Loading().
        const auto attempts = [&] { return c.refused ? 0u : server.RequestCount(); };

        source->Want({key});
        ASSERT_TRUE(Settle(*source));
        EXPECT_FALSE(source->Find(key));
        EXPECT_FALSE(fs::exists(source->FileFor(key)));
        EXPECT_EQ(attempts(), c.refused ? 0u : 1u);

        source->Want({key});  // the next frame
        EXPECT_EQ(source->Loading(), 0u);
        // One millisecond short of the back-off nothing starts; at exactly kFirstBackOff the tile
        // may be tried again.
        clock->Advance(ui::MapTileSource::kFirstBackOff - std::chrono::milliseconds(1));
        source->Want({key});
        EXPECT_EQ(source->Loading(), 0u);
        clock->Advance(std::chrono::milliseconds(1));
        source->Want({key});
        EXPECT_EQ(source->Loading(), 1u);
        ASSERT_TRUE(Settle(*source));
        EXPECT_EQ(attempts(), c.refused ? 0u : 2u);

        // Failed twice: it waits twice as long.
        clock->Advance(ui::MapTileSource::kFirstBackOff);
        source->Want({key});
        EXPECT_EQ(source->Loading(), 0u);
        // The clock stood still during the second try, so two steps of kFirstBackOff make up the
        // doubled wait: the first is not enough, the second is.
        clock->Advance(ui::MapTileSource::kFirstBackOff);
        source->Want({key});
        EXPECT_EQ(source->Loading(), 1u);
        ASSERT_TRUE(Settle(*source));
    }
}

// The fine tiles fail with 404, so what is drawn in their place can only come from the coarse
// tile, which is wanted along with them to have it in memory.
TEST_F(MapTilesTest, AMissingTileShowsItsPartOfACoarserTileInMemory) {
    // Four quarters of different colours; the finer tile is missing on the server.
    QImage quarters(ui::MapTileSource::kTileSize, ui::MapTileSource::kTileSize, QImage::Format_RGB32);
    const int half = ui::MapTileSource::kTileSize / 2;
    const QColor colours[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}};  // [row][column]
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x) quarters.setPixelColor(column * half + x, row * half + y, colours[row][column]);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    quarters.save(&buffer, "PNG");

    // Covers columns 14 and 15 and rows 10 and 11 of level 5, twice its own numbers and one more.
    const Key coarse{4, 7, 5};
    server.SetAnswer("GET", PathOf(coarse), {200, bytes.toStdString(), "image/png"});
    auto source = Source(Template());
    for (const Key& fine : {Key{5, 15, 10}, Key{5, 14, 11}}) {
        server.SetAnswer("GET", PathOf(fine), {404, "", "text/plain"});
        source->Want({coarse, fine});
        ASSERT_TRUE(Settle(*source));
        ASSERT_FALSE(source->Find(fine));

        const int count = 1 << fine.z;
        // Centres a view of 256 by 256 on the middle of the fine tile: for {5, 15, 10} at world
        // point (15.5 * 256 / 32, 10.5 * 256 / 32) = (124, 84).
        const ui::MapProjection projection(ui::MapProjection::FromWorld({(fine.x + 0.5) * 256 / count,
                                                                         (fine.y + 0.5) * 256 / count}),
                                           fine.z, 256, 256);
        QImage drawn(256, 256, QImage::Format_RGB32);
        // Black is none of the four colours, so a spot left undrawn fails the check.
        drawn.fill(Qt::black);
        {
            // The painter must be gone before the picture is read, hence the block.
            QPainter painter(&drawn);
            source->Draw(painter, projection);
        }
        // The quarter is the fine tile's place within the coarse one: {5, 15, 10} is column 1, row
        // 0, so green; {5, 14, 11} is column 0, row 1, so blue.
        const QColor wanted = colours[fine.y - 2 * coarse.y][fine.x - 2 * coarse.x];
        // Points near opposite corners must match too; if the whole coarse tile were drawn here,
        // they would show red and yellow.
        for (const QPoint at : {QPoint(128, 128), QPoint(10, 10), QPoint(245, 245)})
            EXPECT_EQ(drawn.pixelColor(at), wanted) << fine.x << "," << fine.y << " at " << at.x() << "," << at.y();
    }
}

}  // namespace
