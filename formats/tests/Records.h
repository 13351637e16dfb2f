#pragma once
// Records made for the tests.

#include <cstddef>
#include <cstdint>

#include "track/TrackRecord.h"

namespace formats {

// A record with the date and time fields given, as the tracker packs them.
inline track::TrackRecord RecordAt(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
    const std::uint32_t packed = (year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26;
    track::TrackRecord record;
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return record;
}

// A record at the given place, in millionths of a degree, on a real date.
inline track::TrackRecord RecordAtPlace(std::int32_t lat, std::int32_t lon) {
    track::TrackRecord record = RecordAt(2019, 12, 25, 8, 30, 5);
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[40 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lon) >> (8 * i));
        record.bytes[44 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lat) >> (8 * i));
    }
    return record;
}

}  // namespace formats
