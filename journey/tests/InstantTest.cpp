// Dates and times of records: which are real, the calendar arithmetic, and
// the count of seconds.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <tuple>

#include "journey/Instant.h"

namespace journey {
namespace {

// A record with the date and time fields given, as the tracker packs them.
track::TrackRecord RecordAt(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
    const std::uint32_t packed = (year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26;
    track::TrackRecord record;
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return record;
}

TEST(DateTime, RealOnlyWhenTheCalendarHasIt) {
    struct Case {
        unsigned year, month, day, hour, minute, second;
        bool real;
    };
    const Case cases[] = {
        {2019, 12, 25, 8, 30, 5, true},
        {2000, 1, 1, 0, 0, 0, true},
        {2063, 12, 31, 23, 59, 59, true},
        {2020, 2, 29, 12, 0, 0, true},   // leap year
        {2000, 2, 29, 12, 0, 0, true},   // divisible by 400
        {2019, 2, 29, 12, 0, 0, false},
        {2019, 2, 28, 12, 0, 0, true},
        {2019, 4, 30, 12, 0, 0, true},
        {2019, 4, 31, 12, 0, 0, false},
        {2019, 0, 10, 12, 0, 0, false},
        {2019, 13, 10, 12, 0, 0, false},
        {2019, 12, 0, 12, 0, 0, false},
        {2019, 12, 31, 24, 0, 0, false},
        {2019, 12, 25, 23, 60, 0, false},
        {2019, 12, 25, 23, 59, 60, false},
        {2000, 0, 0, 0, 0, 0, false},
        {2063, 15, 31, 31, 63, 63, false},
    };
    for (const auto& c : cases) {
        const track::TrackRecord record = RecordAt(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(IsRealDateTime(DateTimeOf(record)), c.real)
            << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second;
        // A count of seconds exactly for the real ones.
        EXPECT_EQ(SecondsOf(record).has_value(), c.real);
    }
    // The calendar's own rule for centuries, beyond the years a record holds.
    EXPECT_FALSE(IsRealDateTime(DateTime{2100, 2, 29, 12, 0, 0}));
}

// Every day from 1999 to 2064 there and back, each the day after the one
// before: the calendar arithmetic has no gap and no double.
TEST(DateTime, DaysRoundTripOverEveryDate) {
    std::int64_t expected = DaysFromCivil(1999, 1, 1);
    for (int year = 1999; year <= 2064; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                if (!IsRealDateTime(DateTime{year, month, day, 0, 0, 0})) continue;
                const std::int64_t days = DaysFromCivil(year, month, day);
                ASSERT_EQ(days, expected) << year << '-' << month << '-' << day;
                const DateTime back = CivilFromDays(days);
                ASSERT_EQ(std::tie(back.year, back.month, back.day), std::tie(year, month, day));
                ++expected;
            }
        }
    }
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
}

// Seconds since 1970 as the POSIX clock counts them (`date -u -d ... +%s`).
TEST(SecondsOf, CountsTheClocksSecondsSince1970) {
    struct Case {
        unsigned year, month, day, hour, minute, second;
        std::int64_t expected;
    };
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, 946684800},
        {2019, 12, 25, 8, 30, 5, 1577262605},
        {2020, 2, 29, 23, 59, 59, 1583020799},  // leap day's last second
        {2020, 3, 1, 0, 0, 0, 1583020800},      // and the next
        {2063, 12, 31, 23, 59, 59, 2966371199},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsOf(RecordAt(c.year, c.month, c.day, c.hour, c.minute, c.second)),
                  std::optional<std::int64_t>(c.expected))
            << c.year << '-' << c.month << '-' << c.day;
    }
}

// The time key orders real times as the seconds do: each field outranks the
// ones after it, whatever their values.
TEST(TimeKey, OrdersRealTimesAsTheClockDoes) {
    const track::TrackRecord ordered[] = {
        RecordAt(2000, 1, 1, 0, 0, 0),    RecordAt(2000, 1, 1, 0, 0, 59), RecordAt(2000, 1, 1, 0, 59, 0),
        RecordAt(2000, 1, 1, 23, 0, 0),   RecordAt(2000, 1, 31, 0, 0, 0), RecordAt(2000, 12, 1, 0, 0, 0),
        RecordAt(2001, 1, 1, 0, 0, 0),    RecordAt(2063, 12, 31, 23, 59, 59),
    };
    for (std::size_t i = 1; i < std::size(ordered); ++i) {
        EXPECT_LT(TimeKey(ordered[i - 1]), TimeKey(ordered[i])) << i;
        EXPECT_LT(*SecondsOf(ordered[i - 1]), *SecondsOf(ordered[i])) << i;
    }
}

}  // namespace
}  // namespace journey
