#pragma once
// Distances between places: great circles on a sphere of the earth's mean
// radius (haversine).

#include <cstdint>

namespace journey {

inline constexpr double kEarthRadiusKm = 6371.0088;  // the mean radius (IUGG)

// The great-circle distance in km between two positions in millionths of a
// degree.
double GreatCircleKm(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) noexcept;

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
