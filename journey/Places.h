#pragma once
// Places to watch: circles and areas (polygons with holes, or several of
// them), each with a name and an optional speed limit, and the lookup of
// every place that holds a position.
//
// A circle holds a position within its radius of its centre, measured as a
// great circle (journey/Distance.h). An area holds a position inside one of
// its polygons and outside that polygon's holes; edges are straight lines in
// longitude and latitude, as GeoJSON draws them (a point on an edge may fall
// either way). Areas and circles do not wrap around the 180th meridian.
//
// The lookup goes through a grid of cells of kCellDegrees: each place is
// filed under the cells its bounding box touches, so a position is tested
// against the few places near it, however many there are. A place whose box
// touches more than kMostCells cells (a province) is kept in a short list
// tested by its box first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "journey/Distance.h"

namespace journey {

inline constexpr std::size_t kMostPlaces = 100'000;

// A position in degrees, as a places file gives it.
struct Vertex {
    double lng = 0;
    double lat = 0;
};

// One polygon: its outer ring, then its holes. Rings need not repeat their
// first vertex at the end.
struct Polygon {
    std::vector<std::vector<Vertex>> rings;
};

struct Place {
    std::string name;                         // UTF-8, not empty
    double lat = 0;                           // a circle's centre; an area's centroid (set by Places::Add)
    double lng = 0;
    double radiusMetres = 0;                  // a circle's, above 0; 0 for an area
    std::vector<Polygon> polygons;            // an area's; none for a circle
    std::optional<std::uint32_t> speedLimit;  // tenths of km/h, above 0

    bool IsCircle() const noexcept { return polygons.empty(); }
};

// What is wrong with a place, or nothing when it can be added: a name, a
// latitude within ±90 and a longitude within ±180, a radius above 0, rings
// of at least 3 distinct vertices.
std::optional<std::string> PlaceProblem(const Place& place);

// The speed limit of a places file or command line, in km/h, as tenths;
// nothing unless above 0 and at most 10,000 km/h.
std::optional<std::uint32_t> SpeedLimitTenths(double kmh) noexcept;

class Places {
public:
    static constexpr double kCellDegrees = 0.01;
    static constexpr std::size_t kMostCells = 1024;

    // Adds a place without a PlaceProblem; an area's centre is worked out.
    void Add(Place place);

    std::size_t size() const noexcept { return places_.size(); }
    bool empty() const noexcept { return places_.empty(); }
    const Place& operator[](std::size_t i) const noexcept { return places_[i].place; }
    bool HasSpeedLimits() const noexcept { return speedLimits_; }

    // The numbers of every place holding the position (millionths of a
    // degree), ascending, in `found` (emptied first).
    void Containing(std::int32_t lat, std::int32_t lon, std::vector<std::uint32_t>& found) const {
        Containing(lat, lon, Filed(CellKey(lat, lon)), found);
    }

    // A bounding box in millionths of a degree, a little wider than its place.
    struct Box {
        std::int32_t minLat, maxLat, minLon, maxLon;
        bool Holds(std::int32_t lat, std::int32_t lon) const noexcept {
            return lat >= minLat && lat <= maxLat && lon >= minLon && lon <= maxLon;
        }
    };
    // A place as a cell holds it: its box beside its number, so that the
    // boxes of a cell are tested without touching the places.
    struct Filing {
        Box box;
        std::uint32_t place;
    };

    // The same in two steps, for a caller that keeps the places of the last
    // cell: the cell of a position, the places filed under it, and those of
    // them (and of the short list) that hold the position.
    static std::uint64_t CellKey(std::int32_t lat, std::int32_t lon) noexcept {
        return Key(CellOf(lat), CellOf(lon));
    }
    const std::vector<Filing>& Filed(std::uint64_t cell) const noexcept;
    void Containing(std::int32_t lat, std::int32_t lon, const std::vector<Filing>& filed,
                    std::vector<std::uint32_t>& found) const;

    // How far a position may move before the places holding it can change:
    // in metres of a plane where a millionth of latitude is
    // kMetresPerMillionth and one of longitude `east` (that times the cosine
    // of the position's latitude). A lower bound: the distance to the
    // nearest edge of a place filed in its cell or the eight around it, or
    // on the short list (to its box, where the box does not hold the
    // position), the circles' measured on the sphere less a margin for the
    // plane; and at most the distance to the outer edge of those
    // nine cells, beyond which other places are filed. 0 near a circle of
    // more than 50 km or beyond latitude 80.
    struct Clearance {
        double metres = 0;
        double east = 0;   // metres per millionth of longitude
    };
    static constexpr double kMetresPerMillionth = 0.11119508;   // of latitude, a little less
    Clearance ClearanceAt(std::int32_t lat, std::int32_t lon) const;

    // Whether place `i` holds the position.
    bool Holds(std::size_t i, std::int32_t lat, std::int32_t lon) const noexcept;

private:
    struct Entry {
        Place place;
        Box box;
        Spot centre;                   // a circle's, in millionths
        Radius radius{0};              // and its radius
    };
    // The cell of a coordinate in millionths: floor(millionths / 10,000).
    static std::int64_t CellOf(std::int32_t millionths) noexcept {
        return millionths >= 0 ? millionths / 10'000 : -((-static_cast<std::int64_t>(millionths) + 9'999) / 10'000);
    }
    static std::uint64_t Key(std::int64_t latCell, std::int64_t lngCell) noexcept {
        return static_cast<std::uint64_t>(latCell + (1 << 20)) << 32 | static_cast<std::uint64_t>(lngCell + (1 << 20));
    }

    std::vector<Entry> places_;
    // Whether place `i` holds a position within its box.
    bool HoldsInBox(std::size_t i, std::int32_t lat, std::int32_t lon) const noexcept;

    std::unordered_map<std::uint64_t, std::vector<Filing>> cells_;
    std::vector<Filing> wide_;   // places filed under no cell
    bool speedLimits_ = false;
};

}  // namespace journey
