/*
 * Draws map tiles from memory and loads the ones it lacks from disk or a server. Draw paints what
 * Cover lists, fills gaps with parts of coarser tiles and hands the missing keys to Want, nearest
 * the middle first. Start sends each load to the worker pool, where LoadTile tries the cached file
 * and then the server. Its reports are posted to the main thread, which keeps the picture, calls
 * changed_ so that the owner can draw again, and starts further loads. The loads share only the
 * disk budget, which has its own lock.
 */
#include "platform/ui/map/MapTileSource.h"

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/dispatch/Task.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/map/MapProjection.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::ui {

namespace {

using Key = MapTileSource::Key;

// What a load reports: a picture to show (null: none), whether the load is
// over, and why it failed when it did.
struct Outcome {
    QImage image;
    bool last = true;
    std::string failure;
};

}  // namespace

// What the tile files of one source take on disk. Known after the first
// write's count of the folder, then kept by adding each write; past the bound
// the folder is counted again and the oldest files go.
struct MapTileSource::DiskBudget {
    fs::path folder;
    std::uintmax_t limit = 0;
    std::mutex mutex;
    std::optional<std::uintmax_t> used;

    // Called after the file is in place, so the first count already includes it and `bytes` need
    // not be added. The lock is held through the count and the removal, so other loads that finish
    // meanwhile wait here.
    void Added(std::uintmax_t bytes) {
        std::lock_guard lock(mutex);
        // A tile fetched again replaces its old file but is added in full, so this sum can run
        // ahead of the disk; the recount corrects it before anything is removed.
        if (used) *used += bytes;
        if (used && *used <= limit) return;
        struct Tile {
            fs::file_time_type written;
            std::uintmax_t size;
            fs::path path;
        };
        std::vector<Tile> tiles;
        std::uintmax_t total = 0;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code entry;
            // Files still being written end in ".part-" and numbers, so they are neither counted
            // nor removed. An error on one entry skips that entry, while an error of the walk
            // itself ends the count early.
            if (!it->is_regular_file(entry) || it->path().extension() != MapTileSource::kTileFileExtension) continue;
            const auto size = it->file_size(entry);
            const auto written = entry ? fs::file_time_type{} : it->last_write_time(entry);
            if (entry) continue;
            tiles.push_back({written, size, it->path()});
            total += size;
        }
        if (total > limit) {
            std::sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return a.written < b.written; });
            for (const Tile& tile : tiles) {
                // Going down to three quarters leaves room for many writes before the next count:
                // a limit of 400 is cut to 300 or less.
                if (total <= limit / 4 * 3) break;
                // A file that could not be removed still counts, and the loop goes on to the next
                // oldest.
                if (std::error_code removed; fs::remove(tile.path, removed)) total -= tile.size;
            }
        }
        used = total;
    }
};

namespace {

// All that a load needs, so that LoadTile never touches the MapTileSource. The shared pointers
// keep the client and the budget alive until the load ends, even if the source goes first.
struct Job {
    std::string url;
    fs::path file;
    std::string userAgent;
    std::shared_ptr<net::HttpClient> client;
    std::shared_ptr<MapTileSource::DiskBudget> disk;
};

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains the placeholder is
    // not replaced again.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The address without its query, which may hold a key of the user's.
std::string Loggable(const std::string& address) { return address.substr(0, address.find('?')); }

QImage Decode(const std::string& bytes) {
    // fromRawData does not copy: `bytes` has to outlive the reader, which it does within this
    // call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const auto tooLarge = [](QSize size) {
        return size.width() > MapTileSource::kMaxTileSide || size.height() > MapTileSource::kMaxTileSide;
    };
    // Checked before decoding, so a small file that announces a huge picture costs no memory.
    // Formats that announce no size are caught by the second check, after reading. Both return a
    // null image, as does unreadable data.
    if (const QSize announced = reader.size(); announced.isValid() && tooLarge(announced)) return {};
    QImage image;
    if (!reader.read(&image) || image.isNull() || tooLarge(image.size())) return {};
    // QPainter blends this format fastest, and the conversion is paid once on the worker instead
    // of at each draw.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct CachedFile {
    std::string bytes;
    bool fresh = false;
};

std::optional<CachedFile> ReadCached(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size == 0 || size > MapTileSource::kMaxTileBytes) return std::nullopt;
    // Taken before the bytes are read: if another load renames a new file into place in between,
    // the tile is judged too old rather than too new.
    const auto written = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    CachedFile cached;
    cached.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The stream has failed here when the file could not be opened, for instance because it was
    // removed after its size was read.
    if (!in && !in.eof()) return std::nullopt;
    cached.fresh = fs::file_time_type::clock::now() - written < MapTileSource::kMaxAge;
    return cached;
}

