// Turns the binned shorelines of the GSHHG data set (netCDF, as Debian's
// gmt-gshhg packages ship them) into the map's own compact coastline file.
//
// The data set cuts every shoreline at the borders of square bins and stores
// each bin's pieces with the land/water level of the bin's corners. A piece
// that crosses the bin is closed here along the bin's border, always the way
// that avoids the bin's south-west corner; filled with the even-odd rule, the
// closed rings then mark exactly the places whose level differs from that
// corner's in parity. Land is every odd level (land, island in a lake), water
// every even one (sea, lake, pond on an island), so a bin whose south-west
// corner is land adds the bin's own square to its rings.
//
// Output (little-endian):
//   "SVCOAST1"  u32 resolutionCount
//   per resolution: u32 binMinutes, u32 lonBins, u32 latBins, u32 ringCount,
//   u32 pointCount (of all its bins), then per bin,
//   north-west first, row by row:
//     u8 flags (1: the south-west corner is land), varint ringCount,
//     per ring: varint pointCount, varint shoreCount (the first shoreCount
//     points are shoreline, the rest run along the bin's border), then the
//     points as zigzag varint deltas of (x, y), both in 1/65535 of the bin's
//     side from its south-west corner, the first delta from (0, 0).
//
// Usage: make_coastlines OUTPUT INPUT.nc... (coarsest resolution first)

#include <netcdf.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 65535;
constexpr int kInside = 4;  // the side of a piece that starts or ends inside its bin
constexpr int kGroundingLine = 6;

class NetCdf {
public:
    explicit NetCdf(const std::string& path) : path_(path) { Check(nc_open(path.c_str(), NC_NOWRITE, &id_), "open"); }
    ~NetCdf() { nc_close(id_); }
    NetCdf(const NetCdf&) = delete;
    NetCdf& operator=(const NetCdf&) = delete;

    template <typename T>
    std::vector<T> Read(const char* name) const {
        int var = 0;
        Check(nc_inq_varid(id_, name, &var), name);
        int dimensions = 0;
        Check(nc_inq_varndims(id_, var, &dimensions), name);
        std::array<int, NC_MAX_VAR_DIMS> ids{};
        Check(nc_inq_vardimid(id_, var, ids.data()), name);
        std::size_t length = 1;
        for (int i = 0; i < dimensions; ++i) {
            std::size_t size = 0;
            Check(nc_inq_dimlen(id_, ids[static_cast<std::size_t>(i)], &size), name);
            length *= size;
        }
        std::vector<T> values(length);
        if constexpr (std::is_same_v<T, int>) Check(nc_get_var_int(id_, var, values.data()), name);
        else if constexpr (std::is_same_v<T, short>) Check(nc_get_var_short(id_, var, values.data()), name);
        else static_assert(sizeof(T) == 0, "unsupported type");
        return values;
    }
    int Scalar(const char* name) const { return Read<int>(name).at(0); }

private:
    void Check(int status, const std::string& what) const {
        if (status != NC_NOERR) throw std::runtime_error(path_ + ": " + what + ": " + nc_strerror(status));
    }

    std::string path_;
    int id_ = -1;
};

struct Point {
    int x = 0;
    int y = 0;
};

struct Ring {
    std::vector<Point> points;
    std::size_t shore = 0;  // points [0, shore) are shoreline
};

struct Bin {
    bool southWestLand = false;
    std::vector<Ring> rings;
};

// Position on the bin's border counter-clockwise from the south-west corner,
// taken from the side the point lies on (0 south, 1 east, 2 north, 3 west).
long BorderPosition(const Point& p, int side) {
    switch (side) {
        case 0: return p.x;
        case 1: return kSide + p.y;
        case 2: return 2L * kSide + (kSide - p.x);
        case 3: return 3L * kSide + (kSide - p.y);
        default: throw std::runtime_error("point on no side");
    }
}

// Closes a piece that leaves through `exitSide` and came in through
// `entrySide` along the border, passing the corners between, never the
// south-west one.
void CloseAlongBorder(Ring& ring, int entrySide, int exitSide) {
    const long from = BorderPosition(ring.points.back(), exitSide);
    const long to = BorderPosition(ring.points.front(), entrySide);
    static constexpr std::array<Point, 3> kCorners{{{kSide, 0}, {kSide, kSide}, {0, kSide}}};
    if (from < to) {
        for (int c = 1; c <= 3; ++c)
            if (long(c) * kSide > from && long(c) * kSide < to) ring.points.push_back(kCorners[std::size_t(c - 1)]);
    } else {
        for (int c = 3; c >= 1; --c)
            if (long(c) * kSide < from && long(c) * kSide > to) ring.points.push_back(kCorners[std::size_t(c - 1)]);
    }
}

// Even-odd test of a point against a bin's rings.
bool InsideRings(const Bin& bin, double x, double y) {
    bool inside = bin.southWestLand;
    for (const Ring& ring : bin.rings) {
        const auto& pts = ring.points;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            if ((pts[i].y > y) != (pts[j].y > y) &&
                x < double(pts[j].x - pts[i].x) * (y - pts[i].y) / double(pts[j].y - pts[i].y) + pts[i].x)
                inside = !inside;
        }
    }
    return inside;
}

struct Resolution {
    long cornerMismatches = 0;
    int binMinutes = 0;
    int lonBins = 0;
    int latBins = 0;
    std::vector<Bin> bins;
};

