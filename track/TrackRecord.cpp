/*
 * Copies a record's 72 raw bytes unchanged; the accessors decode fields when asked.
 */
#include "track/TrackRecord.h"

#include <algorithm>

namespace track {

TrackRecord TrackRecord::FromBytes(std::span<const std::uint8_t, kRecordSize> from) noexcept {
    TrackRecord record;
    std::copy(from.begin(), from.end(), record.bytes.begin());
    return record;
}

}  // namespace track