// Written under a name of its own and then renamed, so that a reader (another
// map, or this one after a crash) never sees half a tile.
bool Store(const fs::path& file, const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // An error here is not looked at: without the folder the stream below fails to open, and the
    // flush reports it.
    fs::create_directories(file.parent_path(), ec);
    fs::path part = file;
    // The process id separates programs that share the folder, and the atomic counter separates
    // loads on several threads of this one.
    part += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the rename so that a full disk shows up here and the old tile stays in
        // place.
        if (!out.flush()) {
            out.close();
            fs::remove(part, ec);
            return false;
        }
    }
    // The part lies in the same folder, hence on the same file system, where a rename replaces the
    // old file in one step.
    fs::rename(part, file, ec);
    if (!ec) return true;
    fs::remove(part, ec);
    return false;
}

// Runs on the worker pool: the file first, the server when there is no fresh file.
dispatch::Task<void> LoadTile(Job job, std::function<void(Outcome)> report) {
    if (auto cached = ReadCached(job.file)) {
        QImage image = Decode(cached->bytes);
        if (!image.isNull() && cached->fresh) {
            // A report with `last` true frees the tile's place in loading_. A fresh file gives
            // just this one; a stale one gives a first report without it and a second after the
            // request.
            report({std::move(image), true, {}});
            co_return;
        }
        // Stale: shown while it is fetched again, and kept should that fail.
        if (!image.isNull()) report({std::move(image), false, {}});
    }
    Outcome outcome;
    try {
        net::HttpRequest request;
        request.url = job.url;
        request.headers = {{"User-Agent", job.userAgent}};
        request.timeout = MapTileSource::kRequestTimeout;
        request.maxResponseBytes = MapTileSource::kMaxTileBytes;
        net::HttpResponse response = co_await job.client->Send(std::move(request));
        if (!response.IsSuccess()) {
            outcome.failure = "status " + std::to_string(response.status);
        } else if (outcome.image = Decode(response.body); outcome.image.isNull()) {
            // Decoding comes before storing, so an error page sent with a success status never
            // enters the cache.
            outcome.failure = "the answer is not a picture";
        } else if (Store(job.file, response.body)) {
            // When the file cannot be stored the picture is still reported, with no failure set;
            // it is merely fetched again once it has left memory.
            job.disk->Added(response.body.size());
        }
    } catch (const std::exception& e) {
        // Turned into text because the final report must still go out; without it the key would
        // hold one of the kMaxLoads places for good.
        outcome.failure = e.what();
    }
    report(std::move(outcome));
}

// One cache folder per server address, so tiles of two servers never mix.
std::string ServerFolderName(const std::string& address) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(address), QCryptographicHash::Sha256).toHex();
    // Sixteen hex digits are 64 bits of the hash. The whole template counts, query included, so
    // changing any part of it starts an empty folder.
    return digest.left(16).toStdString();
}

}  // namespace

