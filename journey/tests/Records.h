#pragma once
// Track records for the journey's tests, made field by field.

#include <cstddef>
#include <cstdint>

#include "track/TrackRecord.h"

namespace journey::test {

// Seconds from 2019-12-25 00:00:00 to a packed date and time (up to a week on).
inline std::uint32_t Packed(std::int64_t seconds) {
    const auto day = static_cast<std::uint32_t>(25 + seconds / 86400);
    const auto inDay = static_cast<std::uint32_t>(seconds % 86400);
    return 19u | 12u << 6 | day << 10 | inDay / 3600 << 15 | inDay / 60 % 60 << 20 | inDay % 60 << 26;
}

// A little-endian word at `offset` of the record.
inline void PutWord(track::TrackRecord& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace journey::test
