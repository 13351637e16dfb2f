/*
 * Turns a record's stored date and time into seconds since 1970, and converts between dates and
 * day counts. SecondsOf copies the fields, refuses those that name no real instant, and only then
 * does the day arithmetic, which itself checks nothing. No state is kept between calls.
 */
#include "journey/Instant.h"

#include <array>
#include <cstddef>

namespace journey {

namespace {

bool IsLeapYear(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

DateTime DateTimeOf(const track::TrackRecord& record) noexcept {
    return DateTime{static_cast<int>(record.year()), static_cast<int>(record.month()),
                    static_cast<int>(record.day()),  static_cast<int>(record.hour()),
                    static_cast<int>(record.minute()), static_cast<int>(record.second())};
}

bool IsRealDateTime(const DateTime& value) noexcept {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1) {
        return false;
    }
    // The month was checked above, so the index stays within 0 to 11. The bool adds a day to a
    // leap February: 29 in 2024, 28 in 2100.
    const int days = kDays[static_cast<std::size_t>(value.month - 1)] + (value.month == 2 && IsLeapYear(value.year));
    return value.day <= days && value.hour >= 0 && value.hour <= 23 && value.minute >= 0 && value.minute <= 59 &&
           value.second >= 0 && value.second <= 59;
}

std::int64_t DaysFromCivil(int year, int month, int day) noexcept {
    // Years counted from March, so that a leap day ends its year; 400-year eras.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    // Division truncates towards zero, so a negative year is shifted first to round down: -1 gives
    // era -1 and yearOfEra 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // (153 * m + 2) / 5 is the days before month m counted from March: 0, 31, 61, 92.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 2000-03-01 is day 0 of era 5: 730485 - 719468 = 11017.
    return era * 146097 + dayOfEra - 719468;
}

DateTime CivilFromDays(std::int64_t days) noexcept {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing by 365: the era's last day, 146096, gives 145999 /
    // 365 = 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    DateTime date;
    date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
    return date;
}

std::optional<std::int64_t> SecondsOf(const track::TrackRecord& record) noexcept {
    const DateTime value = DateTimeOf(record);
    if (!IsRealDateTime(value)) {
        return std::nullopt;
    }
    return DaysFromCivil(value.year, value.month, value.day) * 86400 + value.hour * 3600 + value.minute * 60 +
           value.second;
}

}  // namespace journey