Resolution ReadResolution(const std::string& path) {
    const NetCdf file(path);
    Resolution result;
    result.binMinutes = file.Scalar("Bin_size_in_minutes");
    result.lonBins = file.Scalar("N_bins_in_360_longitude_range");
    result.latBins = file.Scalar("N_bins_in_180_degree_latitude_range");
    const auto firstSegment = file.Read<int>("Id_of_first_segment_in_a_bin");
    const auto segmentCount = file.Read<short>("N_segments_in_a_bin");
    const auto nodeLevels = file.Read<short>("Embedded_node_levels_in_a_bin");
    const auto segmentInfo = file.Read<int>("Embedded_npts_levels_exit_entry_for_a_segment");
    const auto firstPoint = file.Read<int>("Id_of_first_point_in_a_segment");
    const auto lon = file.Read<short>("Relative_longitude_from_SW_corner_of_bin");
    const auto lat = file.Read<short>("Relative_latitude_from_SW_corner_of_bin");
    if (firstSegment.size() != std::size_t(result.lonBins) * std::size_t(result.latBins))
        throw std::runtime_error(path + ": bin count does not match the bin grid");

    const auto relative = [](short value) { return int(static_cast<std::uint16_t>(value)); };
    for (std::size_t b = 0; b < firstSegment.size(); ++b) {
        Bin bin;
        // Corner levels, three bits each: north-west, north-east, south-east, south-west from the lowest.
        const auto levels = static_cast<std::uint16_t>(nodeLevels.at(b));
        bin.southWestLand = ((levels >> 9) & 7) % 2 == 1;
        for (int s = 0; s < segmentCount.at(b); ++s) {
            const auto seg = std::size_t(firstSegment[b] + s);  // at(): indices come from the file
            const int info = segmentInfo.at(seg);
            const int exitSide = info & 7;
            const int entrySide = (info >> 3) & 7;
            const int level = (info >> 6) & 7;
            const int count = info >> 9;
            // Antarctica comes twice: the ice front (which the corner levels
            // follow) and the grounding line under the ice, left out.
            if (level == kGroundingLine || count < 2) continue;
            Ring ring;
            for (int i = 0; i < count; ++i) {
                const auto p = std::size_t(firstPoint.at(seg) + i);
                ring.points.push_back({relative(lon.at(p)), relative(lat.at(p))});
            }
            ring.shore = ring.points.size();
            if (entrySide != kInside || exitSide != kInside) {
                if (entrySide >= kInside || exitSide >= kInside)
                    throw std::runtime_error(path + ": a shoreline piece ends inside its bin");
                CloseAlongBorder(ring, entrySide, exitSide);
            }
            bin.rings.push_back(std::move(ring));
        }
        // The other three corners must be what the rings make of them; if
        // they are not, the data is not what this program understands.
        static constexpr std::array<std::array<double, 3>, 3> kCorners{
            {{kSide - 1.5, 1.5, 6}, {kSide - 1.5, kSide - 1.5, 3}, {1.5, kSide - 1.5, 0}}};
        for (const auto& [x, y, shift] : kCorners)
            if (InsideRings(bin, x, y) != (((levels >> int(shift)) & 7) % 2 == 1)) ++result.cornerMismatches;
        result.bins.push_back(std::move(bin));
    }
    return result;
}

void PutVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void PutZigzag(std::string& out, long value) {
    PutVarint(out, value < 0 ? (std::uint64_t(-value) << 1) - 1 : std::uint64_t(value) << 1);
}

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_coastlines OUTPUT INPUT.nc...\n";
        return 2;
    }
    try {
        std::string out = "SVCOAST1";
        PutU32(out, std::uint32_t(argc - 2));
        for (int a = 2; a < argc; ++a) {
            const Resolution resolution = ReadResolution(argv[a]);
            PutU32(out, std::uint32_t(resolution.binMinutes));
            PutU32(out, std::uint32_t(resolution.lonBins));
            PutU32(out, std::uint32_t(resolution.latBins));
            std::size_t rings = 0, points = 0;
            for (const Bin& bin : resolution.bins) {
                rings += bin.rings.size();
                for (const Ring& ring : bin.rings) points += ring.points.size();
            }
            PutU32(out, std::uint32_t(rings));
            PutU32(out, std::uint32_t(points));
            for (const Bin& bin : resolution.bins) {
                out.push_back(bin.southWestLand ? 1 : 0);
                PutVarint(out, bin.rings.size());
                for (const Ring& ring : bin.rings) {
                    PutVarint(out, ring.points.size());
                    PutVarint(out, ring.shore);
                    Point last;
                    for (const Point& p : ring.points) {
                        PutZigzag(out, p.x - last.x);
                        PutZigzag(out, p.y - last.y);
                        last = p;
                    }
                }
            }
            std::cout << argv[a] << ": " << resolution.bins.size() << " bins of " << resolution.binMinutes
                      << "', " << points << " points, " << resolution.cornerMismatches
                      << " bin corners disagreeing with their shorelines\n";
            // A handful come from points that lie on a corner at the poles.
            if (resolution.cornerMismatches * 100 > long(resolution.bins.size()))
                throw std::runtime_error(std::string(argv[a]) + ": the bins' corner levels do not match their shorelines");
        }
        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[1]);
        std::cout << argv[1] << ": " << out.size() << " bytes\n";
    } catch (const std::exception& e) {
        std::cerr << "make_coastlines: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
