#pragma once
// Where a record was made: whether its position names a place.

#include <cstdint>

namespace journey {

// Whether a position lies on the earth: latitude -90 to 90, longitude -180
// to 180 degrees, in millionths.
inline bool IsOnTheEarth(std::int32_t lat, std::int32_t lon) noexcept {
    return lat >= -90'000'000 && lat <= 90'000'000 && lon >= -180'000'000 && lon <= 180'000'000;
}

// Whether a position is a place: on the earth and not exactly latitude 0,
// longitude 0, which trackers write while they have no fix.
inline bool IsPlace(std::int32_t lat, std::int32_t lon) noexcept {
    return IsOnTheEarth(lat, lon) && (lat != 0 || lon != 0);
}

}  // namespace journey
