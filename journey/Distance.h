#pragma once
// Distances between places: great circles on a sphere of the earth's mean
// radius (haversine).

#include <cstdint>
#include <optional>

namespace journey {

inline constexpr double kEarthRadiusKm = 6371.0088;  // the mean radius (IUGG)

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
    std::optional<bool> HoldsWithoutCosines(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat,
                                            std::int32_t toLon) const noexcept;

    // Whether every place within the box of latitudes minLat..maxLat and
    // longitudes minLon..maxLon lies within the radius of `from` by the first
    // bounds of HoldsWithoutCosines alone: true only when HoldsWithoutCosines
    // answers true for each of them. False tells nothing.
    bool HoldsBox(std::int32_t fromLat, std::int32_t fromLon, std::int32_t minLat, std::int32_t maxLat,
                  std::int32_t minLon, std::int32_t maxLon) const noexcept;

private:
    double haversine_;   // of the radius' angle; 1 when it holds every place
};

// The length of a path fed its places in order: the sum of the great circles
// between consecutive places. Repeats of the same place add nothing and cost
// no arithmetic; the cosine of the last latitude is kept between legs.
class PathLength {
public:
    void Add(std::int32_t lat, std::int32_t lon) noexcept;
    double Km() const noexcept { return km_; }

private:
    bool havePlace_ = false;  // lat_ and lon_ hold the last place
    std::int32_t lat_ = 0;
    std::int32_t lon_ = 0;
    double cosLat_ = 1;
    double km_ = 0;
};

}  // namespace journey
