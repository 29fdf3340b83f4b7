/*
 * Reads the coastline file and uses it to tell whether a place is land and to paint land and shore
 * for a map view. Parse checks the bytes and builds up to three resolutions; Shared and Preload
 * meet at one claimed flag and one future, so that the app's file is read once. IsLand tests a
 * point against a single bin of the finest resolution. Draw picks a resolution by zoom and gathers
 * the bins in view into two paths, one to fill and one to stroke.
 */
#include "platform/ui/map/Coastlines.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/ui/map/MapProjection.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <future>
#include <string>

namespace platform::ui {

namespace {

constexpr std::string_view kMagic = "SVCOAST1";
// The largest stored coordinate, lying exactly on a bin's far edge: x = 65535 in one bin is the
// same meridian as x = 0 in the bin to its east.
constexpr double kSide = 65535;
// The zoom from which each resolution, coarsest first, is drawn: each is
// drawn while a view point still covers about its own precision (25 km, 5 km, 1 km).
constexpr std::array<double, 3> kFromZoom{0, 4, 7};
const QColor kSea(170, 206, 226);
const QColor kShore(112, 150, 176);
constexpr double kLeastStep = 0.7;  // view points

// Reads the file's little-endian integers and varints, refusing to run past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Take(std::string_view expected) {
        // at_ never passes the size, so substr cannot throw; near the end it returns fewer
        // characters and the comparison fails.
        if (bytes_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }
    std::optional<std::uint32_t> U32() {
        // Since at_ never passes the size, this subtraction cannot wrap round.
        if (bytes_.size() - at_ < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
        return value;
    }
    std::optional<std::uint8_t> U8() {
        if (at_ >= bytes_.size()) return std::nullopt;
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    // Seven bits a byte, lowest first, with the top bit set while more follow: AC 02 (hex) gives
    // 0x2C + (2 << 7) = 44 + 256 = 300. A tenth byte that still asks for more is refused, as the
    // shift would leave 64 bits.
    std::optional<std::uint64_t> Varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const auto byte = U8();
            if (!byte) return std::nullopt;
            value |= std::uint64_t(*byte & 0x7F) << shift;
            if (!(*byte & 0x80)) return value;
        }
        return std::nullopt;
    }
    // Folds signed values into unsigned ones so that small steps either way stay short: 0, 1, 2, 3
    // stand for 0, -1, 1, -2.
    std::optional<std::int64_t> Zigzag() {
        const auto value = Varint();
        if (!value) return std::nullopt;
        return (*value & 1) ? -std::int64_t(*value >> 1) - 1 : std::int64_t(*value >> 1);
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

namespace {

// The app's coastlines are read once, by whoever asks first: a worker started
// by Preload, or the first map to draw (which then waits for a worker already
// reading, or reads them itself if no worker has started).
struct SharedRead {
    std::atomic<bool> claimed{false};
    std::promise<std::shared_ptr<const Coastlines>> promise;
    // Must stay declared after promise: members are initialised in order of declaration, and this
    // one takes its future from it.
    std::shared_future<std::shared_ptr<const Coastlines>> result = promise.get_future().share();
};

SharedRead& TheRead() {
    static SharedRead read;
    return read;
}

void ReadUnlessClaimed() {
    auto& read = TheRead();
    // exchange hands false to the first caller alone, so the promise is set once; a second
    // set_value would throw.
    if (read.claimed.exchange(true)) return;
    const auto path = Files::Resource(Coastlines::kFileName);
    std::shared_ptr<const Coastlines> coastlines;
    // An exception that got past here would leave the promise unset, and callers of Shared would
    // wait for ever.
    try {
        coastlines = Coastlines::Load(path);
    } catch (const std::exception&) {
        coastlines = nullptr;  // as a file that cannot be read
    }
    if (!coastlines) LogLine("Map: no coastlines in " + path.string() + ", the map shows no land and sea");
    read.promise.set_value(std::move(coastlines));
}

}  // namespace

void Coastlines::Preload() {
    // The test merely saves a needless job. Two early calls may both post one, and the second job
    // then returns at the claim.
    if (!TheRead().claimed.load()) dispatch::ThreadPool::Shared().Post(ReadUnlessClaimed);
}

std::shared_ptr<const Coastlines> Coastlines::Shared() {
    // Returns at once when another thread holds the claim; the get below does the waiting in that
    // case.
    ReadUnlessClaimed();
    return TheRead().result.get();
}

std::shared_ptr<const Coastlines> Coastlines::Load(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return nullptr;
    // The file was opened at its end, so tellg gives its size.
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return nullptr;
    return Parse(bytes);
}

std::shared_ptr<const Coastlines> Coastlines::Parse(std::string_view bytes) {
    Reader in(bytes);
    const auto count = in.Take(kMagic) ? in.U32() : std::nullopt;
    // Refusing a count of zero is what lets ForZoom and IsLand index resolutions_ without checking
    // for an empty list.
    if (!count || *count == 0 || *count > kFromZoom.size()) return nullptr;
    auto result = std::shared_ptr<Coastlines>(new Coastlines());
    for (std::uint32_t r = 0; r < *count; ++r) {
        const auto minutes = in.U32(), lonBins = in.U32(), latBins = in.U32();
        const auto ringCount = in.U32(), pointCount = in.U32();
        // The bins must tile the earth exactly: 60 minutes a side needs 360 by 180 of them. The
        // products are taken in 64 bits so that a damaged header cannot wrap round to the right
        // answer. Each ring and point takes at least two bytes, so a count above the file's size
        // is false and is turned down before memory is reserved for it.
        if (!minutes || !lonBins || !latBins || !ringCount || !pointCount || *minutes == 0 ||
            std::uint64_t(*minutes) * *lonBins != 360 * 60 || std::uint64_t(*minutes) * *latBins != 180 * 60 ||
            *ringCount > bytes.size() || *pointCount > bytes.size())
            return nullptr;
        Resolution resolution;
        resolution.binDegrees = *minutes / 60.0;
        resolution.lonBins = int(*lonBins);
        resolution.latBins = int(*latBins);
        resolution.bins.resize(std::size_t(*lonBins) * *latBins);
        resolution.rings.reserve(*ringCount);
        resolution.points.reserve(*pointCount);
        for (Bin& bin : resolution.bins) {
            const auto flags = in.U8();
            const auto rings = in.Varint();
            if (!flags || !rings || *rings > bytes.size()) return nullptr;
            bin.southWestLand = (*flags & 1) != 0;
            // Rings are stored bin after bin, so a bin needs just the index of its first ring and
            // how many follow.
            bin.firstRing = std::uint32_t(resolution.rings.size());
            bin.ringCount = std::uint32_t(*rings);
            for (std::uint64_t i = 0; i < *rings; ++i) {
                const auto points = in.Varint(), shore = in.Varint();
                if (!points || !shore || *points < 2 || *shore > *points || *points > bytes.size()) return nullptr;
                // The bounds start inside out, minimum at the top and maximum at 0, so that the
                // first point sets all four.
                Ring ring{std::uint32_t(resolution.points.size()), std::uint32_t(*points), std::uint32_t(*shore),
                          int(kSide), 0, int(kSide), 0};
                // Points are stored as steps from the one before, and each ring starts afresh from
                // the bin's south-west corner.
                std::int64_t x = 0, y = 0;
                for (std::uint64_t p = 0; p < *points; ++p) {
                    const auto dx = in.Zigzag(), dy = in.Zigzag();
                    if (!dx || !dy) return nullptr;
                    x += *dx;
                    y += *dy;
                    // Tested before the point is stored, as the cast to 16 bits would otherwise
                    // fold a stray point back into the bin.
                    if (x < 0 || x > kSide || y < 0 || y > kSide) return nullptr;
                    resolution.points.push_back({std::uint16_t(x), std::uint16_t(y)});
                    ring.minX = std::min(ring.minX, int(x));
                    ring.maxX = std::max(ring.maxX, int(x));
                    ring.minY = std::min(ring.minY, int(y));
                    ring.maxY = std::max(ring.maxY, int(y));
                }
                resolution.rings.push_back(ring);
            }
        }
        // The header's totals must agree with what the bins really held, or the file counts as
        // damaged.
        if (resolution.rings.size() != *ringCount || resolution.points.size() != *pointCount) return nullptr;
        result->resolutions_.push_back(std::move(resolution));
    }
    if (!in.AtEnd()) return nullptr;
    return result;
}

// Climbs while the next resolution exists and its starting zoom is reached. With three loaded,
// zoom 5 gives index 1; with two, zoom 9 gives index 1 as well.
const Coastlines::Resolution& Coastlines::ForZoom(double zoom) const {
    std::size_t chosen = 0;
    while (chosen + 1 < resolutions_.size() && chosen + 1 < kFromZoom.size() && zoom >= kFromZoom[chosen + 1]) ++chosen;
    return resolutions_[chosen];
}

// Casts a ray east from the point and flips the answer at each ring edge it crosses, starting from
// the land or sea of the bin's square. In a land bin with a square lake from 100 to 200 both ways,
// the point (150, 150) crosses just the edge at x = 200, so it flips once and is water.
bool Coastlines::InsideBin(const Resolution& resolution, const Bin& bin, double x, double y) {
    bool inside = bin.southWestLand;
    for (std::uint32_t r = bin.firstRing; r < bin.firstRing + bin.ringCount; ++r) {
        const Ring& ring = resolution.rings[r];
        const Point* p = resolution.points.data() + ring.firstPoint;
        // j trails one point behind i and starts at the last, which closes the ring without a
        // repeated point.
        for (std::uint32_t i = 0, j = ring.count - 1; i < ring.count; j = i++) {
            // An edge counts when its ends lie on different sides of y, so level edges drop out
            // and the division below never has a zero divisor. A corner passed by the ray is
            // counted once, not twice.
            if ((p[i].y > y) != (p[j].y > y) &&
                x < double(p[j].x - p[i].x) * (y - p[i].y) / double(p[j].y - p[i].y) + p[i].x)
                inside = !inside;
        }
    }
    return inside;
}

bool Coastlines::IsLand(location::Coordinate coordinate) const {
    if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude)) return false;
    const Resolution& resolution = resolutions_.back();
    // fmod keeps the sign, hence the second round: -10 becomes 350, and 370 becomes 10.
    const double lon = std::fmod(std::fmod(coordinate.longitude, 360.0) + 360.0, 360.0);
    const double lat = std::clamp(coordinate.latitude, -90.0, 90.0);
    const int col = std::min(int(lon / resolution.binDegrees), resolution.lonBins - 1);
    // The south pole divides out to one row past the last: with 1 degree bins, latitude -90 gives
    // 180, which is held to 179.
    const int row = std::min(int((90 - lat) / resolution.binDegrees), resolution.latBins - 1);
    const double x = (lon - col * resolution.binDegrees) / resolution.binDegrees * kSide;
    // Rows run south from the north pole but y runs north from the bin's southern edge. With 1
    // degree bins, latitude 52.25 falls in row 37, whose southern edge is 52, so y is a quarter of
    // kSide.
    const double y = (lat - (90 - (row + 1) * resolution.binDegrees)) / resolution.binDegrees * kSide;
    return InsideBin(resolution, resolution.bins[std::size_t(row) * resolution.lonBins + col], x, y);
}

void Coastlines::Draw(QPainter& painter, const MapProjection& projection, const QRect& area,
                      const QBrush& land) const {
    painter.fillRect(area, kSea);
    const Resolution& resolution = ForZoom(projection.Zoom());
    const double degrees = resolution.binDegrees;

    // Longitudes as the view shows them, which may run past ±180 at the world's edge.
    const auto topLeft = projection.CoordinateAt({double(area.left()), double(area.top())});
    // QRect's right and bottom are the last pixels inside it, so one is added to reach the area's
    // far edge.
    const auto bottomRight = projection.CoordinateAt({double(area.right() + 1), double(area.bottom() + 1)});
    // Rows stop at the poles and are clamped; columns go round the earth and are left to run on,
    // to be wrapped in the loop below.
    const int firstRow = std::max(0, int(std::floor((90 - topLeft.latitude) / degrees)));
    const int lastRow = std::min(resolution.latBins - 1, int(std::floor((90 - bottomRight.latitude) / degrees)));
    const int firstColumn = int(std::floor(topLeft.longitude / degrees));
    const int lastColumn = int(std::floor(bottomRight.longitude / degrees));
    // A span of more than twice round the world leaves the plain sea already painted.
    if (lastColumn - firstColumn > 2 * resolution.lonBins) return;

    QPainterPath landPath;
    // All bins share this path. Under the odd-even rule a ring inside a land bin's square cuts a
    // hole, and one in a sea bin adds land, just as InsideBin flips its answer.
    landPath.setFillRule(Qt::OddEvenFill);
    QPainterPath shorePath;
    QPolygonF polygon;
    qsizetype shoreEnd = 0;
    // View points per stored unit of a bin's side, east-west (north-south is never less in Mercator).
    const double pointsPerUnit = projection.Scale() * MapProjection::kWorldSize / 360 * degrees / kSide;
    const auto pointAt = [&](double lon, double lat) {
        const auto at = projection.PointFor({lat, lon});
        return QPointF(at.X, at.Y);
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        const double south = 90 - (row + 1) * degrees;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // The remainder of a negative column is negative, so lonBins is added: with 360 bins,
            // column -10 reads bin 350, while west stays at -10 degrees.
            const int stored = ((column % resolution.lonBins) + resolution.lonBins) % resolution.lonBins;
            const Bin& bin = resolution.bins[std::size_t(row) * resolution.lonBins + stored];
            // A column past ±180° shows a stored bin again, at its place in the view.
            const double west = column * degrees;
            // Corners as the rings' border points are worked out, so that shared edges cancel exactly.
            if (bin.southWestLand)
                landPath.addPolygon(QPolygonF({pointAt(west, south), pointAt(west + degrees, south),
                                               pointAt(west + degrees, south + degrees), pointAt(west, south + degrees)}));
            for (std::uint32_t r = bin.firstRing; r < bin.firstRing + bin.ringCount; ++r) {
                const Ring& ring = resolution.rings[r];
                const bool closed = ring.shore == ring.count;
                // An island or lake smaller than a point is not drawn.
                if (closed && std::max(ring.maxX - ring.minX, ring.maxY - ring.minY) * pointsPerUnit < 1) continue;
                const Point* p = resolution.points.data() + ring.firstPoint;
                polygon.clear();
                QPointF last;
                for (std::uint32_t i = 0; i < ring.count; ++i) {
                    const QPointF at = pointAt(west + p[i].x / kSide * degrees, south + p[i].y / kSide * degrees);
                    // Shore points closer than a point to the last one add nothing but work; the
                    // ends of a shore and the border points stay, so that bins still meet.
                    const bool inner = i > 0 && i + 1 < ring.shore;
                    // Measured from the last point kept, not the last one read, so a run of tiny
                    // steps still adds up to a drawn one.
                    if (inner && std::abs(at.x() - last.x()) + std::abs(at.y() - last.y()) < kLeastStep) continue;
                    polygon.append(at);
                    last = at;
                    // Counted in kept points, because thinning makes positions in polygon differ
                    // from those in the ring. The last shore point is never thinned, so this line
                    // is reached for it.
                    if (i + 1 == ring.shore) shoreEnd = polygon.size();
                }
                landPath.addPolygon(polygon);
                landPath.closeSubpath();
                if (closed) {
                    shorePath.addPolygon(polygon);
                    shorePath.closeSubpath();
                } else {
                    // Left open and cut before the border points; stroking those would draw the
                    // edges of the bins across the land.
                    shorePath.addPolygon(polygon.first(shoreEnd));
                }
            }
        }
    }
    painter.save();
    // No outline on the fill, as its edges include the sides of the bins.
    painter.setPen(Qt::NoPen);
    painter.setBrush(land);
    painter.drawPath(landPath);
    painter.setBrush(Qt::NoBrush);
    QPen shore(kShore, 1);
    shore.setCosmetic(true);  // the fast line drawer; a shore is one point wide at every zoom anyway
    painter.setPen(shore);
    painter.drawPath(shorePath);
    painter.restore();
}

}  // namespace platform::ui
