#pragma once
// The times that GPX, KML and GeoJSON write: XML Schema's dateTime, as
// recorded or turned to UTC by the zone of the device's clock.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "track/Text.h"
#include "track/TrackRecord.h"

namespace formats {

// The zone of the device's clock in minutes east of UTC. With none, times are
// written as recorded, with no zone designator.
using UtcOffset = std::optional<int>;

inline constexpr int kLargestUtcOffset = 14 * 60;

// "Z", or a sign and hours with optional minutes: "+08:00", "-0530", "+08".
// Nothing when the text is none of these or lies beyond 14:00 either way.
UtcOffset ParseUtcOffset(track::TextView text);

// The longest text of PutXmlTime: 2063-12-31T23:59:59Z
inline constexpr std::size_t kLongestXmlTime = 20;

// The record's date and time as XML Schema's dateTime (which GPX, KML and
// GeoJSON readers take): with an offset turned to UTC and ending in "Z";
// without one as recorded, with no zone. Returns null, having written
// nothing, when the record's date and time is not real.
char* PutXmlTime(char* at, const track::TrackRecord& record, const UtcOffset& offset) noexcept;

// PutXmlTime for a run of records, remembering the last date it wrote:
// records a few seconds apart share their dates, and the calendar's checks
// and arithmetic are then done once a day instead of once a record.
class XmlTimes {
public:
    explicit XmlTimes(const UtcOffset& offset) noexcept : offset_(offset) {}
    char* Put(char* at, const track::TrackRecord& record) noexcept;

private:
    UtcOffset offset_;
    std::uint32_t localDate_ = ~0u;   // the packed date fields last seen
    bool localDateReal_ = false;
    std::int64_t localSeconds_ = 0;   // their midnight, in seconds since 1970, less the offset
    std::int64_t utcDay_ = -1;        // with an offset, the UTC day whose text is kept
    char date_[11] = {};              // the date's text, "YYYY-MM-DDT"
};

}  // namespace formats
