#include "journey/Distance.h"

#include <algorithm>
#include <cmath>

namespace journey {

namespace {

constexpr double kRadiansPerMillionth = 3.14159265358979323846 / 180e6;

double Haversine(std::int32_t fromLat, std::int32_t fromLon, double cosFromLat, std::int32_t toLat,
                 std::int32_t toLon) noexcept {
    const double halfLat = (toLat - static_cast<double>(fromLat)) * kRadiansPerMillionth / 2;
    const double halfLon = (toLon - static_cast<double>(fromLon)) * kRadiansPerMillionth / 2;
    const double sinLat = std::sin(halfLat);
    const double sinLon = std::sin(halfLon);
    const double h = sinLat * sinLat + cosFromLat * std::cos(toLat * kRadiansPerMillionth) * sinLon * sinLon;
    return 2 * kEarthRadiusKm * std::asin(std::sqrt(std::min(h, 1.0)));
}

}  // namespace

double GreatCircleKm(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) noexcept {
    return Haversine(fromLat, fromLon, std::cos(fromLat * kRadiansPerMillionth), toLat, toLon);
}

void PathLength::Add(std::int32_t lat, std::int32_t lon) noexcept {
    if (havePlace_ && (lat != lat_ || lon != lon_)) {
        km_ += Haversine(lat_, lon_, cosLat_, lat, lon);
    }
    if (!havePlace_ || lat != lat_) {
        cosLat_ = std::cos(lat * kRadiansPerMillionth);
    }
    havePlace_ = true;
    lat_ = lat;
    lon_ = lon;
}

}  // namespace journey