bool MapTileSource::IsUsableTemplate(const std::string& address) {
    for (const char* placeholder : {"{z}", "{x}", "{y}"})
        if (address.find(placeholder) == std::string::npos) return false;
    // Tested with numbers in the placeholders, as real requests will have them, since strict
    // parsing rejects braces in a path.
    const std::string sample = Replaced(Replaced(Replaced(address, "{z}", "0"), "{x}", "0"), "{y}", "0");
    const QUrl url(QString::fromStdString(sample), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

std::unique_ptr<MapTileSource> MapTileSource::Configured(std::function<void()> changed) {
    const auto bundle = Platform::Instance().Get<Bundle>();
    const auto& info = bundle->Info();
    const auto entry = info.find(Bundle::kMapTileAddressKey);
    if (entry == info.end() || entry->is_null()) return nullptr;
    // A value of another type is written out as JSON only to be named in the log line below. A
    // missing, null or empty entry returns null without a log line.
    const std::string address = entry->is_string() ? entry->get<std::string>() : entry->dump();
    if (address.empty()) return nullptr;
    if (!entry->is_string() || !IsUsableTemplate(address)) {
        LogLine(std::string("Map tiles: ") + Bundle::kMapTileAddressKey + " \"" + Loggable(address) +
                "\" is not an http or https address with {z}, {x} and {y}; the map shows no tiles");
        return nullptr;
    }
    return std::make_unique<MapTileSource>(
        address, Files::CachesFolder() / kCacheFolderName / ServerFolderName(address), std::move(changed));
}

int MapTileSource::TileZoom(double mapZoom) {
    // The nearest level is taken, so between the limits tiles are drawn at about 0.71 to 1.41
    // times their size.
    return std::clamp(static_cast<int>(std::lround(mapZoom)), 0, kMaxZoom);
}

std::vector<MapTileSource::Placement> MapTileSource::Cover(const MapProjection& projection) {
    const double width = projection.Width();
    const double height = projection.Height();
    if (width <= 0 || height <= 0) return {};
    const int z = TileZoom(projection.Zoom());
    const int count = 1 << z;
    // At map zoom 3.4, z is 3 and each tile is drawn 2^0.4, about 1.32, times kTileSize.
    const double size = kTileSize * std::exp2(projection.Zoom() - z);
    // Where the world's top left corner is in the viewport.
    const Point middle = MapProjection::ToWorld(projection.Center());
    const double originX = width / 2 - middle.X * projection.Scale();
    const double originY = height / 2 - middle.Y * projection.Scale();

    // Columns may run past the world's sides, where it repeats, but rows are cut at its top and
    // bottom. With tiles of 256, a width of 400 and originX -56, the columns are 0 to 1; a tile
    // that begins exactly at the right edge is left out.
    const int firstColumn = static_cast<int>(std::floor(-originX / size));
    const int lastColumn = static_cast<int>(std::ceil((width - originX) / size)) - 1;
    const int firstRow = std::max(0, static_cast<int>(std::floor(-originY / size)));
    const int lastRow = std::min(count - 1, static_cast<int>(std::ceil((height - originY) / size)) - 1);

    // Edges rounded once and shared by neighbours, so tiles meet without seams.
    const auto edge = [size](double origin, int index) { return static_cast<int>(std::lround(origin + index * size)); };
    std::vector<Placement> cover;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int left = edge(originX, column);
            const int top = edge(originY, row);
            const QRect area(left, top, edge(originX, column + 1) - left, edge(originY, row + 1) - top);
            // C++ keeps the sign in a remainder, hence the second step: with 8 columns, -1 gives 7
            // and 9 gives 1. A view wider than the world lists the same key more than once.
            cover.push_back({{z, ((column % count) + count) % count, row}, area});
        }
    const QPointF centre(width / 2, height / 2);
    // This order lasts through `missing` and wanted_, so tiles in the middle load first.
    std::stable_sort(cover.begin(), cover.end(), [&](const Placement& a, const Placement& b) {
        const QPointF da = QRectF(a.area).center() - centre;
        const QPointF db = QRectF(b.area).center() - centre;
        return QPointF::dotProduct(da, da) < QPointF::dotProduct(db, db);
    });
    return cover;
}

MapTileSource::MapTileSource(std::string urlTemplate, fs::path cacheFolder, std::function<void()> changed,
                             std::uintmax_t maxCacheBytes)
    : urlTemplate_(std::move(urlTemplate)),
      cacheFolder_(std::move(cacheFolder)),
      disk_(std::make_shared<DiskBudget>()),
      changed_(std::move(changed)) {
    disk_->folder = cacheFolder_;
    disk_->limit = maxCacheBytes;
    const std::string version = Platform::Instance().Get<Bundle>()->Version();
    userAgent_ = std::string(kUserAgentName) + (version.empty() ? "" : "/" + version);
}

MapTileSource::~MapTileSource() = default;

std::string MapTileSource::UrlFor(const Key& key) const {
    return Replaced(Replaced(Replaced(urlTemplate_, "{z}", std::to_string(key.z)), "{x}", std::to_string(key.x)),
                    "{y}", std::to_string(key.y));
}

fs::path MapTileSource::FileFor(const Key& key) const {
    return cacheFolder_ / std::to_string(key.z) / std::to_string(key.x) / (std::to_string(key.y) + kTileFileExtension);
}

const QImage* MapTileSource::Find(const Key& key) {
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    // splice moves the list node without invalidating iterators, so the one in memory_ stays good.
    // The returned pointer holds until Keep replaces or evicts the picture.
    recent_.splice(recent_.begin(), recent_, it->second);
    return &it->second->second;
}

void MapTileSource::Draw(QPainter& painter, const MapProjection& projection) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const auto cover = Cover(projection);
    // A frame never pushes out tiles it draws itself, or it would load them for ever.
    memoryTiles_ = std::max(memoryTiles_, 2 * cover.size());
    std::vector<Key> missing;
    for (const Placement& tile : cover) {
        if (const QImage* image = Find(tile.key)) {
            painter.drawImage(tile.area, *image);
            continue;
        }
        // Asked for even when a coarser tile can stand in below.
        missing.push_back(tile.key);
        for (int up = 1; up <= kStandInLevels && up <= tile.key.z; ++up) {
            // Each level up halves the numbers: for z 5, x 13, y 6 and `up` 2 this is z 3, x 3, y
            // 1. Column 13 - 12 = 1 and row 6 - 4 = 2 then pick the quarter-sized piece in its
            // second column and third row.
            const Key coarser{tile.key.z - up, tile.key.x >> up, tile.key.y >> up};
            const QImage* image = Find(coarser);
            if (!image) continue;
            const double part = 1.0 / (1 << up);
            const double column = tile.key.x - (coarser.x << up);
            const double row = tile.key.y - (coarser.y << up);
            painter.drawImage(QRectF(tile.area), *image,
                              QRectF(column * part * image->width(), row * part * image->height(),
                                     part * image->width(), part * image->height()));
            break;
        }
    }
    painter.restore();
    Want(std::move(missing));
}

