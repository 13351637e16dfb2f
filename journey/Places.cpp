/*
 * Keeps numbered places, each a circle or a set of polygons, and answers which of them contain a
 * position and how far that position can move before the answer may change. Add gives a place a
 * bounding box and files it under each grid cell the box touches, or in one list for wide boxes. A
 * lookup fetches a cell's filings with Filed, and Containing tests those and the wide list, the
 * box first and the exact shape after. Add reads the first vertex of rings without checking, so a
 * place has to pass PlaceProblem before it is added.
 */
#include "journey/Places.h"

#include <algorithm>
#include <cmath>

#include "journey/Distance.h"

namespace journey {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = kEarthRadiusKm * 1000 * kPi / 180;   // of latitude

std::int32_t Millionths(double degrees) noexcept { return static_cast<std::int32_t>(std::llround(degrees * 1e6)); }

bool IsPosition(double lat, double lng) noexcept {
    return std::isfinite(lat) && std::isfinite(lng) && lat >= -90 && lat <= 90 && lng >= -180 && lng <= 180;
}

// Sorts a copy so that equal vertices meet and unique can drop them. A closing vertex that repeats
// the first does not count: A, B, C, A gives 3, while A, B, A gives 2.
std::size_t DistinctVertices(const std::vector<Vertex>& ring) {
    std::vector<std::pair<double, double>> seen;
    seen.reserve(ring.size());
    for (const Vertex& v : ring) {
        seen.emplace_back(v.lng, v.lat);
    }
    std::sort(seen.begin(), seen.end());
    return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// Even-odd: the crossings of a ray to the east with every ring's edges.
bool InsideRings(const Polygon& polygon, double lat, double lng) noexcept {
    bool inside = false;
    for (const std::vector<Vertex>& ring : polygon.rings) {
        const std::size_t n = ring.size();
        // Starting j at the last vertex brings in the closing edge, whether or not the ring
        // repeats its first vertex at the end.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vertex& a = ring[i];
            const Vertex& b = ring[j];
            // A vertex exactly on the ray counts as not above it, so two edges meeting there are
            // not both counted as the ray passes between them. Level edges drop out too, which
            // keeps the divisor below from being 0.
            if ((a.lat > lat) != (b.lat > lat)) {
                // For an edge from latitude 0, longitude 0 to latitude 10, longitude 20, a
                // position at latitude 5 gives 10: longitude 8 flips the answer, longitude 12 does
                // not.
                const double crossLng = a.lng + (lat - a.lat) / (b.lat - a.lat) * (b.lng - a.lng);
                if (lng < crossLng) {
                    inside = !inside;
                }
            }
        }
    }
    return inside;
}

// The centroid of the polygons' surface in plain longitude and latitude,
// holes taken away; the mean of the outer vertices when the surface is nil.
Vertex Centroid(const std::vector<Polygon>& polygons) {
    double area = 0;
    double sumLng = 0;
    double sumLat = 0;
    double meanLng = 0;
    double meanLat = 0;
    std::size_t count = 0;
    for (const Polygon& polygon : polygons) {
        for (std::size_t r = 0; r < polygon.rings.size(); ++r) {
            const std::vector<Vertex>& ring = polygon.rings[r];
            // Relative to the ring's first vertex, for precision.
            const Vertex origin = ring.front();
            double ringArea = 0;
            double ringLng = 0;
            double ringLat = 0;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Vertex& p = ring[i];
                const Vertex& q = ring[(i + 1) % ring.size()];
                const double x0 = p.lng - origin.lng, y0 = p.lat - origin.lat;
                const double x1 = q.lng - origin.lng, y1 = q.lat - origin.lat;
                const double cross = x0 * y1 - x1 * y0;
                ringArea += cross;
                ringLng += (x0 + x1) * cross;
                ringLat += (y0 + y1) * cross;
                // Only outer rings feed the fallback mean, and they do so before the area is
                // known, so a ring without surface still counts here.
                if (r == 0) {
                    meanLng += p.lng;
                    meanLat += p.lat;
                    ++count;
                }
            }
            // A ring without surface would divide by 0 below.
            if (ringArea == 0) {
                continue;
            }
            // The absolute value makes the winding direction irrelevant: the first ring adds and
            // later ones take away. A 4 by 4 square with a 2 by 2 hole in its upper right corner
            // weighs 16 at 2 and -4 at 3, so the centre lies at (32 - 12) / 12, about 1.67.
            const double weight = std::abs(ringArea) / 2 * (r == 0 ? 1 : -1);
            // ringArea is twice the signed area, hence 3 and not the usual 6. Its sign cancels
            // against that of ringLng.
            const double cx = ringLng / (3 * ringArea) + origin.lng;
            const double cy = ringLat / (3 * ringArea) + origin.lat;
            area += weight;
            sumLng += weight * cx;
            sumLat += weight * cy;
        }
    }
    if (std::abs(area) < 1e-15) {
        return count == 0 ? Vertex{} : Vertex{meanLng / static_cast<double>(count), meanLat / static_cast<double>(count)};
    }
    return Vertex{sumLng / area, sumLat / area};
}

}  // namespace

