// The zone of the clock and the times of GPX, KML and GeoJSON.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/Text.h"
#include "formats/Times.h"
#include "formats/tests/Records.h"

namespace formats {
namespace {

// Two tables of worked cases pin down ParseUtcOffset and PutXmlTime, and a seeded random run then
// compares XmlTimes::Put with PutXmlTime. That last test knows no right answers of its own: it
// leans on the table before it for the correctness of the plain form. Both writers fill a caller's
// buffer and return its end, or null for a record they refuse, which the tests turn into "(none)"
// so that refusals compare like any other result.
TEST(UtcOffset, TheFormsThatAreTakenAndTheOnesThatAreNot) {
    struct Case {
        // No value means the text is refused, which keeps it apart from 0, the answer for "Z". The
        // sign covers the minutes too: "-05:30" is -(5 * 60 + 30) = -330.
        const track::Char* text;
        std::optional<int> minutes;
    };
    const Case cases[] = {
        {TRACK_TEXT("Z"), 0},
        {TRACK_TEXT("+08:00"), 480},
        {TRACK_TEXT("+0800"), 480},
        {TRACK_TEXT("+08"), 480},
        {TRACK_TEXT("-05:30"), -330},
        {TRACK_TEXT("-0530"), -330},
        {TRACK_TEXT("+00:00"), 0},
        {TRACK_TEXT("-00"), 0},
        {TRACK_TEXT("+14:00"), 840},
        {TRACK_TEXT("-14"), -840},
        {TRACK_TEXT("+05:45"), 345},
        {TRACK_TEXT("+14:01"), std::nullopt},
        {TRACK_TEXT("-15"), std::nullopt},
        {TRACK_TEXT("+08:60"), std::nullopt},
        {TRACK_TEXT("08:00"), std::nullopt},
        {TRACK_TEXT("+8:00"), std::nullopt},
        {TRACK_TEXT("+8"), std::nullopt},
        {TRACK_TEXT("+08:0"), std::nullopt},
        {TRACK_TEXT("+08-00"), std::nullopt},
        {TRACK_TEXT("+08:00:00"), std::nullopt},
        {TRACK_TEXT("z"), std::nullopt},
        {TRACK_TEXT("Z+08"), std::nullopt},
        {TRACK_TEXT("UTC"), std::nullopt},
        {TRACK_TEXT(""), std::nullopt},
        {TRACK_TEXT("+"), std::nullopt},
        {TRACK_TEXT("+a8"), std::nullopt},
        {TRACK_TEXT("\uFF0B08"), std::nullopt},  // a fullwidth plus sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseUtcOffset(c.text), c.minutes) << ToUtf8(c.text);
    }
}

// The string is built from the returned end, so nothing here depends on a terminating NUL in the
// buffer.
std::string XmlTime(const track::TrackRecord& record, const UtcOffset& offset) {
    char text[kLongestXmlTime];
    char* const end = PutXmlTime(text, record, offset);
    return end == nullptr ? "(none)" : std::string(text, end);
}

TEST(XmlTime, TurnedToUtcAcrossDaysMonthsAndYears) {
    struct Case {
        unsigned year, month, day, hour, minute, second;
        // Minutes east of UTC. No value writes the fields as recorded and without a "Z"; 0 gives
        // the same digits with it.
        std::optional<int> offset;
        const char* expected;
    };
    // UTC is the recorded time less the offset: 03:00 at 480 minutes is 19:00 the day before, and
    // 23:59:59 at -840 is 13:59:59 the day after. Dates that don't exist are refused even when
    // there is no offset to apply.
    const Case cases[] = {
        {2020, 3, 1, 3, 0, 0, 480, "2020-02-29T19:00:00Z"},   // back into a leap day
        {2019, 3, 1, 3, 0, 0, 480, "2019-02-28T19:00:00Z"},
        {2000, 1, 1, 3, 0, 0, 480, "1999-12-31T19:00:00Z"},   // before the first year a record holds
        {2019, 12, 31, 23, 30, 0, -300, "2020-01-01T04:30:00Z"},
        {2020, 2, 28, 22, 0, 0, -180, "2020-02-29T01:00:00Z"},
        {2100 - 37, 12, 31, 23, 59, 59, -840, "2064-01-01T13:59:59Z"},
        {2019, 12, 25, 8, 30, 5, 0, "2019-12-25T08:30:05Z"},
        {2019, 6, 30, 0, 15, 0, 345, "2019-06-29T18:30:00Z"},
        {2019, 6, 30, 23, 59, 59, -1, "2019-07-01T00:00:59Z"},
        {2019, 12, 25, 8, 30, 5, std::nullopt, "2019-12-25T08:30:05"},  // as recorded, no zone
        {2019, 2, 29, 8, 0, 0, 480, "(none)"},
        {2019, 2, 29, 8, 0, 0, std::nullopt, "(none)"},
        {2019, 4, 30, 24, 0, 0, 0, "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlTime(RecordAt(c.year, c.month, c.day, c.hour, c.minute, c.second), c.offset), c.expected)
            << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second;
    }
}

// The remembering form gives what the plain one gives, record by record,
// whatever order dates and times come in.
TEST(XmlTime, RememberingTheDateChangesNothing) {
    // A fixed seed, so that a failure comes back on the next run with the same build.
    std::mt19937 random(8);
    // The ranges overshoot on purpose: months 0 and 13 to 15, day 0, hour 24 and minute 60 put
    // refused records among good ones.
    std::uniform_int_distribution<int> year(2000, 2063), month(0, 15), day(0, 31), hour(0, 24), minute(0, 60);
    for (const std::optional<int> offset : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{480},
                                            std::optional<int>{-330}, std::optional<int>{840},
                                            std::optional<int>{-840}}) {
        // One object serves all the records of an offset. Made afresh for each record, it would
        // have nothing remembered to get wrong.
        XmlTimes times(offset);
        for (int i = 0; i < 20000; ++i) {
            // Runs of records a few seconds apart, as a tracker writes them,
            // between jumps to any fields at all.
            const bool jump = i % 50 == 0;
            // Static because each record of a run is built from the one before. Every offset
            // starts with a jump, at i = 0, so no run begins from the previous offset's record.
            static track::TrackRecord record;
            if (jump) {
                record = RecordAt(static_cast<unsigned>(year(random)), static_cast<unsigned>(month(random)),
                                  static_cast<unsigned>(day(random)), static_cast<unsigned>(hour(random)),
                                  static_cast<unsigned>(minute(random)), static_cast<unsigned>(minute(random)));
            } else {
                // Now and then another hour of the same day: across UTC's
                // midnight for most offsets.
                const unsigned nextHour = i % 5 == 0 ? static_cast<unsigned>(hour(random)) : record.hour();
                // Seconds wrap at 64, not 60, and the minute stays: 56, 63, 6. So runs also hold
                // seconds past 59 and small steps back in time.
                record = RecordAt(record.year(), record.month(), record.day(), nextHour, record.minute(),
                                  (record.second() + 7) % 64);
            }
            char fast[kLongestXmlTime];
            char* const end = times.Put(fast, record);
            const std::string got = end == nullptr ? "(none)" : std::string(fast, end);
            // Stops at the first difference, since what was remembered wrongly could spoil the
            // records after it as well.
            ASSERT_EQ(got, XmlTime(record, offset)) << i;
        }
    }
}

}  // namespace
}  // namespace formats
