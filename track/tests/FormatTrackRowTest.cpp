/*
 * Checks the nine cell texts of a row against records built byte by byte, so that a wrong offset,
 * shift, sign or decimal place shows up as a wrong string. The table of cases covers typical,
 * extreme and out-of-calendar values; two further tests check that the device id is left alone and
 * that a locale with a decimal comma changes nothing.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "TestSupport.h"
#include "track/TrackRow.h"

namespace track {
namespace {

using test::MakeRecord;
using test::T;
using test::U8;

std::vector<std::string> Texts(const TrackRow& row) {
    std::vector<std::string> texts;
    for (const auto& text : row) texts.push_back(U8(text));
    return texts;
}

using Strings = std::vector<std::string>;

TEST(FormatTrackRow, Rows) {
    struct Case {
        const char* name;
        std::int32_t rowNumber;
        const char* deviceId;
        TrackRecord record;
        Strings want;
    };
    // With all bits set, speed is 14 bits, 16383 tenths or 1638.3, and fuel 18 bits, 262143
    // hundredths or 2621.43, while the signed words read as -1. In "small values" the word
    // 0x00014005 gives 5 for both: its low 14 bits are 5, and shifted right by 14 it is 5 again.
    // Longitude is stored before latitude, but the row shows latitude first.
    const Case cases[] = {
        {"worked example", 0, "12345", test::WorkedExample(),
         {"0", "12345", "2019-12-25 08:30:05", "22.543123", "114.057865", "60.5", "123456.789", "45.67",
          "300 s"}},
        {"all zero, empty id", 7, "", MakeRecord({}),
         {"7", "", "2000-00-00 00:00:00", "0.000000", "0.000000", "0.0", "0.000", "0.00", "0 s"}},
        {"all FF", 2147483647, "x", MakeRecord({}, 0xFF),
         {"2147483647", "x", "2063-15-31 31:63:63", "-0.000001", "-0.000001", "1638.3", "4294967.295",
          "2621.43", "-1 s"}},
        {"most negative words", -2147483648, "id",
         MakeRecord({{8, {0, 0, 0, 0x80}}, {40, {0, 0, 0, 0x80, 0, 0, 0, 0x80}}, {52, {0, 0, 0, 0x80}}}),
         {"-2147483648", "id", "2000-00-00 00:00:00", "-2147.483648", "-2147.483648", "0.0", "2147483.648",
          "0.00", "-2147483648 s"}},
        {"largest positive words", 1, "id",
         MakeRecord({{40, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}}, {52, {0xFF, 0xFF, 0xFF, 0x7F}}}),
         {"1", "id", "2000-00-00 00:00:00", "2147.483647", "2147.483647", "0.0", "0.000", "0.00",
          "2147483647 s"}},
        // Latitude -5 / longitude -1000000; speed, fuel and mileage of 5.
        {"small values", 3, "id",
         MakeRecord({{4, {0x05, 0x40, 0x01, 0x00}},
                     {8, {5, 0, 0, 0}},
                     {40, {0xC0, 0xBD, 0xF0, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF}}}),
         {"3", "id", "2000-00-00 00:00:00", "-0.000005", "-1.000000", "0.5", "0.005", "0.05", "0 s"}},
        {"just below one", 10, "id", MakeRecord({{40, {0x3F, 0x42, 0x0F, 0x00, 0x3F, 0x42, 0x0F, 0x00}}}),
         {"10", "id", "2000-00-00 00:00:00", "0.999999", "0.999999", "0.0", "0.000", "0.00", "0 s"}},
        // Values beyond the calendar print as stored, never carried.
        {"time bit 31 only", 0, "id", MakeRecord({{0, {0, 0, 0, 0x80}}}),
         {"0", "id", "2000-00-00 00:00:32", "0.000000", "0.000000", "0.0", "0.000", "0.00", "0 s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(FormatTrackRow(c.rowNumber, T(c.deviceId), c.record)), c.want);
    }
}

TEST(FormatTrackRow, DeviceIdPassesThroughUnchanged) {
    // Quotes, commas and tabs must arrive unescaped: the row holds plain texts, not the syntax of
    // an output format.
    const Text id = T("车辆\"，a,b\t-");
    EXPECT_EQ(FormatTrackRow(0, id, MakeRecord({}))[1], id);
}

TEST(FormatTrackRow, IgnoresTheProcessLocale) {
    const TrackRow before = FormatTrackRow(1234567, T("12345"), test::WorkedExample());
#ifdef _WIN32
    const char* names[] = {"German_Germany.1252", "de-DE", "de_DE"};
#else
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8"};
#endif
    const char* chosen = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    // Without such a locale the comparison would prove nothing, so the test is skipped rather than
    // passed.
    if (chosen == nullptr) GTEST_SKIP() << "no decimal-comma locale on this machine";
    const bool comma = *std::localeconv()->decimal_point == ',';
    const TrackRow after = FormatTrackRow(1234567, T("12345"), test::WorkedExample());
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // locale set for later tests.
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(comma) << chosen << " does not use a decimal comma";
    EXPECT_EQ(after, before);
    // Equality alone would also hold if both rows were wrong in the same way, so the decimal point
    // is checked too.
    EXPECT_EQ(U8(after[6]), "123456.789");
}

}  // namespace
}  // namespace track