void MapTileSource::Want(std::vector<Key> keys) {
    // Replaces the old list, so tiles that left the view before their turn are not loaded. Loads
    // already running go on.
    wanted_ = std::move(keys);
    StartLoads();
}

bool MapTileSource::Startable(const Key& key, std::chrono::milliseconds now) const {
    // The check of loading_ also stops the second of two equal keys in one list.
    if (memory_.contains(key) || loading_.contains(key)) return false;
    auto failed = failures_.find(key);
    return failed == failures_.end() || now >= failed->second.retryAt;
}

void MapTileSource::StartLoads() {
    if (wanted_.empty() || loading_.size() >= kMaxLoads) return;
    const auto now = Platform::Instance().Get<dispatch::Scheduler>()->Now();
    std::size_t next = 0;
    while (next < wanted_.size() && loading_.size() < kMaxLoads) {
        const Key key = wanted_[next++];
        if (Startable(key, now)) Start(key);
    }
    // Keys that were passed over go too. One still in its back-off returns with the next Draw,
    // which lists it as missing again.
    wanted_.erase(wanted_.begin(), wanted_.begin() + static_cast<std::ptrdiff_t>(next));
}

void MapTileSource::Start(const Key& key) {
    loading_.insert(key);
    Job job{UrlFor(key), FileFor(key), userAgent_, Platform::Instance().Get<net::HttpClient>(), disk_};
    const dispatch::MainThread::Owner owner(this);
    // Called on whatever thread the load runs on; the post brings the work to the main thread,
    // where memory_, failures_ and loading_ are changed without a lock.
    auto report = [owner, this, key](Outcome outcome) {
        dispatch::MainThread::Post(owner, [this, key, outcome = std::move(outcome)]() mutable {
            if (!outcome.image.isNull()) Arrived(key, std::move(outcome.image), outcome.last);
            // The failure has to be noted before the key leaves loading_: StartLoads would
            // otherwise find it startable and repeat the request at once.
            if (outcome.last && !outcome.failure.empty()) Failed(key, outcome.failure);
            if (outcome.last) {
                loading_.erase(key);
                StartLoads();
            }
        });
    };
    dispatch::ThreadPool::Shared().Post([job = std::move(job), report = std::move(report)] {
        // LoadTile takes its parameters by value, so the coroutine owns them after this lambda is
        // gone.
        dispatch::FireAndForget(LoadTile(job, report));
    });
}

void MapTileSource::Arrived(const Key& key, QImage image, bool last) {
    // A stale picture from disk says nothing about the server, so it must not reset the back-off.
    if (last) failures_.erase(key);
    // Kept before changed_ is called, so that a draw it sets off finds the picture.
    Keep(key, std::move(image));
    if (changed_) changed_();
}

void MapTileSource::Failed(const Key& key, const std::string& reason) {
    Failure& failure = failures_[key];
    ++failure.count;
    // The wait doubles with each failure in a row: 1, 2, 4, 8 times kFirstBackOff, up to
    // kLongestBackOff. The shift stops at 20 so that a long run of failures cannot overflow the
    // product.
    const auto backOff = std::min<std::chrono::milliseconds>(kFirstBackOff * (1LL << std::min(failure.count - 1, 20)),
                                                             kLongestBackOff);
    failure.retryAt = Platform::Instance().Get<dispatch::Scheduler>()->Now() + backOff;
    // The first failure says why; more would only repeat it for every tile in view.
    if (!failureLogged_) {
        failureLogged_ = true;
        LogLine("Map tiles: cannot load " + Loggable(UrlFor(key)) + ": " + reason);
    }
}

void MapTileSource::Keep(const Key& key, QImage image) {
    if (auto it = memory_.find(key); it != memory_.end()) {
        // A fetched picture takes the place of the stale one in the same node, so the count does
        // not grow.
        it->second->second = std::move(image);
        recent_.splice(recent_.begin(), recent_, it->second);
        return;
    }
    recent_.emplace_front(key, std::move(image));
    memory_[key] = recent_.begin();
    while (recent_.size() > memoryTiles_) {
        // The key is read from the list's last node, so the map entry has to go before the node
        // does.
        memory_.erase(recent_.back().first);
        recent_.pop_back();
    }
}

}  // namespace platform::ui
