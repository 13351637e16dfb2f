#pragma once
// The nine cell texts of one table row, in column order:
// row number, device id, date and time, latitude, longitude, speed,
// mileage, fuel, parking time.

#include <array>
#include <cstdint>

#include "track/Text.h"
#include "track/TrackRecord.h"

namespace track {

inline constexpr std::size_t kColumnCount = 9;

using TrackRow = std::array<Text, kColumnCount>;

// Pure and locale-free: the texts never depend on regional settings.
TrackRow FormatTrackRow(std::int32_t rowNumber, const Text& deviceId, const TrackRecord& record);

}  // namespace track
