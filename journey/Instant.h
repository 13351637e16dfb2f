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
inline DateTime DateTimeOf(const track::TrackRecord& record) noexcept {
    return DateTime{static_cast<int>(record.year()), static_cast<int>(record.month()),
                    static_cast<int>(record.day()),  static_cast<int>(record.hour()),
                    static_cast<int>(record.minute()), static_cast<int>(record.second())};
}

// Whether the fields name an instant of the Gregorian calendar: month 1 to
// 12, a day that the month has, hour 0 to 23, minute and second 0 to 59.
// (Inline: it is asked of every record.)
inline bool IsRealDateTime(const DateTime& value) noexcept {
    constexpr int kDays[12]{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1) {
        return false;
    }
    const bool leap = (value.year % 4 == 0 && value.year % 100 != 0) || value.year % 400 == 0;
    const int days = kDays[value.month - 1] + (value.month == 2 && leap);
    return value.day <= days && value.hour >= 0 && value.hour <= 23 && value.minute >= 0 && value.minute <= 59 &&
           value.second >= 0 && value.second <= 59;
}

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

// SecondsOf for records one after another: records a few seconds apart share
// their date, and the calendar arithmetic is then done once a day.
class Clock {
public:
    std::optional<std::int64_t> SecondsOf(const track::TrackRecord& record) noexcept {
        const std::uint32_t date = record.packedTime() & 0x7fff;   // year, month and day
        if (date != date_) {
            NewDate(record);
        }
        const unsigned hour = record.hour();
        const unsigned minute = record.minute();
        const unsigned second = record.second();
        if (!midnight_ || hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
        return *midnight_ + hour * 3600 + minute * 60 + second;
    }

private:
    void NewDate(const track::TrackRecord& record) noexcept;

    std::uint32_t date_ = ~0u;              // the packed date fields last seen
    std::optional<std::int64_t> midnight_;  // their midnight, none when the date is not real
};

}  // namespace journey