// Tells the first problem found, or nothing when the place can be added. Circles return before the
// polygon checks.
std::optional<std::string> PlaceProblem(const Place& place) {
    if (place.name.empty()) {
        return "no name";
    }
    if (place.speedLimit && *place.speedLimit == 0) {
        return "a speed limit of 0";
    }
    if (place.IsCircle()) {
        if (!std::isfinite(place.lat) || place.lat < -90 || place.lat > 90) {
            return "latitude outside -90 to 90";
        }
        if (!std::isfinite(place.lng) || place.lng < -180 || place.lng > 180) {
            return "longitude outside -180 to 180";
        }
        if (!std::isfinite(place.radiusMetres) || !(place.radiusMetres > 0)) {
            return "radius not above 0";
        }
        if (place.radiusMetres > 20'000'000) {
            return "radius above 20,000 km";
        }
        return std::nullopt;
    }
    for (const Polygon& polygon : place.polygons) {
        if (polygon.rings.empty()) {
            return "a polygon without rings";
        }
        for (const std::vector<Vertex>& ring : polygon.rings) {
            for (const Vertex& v : ring) {
                if (!IsPosition(v.lat, v.lng)) {
                    return "a position outside latitude -90 to 90 or longitude -180 to 180";
                }
            }
            // An empty ring is refused here as well, which Add and Centroid rely on when they take
            // a ring's front.
            if (DistinctVertices(ring) < 3) {
                return "a polygon ring of fewer than 3 distinct points";
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> SpeedLimitTenths(double kmh) noexcept {
    if (!std::isfinite(kmh) || !(kmh > 0) || kmh > 10'000) {
        return std::nullopt;
    }
    const long long tenths = std::llround(kmh * 10);
    // A positive limit can still round to 0, which PlaceProblem refuses: 0.04 km/h is 0.4 tenths
    // and gives none.
    if (tenths < 1) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(tenths);
}

void Places::Add(Place place) {
    Entry entry;
    // Degrees to millionths, rounded outwards by one more.
    const auto below = [](double degrees) {
        // The clamp keeps the cast within 32 bits when a circle near a pole yields a huge
        // longitude span; 200 degrees is already beyond any real position.
        return static_cast<std::int32_t>(std::max(-200e6, std::floor(degrees * 1e6) - 1));
    };
    const auto above = [](double degrees) {
        return static_cast<std::int32_t>(std::min(200e6, std::ceil(degrees * 1e6) + 1));
    };
    if (place.IsCircle()) {
        const double dLat = place.radiusMetres / kMetresPerDegree * 1.000001 + 1e-6;
        // The longitude span is taken at the circle's latitude farthest from the equator, where a
        // degree of longitude is shortest. At latitude 60, a radius of 1,112 m gives about 0.01
        // degrees of latitude and 0.02 of longitude.
        const double farLat = std::min(90.0, std::abs(place.lat) + dLat);
        const double cosFar = std::cos(farLat * kPi / 180);
        const double dLng = cosFar < 1e-9 ? 360 : dLat / cosFar;
        entry.box = Box{below(place.lat - dLat), above(place.lat + dLat), below(place.lng - dLng), above(place.lng + dLng)};
        // A circle that reaches a pole touches every longitude there, so the box takes them all.
        if (farLat >= 90 || dLng >= 180) {
            entry.box.minLon = -180'000'000;
            entry.box.maxLon = 180'000'000;
        }
        entry.centre = Spot::Of(Millionths(place.lat), Millionths(place.lng));
        entry.radius = Radius(place.radiusMetres / 1000);
    } else {
        double minLat = 90, maxLat = -90, minLng = 180, maxLng = -180;
        for (const Polygon& polygon : place.polygons) {
            // The first ring alone sets the box; later rings are taken as holes within it, as in
            // Centroid.
            for (const Vertex& v : polygon.rings.front()) {
                minLat = std::min(minLat, v.lat);
                maxLat = std::max(maxLat, v.lat);
                minLng = std::min(minLng, v.lng);
                maxLng = std::max(maxLng, v.lng);
            }
        }
        entry.box = Box{below(minLat), above(maxLat), below(minLng), above(maxLng)};
        // Whatever centre and radius the caller gave a polygon place are replaced by the centroid
        // and 0.
        const Vertex centre = Centroid(place.polygons);
        place.lat = centre.lat;
        place.lng = centre.lng;
        place.radiusMetres = 0;
    }
    speedLimits_ = speedLimits_ || place.speedLimit.has_value();
    entry.place = std::move(place);
    // The number is the index the entry gets from the push_back at the end, so nothing may be
    // added to places_ in between.
    const auto number = static_cast<std::uint32_t>(places_.size());
    const std::int64_t lat0 = CellOf(entry.box.minLat), lat1 = CellOf(entry.box.maxLat);
    const std::int64_t lng0 = CellOf(entry.box.minLon), lng1 = CellOf(entry.box.maxLon);
    const Filing filing{entry.box, number};
    // Both end cells count: latitudes 12,345,000 to 12,362,000 touch cells 1234 to 1236, three
    // rows. The product is taken in doubles, and a place goes either to the wide list or to cells,
    // not both.
    if (static_cast<double>(lat1 - lat0 + 1) * static_cast<double>(lng1 - lng0 + 1) > kMostCells) {
        wide_.push_back(filing);
    } else {
        for (std::int64_t a = lat0; a <= lat1; ++a) {
            for (std::int64_t b = lng0; b <= lng1; ++b) {
                cells_[Key(a, b)].push_back(filing);
            }
        }
    }
    places_.push_back(std::move(entry));
}

bool Places::Holds(std::size_t i, std::int32_t lat, std::int32_t lon) const noexcept {
    return places_[i].box.Holds(lat, lon) && HoldsInBox(i, lat, lon);
}

// Expects the caller to have checked the box already, as Holds and Containing do.
bool Places::HoldsInBox(std::size_t i, std::int32_t lat, std::int32_t lon) const noexcept {
    const Entry& entry = places_[i];
    const Place& place = entry.place;
    if (place.IsCircle()) {
        // Most positions are told without a cosine.
        if (const std::optional<bool> answer =
                entry.radius.HoldsWithoutCosines(entry.centre.lat, entry.centre.lon, lat, lon)) {
            return *answer;
        }
        return entry.radius.Holds(entry.centre, Spot::Of(lat, lon));
    }
    const double latDegrees = lat / 1e6;
    const double lngDegrees = lon / 1e6;
    // One polygon is enough, so a hole in one does not shut out a position that another covers.
    for (const Polygon& polygon : place.polygons) {
        if (InsideRings(polygon, latDegrees, lngDegrees)) {
            return true;
        }
    }
    return false;
}

// Works out a distance in metres within which no place's answer should change, as the least of
// three kinds: to boxes that do not hold the position, to the edges of places whose boxes do, and
// to the rim of the cells searched. A result of 0 promises nothing.
Places::Clearance Places::ClearanceAt(std::int32_t lat, std::int32_t lon) const {
    Clearance clearance;
    const double ky = kMetresPerMillionth;
    const double kx = ky * std::cos(lat * kPi / 180e6);
    clearance.east = kx;
    const Spot here = Spot::Of(lat, lon);
    // Squares of distances, so that most need no root.
    double nearest2 = 1e24;
    const auto near = [&](double metres) {
        // Without the clamp a negative margin would turn positive when squared: -3 would pass for
        // 3 metres.
        const double m = std::max(0.0, metres);
        nearest2 = std::min(nearest2, m * m);
    };
    const auto consider = [&](const Filing& filing) {
        const Box& b = filing.box;
        if (!b.Holds(lat, lon)) {
            const double dy = (lat < b.minLat ? double(b.minLat) - lat : lat > b.maxLat ? double(lat) - b.maxLat : 0) * ky;
            const double dx = (lon < b.minLon ? double(b.minLon) - lon : lon > b.maxLon ? double(lon) - b.maxLon : 0) * kx;
            // A place lies within its box, so the way to the box is no longer than the way to the
            // place.
            nearest2 = std::min(nearest2, dx * dx + dy * dy);
            return;
        }
        const Entry& entry = places_[filing.place];
        const Place& place = entry.place;
        if (place.IsCircle()) {
            // The distance to its edge, measured on the sphere as the lookup
            // measures it; a move measured in the plane is within a few
            // parts in a thousand of the same on the sphere over a few
            // kilometres below latitude 80.
            if (place.radiusMetres > 50'000 || std::abs(lat) > 80'000'000) {
                // Here the plane is too rough a measure, so no clearance is given.
                nearest2 = 0;
                return;
            }
            const double d = GreatCircleKm(entry.centre, here) * 1000;
            // The distance to the edge counts alike from inside and outside, less a margin: 200 m
            // from the centre of a 300 m circle gives (100 - 1) * 0.99, or 98.01 m.
            near((std::abs(d - place.radiusMetres) - 1) * 0.99);
            return;
        }
        // Polygons: the plane scales longitude alike everywhere, so that an
        // edge stays straight and what is inside stays inside.
        const double px = double(lon) * kx;
        const double py = double(lat) * ky;
        double edges2 = 1e24;
        for (const Polygon& polygon : place.polygons) {
            for (const std::vector<Vertex>& ring : polygon.rings) {
                for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                    const double ax = ring[j].lng * 1e6 * kx - px, ay = ring[j].lat * 1e6 * ky - py;
                    const double bx = ring[i].lng * 1e6 * kx - px, by = ring[i].lat * 1e6 * ky - py;
                    const double ex = bx - ax, ey = by - ay;
                    const double length2 = ex * ex + ey * ey;
                    // The position is the origin here, and t is where its nearest point falls
                    // along the edge, held between the ends. From (-3, 4) to (5, 4), t is 24 / 64
                    // = 0.375, the point (0, 4) and the square 16. An edge of no length uses its
                    // vertex.
                    const double t = length2 > 0 ? std::clamp(-(ax * ex + ay * ey) / length2, 0.0, 1.0) : 0;
                    const double cx = ax + t * ex, cy = ay + t * ey;
                    edges2 = std::min(edges2, cx * cx + cy * cy);
                }
            }
        }
        near(std::sqrt(edges2) * 0.999 - 0.5);
    };
    const std::int64_t latCell = CellOf(lat);
    const std::int64_t lonCell = CellOf(lon);
    for (std::int64_t a = latCell - 1; a <= latCell + 1; ++a) {
        for (std::int64_t b = lonCell - 1; b <= lonCell + 1; ++b) {
            // A place filed in several of the nine cells is considered more than once, which does
            // not alter a minimum.
            for (const Filing& filing : Filed(Key(a, b))) {
                consider(filing);
            }
        }
    }
    for (const Filing& filing : wide_) {
        consider(filing);
    }
    // The outer edge of the nine cells.
    const double toLatEdge = std::min(double(lat) - double((latCell - 1) * 10'000), double((latCell + 2) * 10'000) - lat);
    const double toLonEdge = std::min(double(lon) - double((lonCell - 1) * 10'000), double((lonCell + 2) * 10'000) - lon);
    // Places filed only beyond the nine cells were not looked at, so the clearance ends at their
    // rim. Latitude 12,345,678 lies 14,322 millionths from the nearer edge, about 1,592 m.
    near(std::min(toLatEdge * ky, toLonEdge * kx) - 0.5);
    const double nearest = std::sqrt(nearest2);
    clearance.metres = std::max(0.0, nearest);
    return clearance;
}

const std::vector<Places::Filing>& Places::Filed(std::uint64_t cell) const noexcept {
    // A shared empty list lets a cell without filings return a reference too, and find adds no
    // cell to the map.
    static const std::vector<Filing> none;
    const auto filed = cells_.find(cell);
    return filed == cells_.end() ? none : filed->second;
}

// The caller passes the filings of the position's own cell, as Filed returns them. The numbers
// found come out ascending, in the order the places were added.
void Places::Containing(std::int32_t lat, std::int32_t lon, const std::vector<Filing>& filed,
                        std::vector<std::uint32_t>& found) const {
    found.clear();
    for (const Filing& filing : filed) {
        if (filing.box.Holds(lat, lon) && HoldsInBox(filing.place, lat, lon)) {
            found.push_back(filing.place);
        }
    }
    const std::size_t inCell = found.size();
    for (const Filing& filing : wide_) {
        if (filing.box.Holds(lat, lon) && HoldsInBox(filing.place, lat, lon)) {
            found.push_back(filing.place);
        }
    }
    // Each list is ascending by itself, so only a mix needs sorting: 2 and 7 from the cell with 4
    // from the wide list become 2, 4, 7.
    if (inCell != 0 && inCell != found.size()) {
        std::sort(found.begin(), found.end());
    }
}

}  // namespace journey
