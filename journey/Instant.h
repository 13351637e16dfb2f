#pragma once
// When a record was made: its date and time fields, whether they name a real
// instant, and that instant as a count of seconds of the device's clock.

#include <cstdint>
#include <optional>

#include "track/TrackRecord.h"

namespace journey {

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The record's date and time fields as they are stored.
DateTime DateTimeOf(const track::TrackRecord& record) noexcept;

// Whether the fields name an instant of the Gregorian calendar: month 1 to
// 12, a day that the month has, hour 0 to 23, minute and second 0 to 59.
bool IsRealDateTime(const DateTime& value) noexcept;

// The count of days from 1970-01-01 to the date (negative before it), and
// back, for any date of the Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) noexcept;
DateTime CivilFromDays(std::int64_t days) noexcept;

// The date and time fields in one number that orders real dates and times as
// the calendar does (for records that hold a real one).
inline std::uint32_t TimeKey(const track::TrackRecord& record) noexcept {
    return (record.year() - 2000) << 26 | record.month() << 22 | record.day() << 17 | record.hour() << 12 |
           record.minute() << 6 | record.second();
}

// Seconds of the device's clock since 1970-01-01 00:00:00, read as if the
// clock kept UTC; nothing when the record's date and time is not real.
std::optional<std::int64_t> SecondsOf(const track::TrackRecord& record) noexcept;

}  // namespace journey
