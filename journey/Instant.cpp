#include "journey/Instant.h"

namespace journey {

std::int64_t DaysFromCivil(int year, int month, int day) noexcept {
    // Years counted from March, so that a leap day ends its year; 400-year eras.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

DateTime CivilFromDays(std::int64_t days) noexcept {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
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

void Clock::NewDate(const track::TrackRecord& record) noexcept {
    date_ = record.packedTime() & 0x7fff;
    const DateTime midnight{static_cast<int>(record.year()), static_cast<int>(record.month()),
                            static_cast<int>(record.day()), 0, 0, 0};
    midnight_.reset();
    if (IsRealDateTime(midnight)) {
        midnight_ = DaysFromCivil(midnight.year, midnight.month, midnight.day) * 86400;
    }
}

}  // namespace journey
