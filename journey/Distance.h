#pragma once
// Distances between places: great circles on a sphere of the earth's mean
// radius (haversine).

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace journey {

inline constexpr double kEarthRadiusKm = 6371.0088;  // the mean radius (IUGG)
inline constexpr double kRadiansPerMillionth = 3.14159265358979323846 / 180e6;

// The great-circle distance in km between two positions in millionths of a
// degree.
double GreatCircleKm(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) noexcept;

// A place with the cosine of its latitude, worked out once for the many
// distances measured from it.
struct Spot {
    std::int32_t lat = 0;   // millionths of a degree
    std::int32_t lon = 0;
    double cosLat = 1;

    static Spot Of(std::int32_t lat, std::int32_t lon) noexcept;
};

// The great-circle distance in km between two places.
double GreatCircleKm(const Spot& from, const Spot& to) noexcept;

// GreatCircleKm of each place and the next: legs[i] is the distance from
// places[i] to places[i + 1], so legs holds one fewer. The legs do not wait
// for each other, so a long run of them costs far less than the same calls
// one at a time between other work.
void GreatCircleLegs(std::span<const Spot> places, std::span<double> legs) noexcept;

// Spot::Of for places one after another, with the same cosines: a parked
// tracker's jitter comes back to the same few latitudes, and the cosine of a
// latitude seen lately is kept rather than worked out again.
class Cosines {
public:
    Spot Of(std::int32_t lat, std::int32_t lon) noexcept {
        Slot& slot = slots_[static_cast<std::uint32_t>(lat) % slots_.size()];
        if (slot.lat != lat) {
            slot = Slot{lat, Spot::Of(lat, lon).cosLat};
        }
        return Spot{lat, lon, slot.cosLat};
    }

private:
    struct Slot {
        std::int32_t lat = std::numeric_limits<std::int32_t>::min();   // no latitude: beyond the poles
        double cosLat = 1;
    };
    std::array<Slot, 256> slots_{};
};

// Whether two places lie within a distance of each other, as GreatCircleKm
// measures it. Most answers need no sine: the haversine is compared before
// its arcsine, with a bound from the half angles first.
class Radius {
public:
    explicit Radius(double km) noexcept;
    bool Holds(const Spot& from, const Spot& to) const noexcept;

    // Holds' answer for two positions when bounds on the cosines of their
    // latitudes settle it, so that the cosines need not be worked out; none
    // for places so near the edge of the radius that only Holds can tell.
    // (Inline: its first test settles most questions of a stop's points.)
    std::optional<bool> HoldsWithoutCosines(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat,
                                            std::int32_t toLon) const noexcept {
        const double halfLat = (toLat - static_cast<double>(fromLat)) * kRadiansPerMillionth / 2;
        const double halfLon = (toLon - static_cast<double>(fromLon)) * kRadiansPerMillionth / 2;
        if ((halfLat * halfLat + halfLon * halfLon) * (1 + kMargin) <= haversine_) {
            return true;   // with cosines of 1: most places of a stop
        }
        return HoldsWithoutCosinesFar(fromLat, toLat, halfLat, halfLon);
    }

    // Whether every place within the box of latitudes minLat..maxLat and
    // longitudes minLon..maxLon lies within the radius of `from` by the first
    // bounds of HoldsWithoutCosines alone: true only when HoldsWithoutCosines
    // answers true for each of them. False tells nothing.
    bool HoldsBox(std::int32_t fromLat, std::int32_t fromLon, std::int32_t minLat, std::int32_t maxLat,
                  std::int32_t minLon, std::int32_t maxLon) const noexcept;

private:
    // Far wider than the rounding of the sums compared with haversine_.
    static constexpr double kMargin = 1e-9;
    std::optional<bool> HoldsWithoutCosinesFar(std::int32_t fromLat, std::int32_t toLat, double halfLat,
                                               double halfLon) const noexcept;

    double haversine_;   // of the radius' angle; 1 when it holds every place
};

// The length of a path fed its places in order: the sum of the great circles
// between consecutive places. Repeats of the same place add nothing and cost
// no arithmetic; the cosine of the last latitude is kept between legs.
class PathLength {
public:
    void Add(std::int32_t lat, std::int32_t lon) noexcept;
    // Add for each of the places in turn, the same sum at less cost. Up to
    // kMostPlaces at a time.
    struct Position {
        std::int32_t lat;
        std::int32_t lon;
    };
    static constexpr std::size_t kMostPlaces = 256;
    void Add(std::span<const Position> places) noexcept;
    // Add, which also tells each leg: legs[i] (as many as places) is the
    // great circle to places[i] from the place before it, as GreatCircleKm
    // measures it, or NaN for the path's first place. Up to kMostPlaces.
    void Add(std::span<const Position> places, std::span<double> legs) noexcept;
    double Km() const noexcept { return km_; }

private:
    bool havePlace_ = false;  // lat_ and lon_ hold the last place
    std::int32_t lat_ = 0;
    std::int32_t lon_ = 0;
    double cosLat_ = 1;
    double km_ = 0;
    Cosines cosines_;
};

}  // namespace journey
