#pragma once

#include <QImage>
#include <QObject>
#include <QRect>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class QPainter;

namespace platform::ui {

class MapProjection;

// Map tiles from a tile server: standard z/x/y tiles of 256 points in
// spherical Mercator, fetched over the HTTP client and kept on disk, one file
// per tile, in the caches folder (a folder per server address), at most
// kMaxCacheBytes of them. A tile on disk is used without a request; one older
// than kMaxAge is shown while it is fetched again. The decoded tiles most recently drawn stay in memory.
//
// Main thread only. Disk reads, requests and decoding run on the worker pool,
// a few tiles at a time; results come back on the main thread, where the
// source calls its `changed` callback. A tile that failed is not asked for
// again before its back-off has passed (growing with each failure).
class MapTileSource : public QObject {
public:
    struct Key {
        int z = 0;
        int x = 0;
        int y = 0;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    // What the tiles on disk take (shared with the loads under way).
    struct DiskBudget;

    // A tile and where it goes, in viewport points.
    struct Placement {
        Key key;
        QRect area;
    };

    static constexpr int kTileSize = 256;
    static constexpr int kMaxZoom = 19;
    static constexpr std::size_t kMaxLoads = 4;      // tiles being read or fetched at once
    // Decoded tiles kept (256 KiB each), and never fewer than twice a frame's.
    static constexpr std::size_t kMemoryTiles = 64;
    // A standard tile takes 5–50 KiB, a high-density one a few times that.
    static constexpr std::size_t kMaxTileBytes = 512 * 1024;
    // The tiles kept on disk for one address: past this, the oldest written go
    // first, down to three quarters of it.
    static constexpr std::uintmax_t kMaxCacheBytes = 64 * 1024 * 1024;
    static constexpr int kMaxTileSide = 512;  // pixels (high-density tiles); a larger picture is no tile
    static constexpr std::chrono::milliseconds kRequestTimeout{15000};
    static constexpr std::chrono::milliseconds kFirstBackOff{30000};
    static constexpr std::chrono::milliseconds kLongestBackOff{30 * 60 * 1000};
    static constexpr std::chrono::hours kMaxAge{30 * 24};
    static constexpr const char* kCacheFolderName = "MapTiles";
    static constexpr const char* kTileFileExtension = ".tile";
    static constexpr const char* kUserAgentName = "Sivarond";
    // How many levels up a coarser tile may stand in for a missing one.
    static constexpr int kStandInLevels = 6;

    // The source for the bundle's tile address, or null when there is none
    // (empty or missing) or it is not a usable template (said on the console).
    static std::unique_ptr<MapTileSource> Configured(std::function<void()> changed);
    // True for an http(s) URL template with a host and {z}, {x} and {y}.
    static bool IsUsableTemplate(const std::string& address);

    // The zoom level of the tiles drawn at a map zoom.
    static int TileZoom(double mapZoom);
    // The tiles that cover the viewport, nearest its centre first: columns
    // wrap around the world, rows beyond its top and bottom edge are left out.
    static std::vector<Placement> Cover(const MapProjection& projection);

    MapTileSource(std::string urlTemplate, std::filesystem::path cacheFolder, std::function<void()> changed,
                  std::uintmax_t maxCacheBytes = kMaxCacheBytes);
    ~MapTileSource() override;

    // Draws the tiles of the viewport that are at hand (a missing one as much
    // of a coarser one as is in memory, else nothing) and asks for the rest.
    void Draw(QPainter& painter, const MapProjection& projection);

    // The decoded tile when it is in memory (and now the most recently used); loads nothing.
    const QImage* Find(const Key& key);
    // The tiles the map needs and has not got, most wanted first: they are
    // loaded as loads come free. Tiles asked for before and no longer wanted
    // are not started (those under way finish and are kept).
    void Want(std::vector<Key> keys);

    std::string UrlFor(const Key& key) const;
    std::filesystem::path FileFor(const Key& key) const;
    const std::filesystem::path& CacheFolder() const { return cacheFolder_; }
    // Tiles being read or fetched now.
    std::size_t Loading() const { return loading_.size(); }

private:
    struct Failure {
        int count = 0;
        std::chrono::milliseconds retryAt{0};
    };

    bool Startable(const Key& key, std::chrono::milliseconds now) const;
    void StartLoads();
    void Start(const Key& key);
    void Arrived(const Key& key, QImage image, bool last);
    void Failed(const Key& key, const std::string& reason);
    void Keep(const Key& key, QImage image);

    std::string urlTemplate_;
    std::filesystem::path cacheFolder_;
    std::shared_ptr<DiskBudget> disk_;
    std::string userAgent_;
    std::function<void()> changed_;

    std::list<std::pair<Key, QImage>> recent_;  // most recently used first
    std::map<Key, std::list<std::pair<Key, QImage>>::iterator> memory_;
    std::vector<Key> wanted_;
    std::set<Key> loading_;
    std::map<Key, Failure> failures_;
    bool failureLogged_ = false;
    std::size_t memoryTiles_ = kMemoryTiles;
};

}  // namespace platform::ui
