/*
 * Checks how a 72-byte record is decoded into its fields. Expected values are compared through
 * Decode and ExpectDecodes, first for a realistic record and then for bit patterns at the edges of
 * the fields. The remaining tests flip each byte that no field uses, and check that a record built
 * from a larger buffer keeps its own bytes.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "track/TrackRecord.h"

namespace track {
namespace {

using test::MakeRecord;

// Values as the accessors return them, before any scaling: a speed of 60.5 is 605 and a fuel of
// 45.67 is 4567. The year already includes the 2000.
struct Decoded {
    unsigned year, month, day, hour, minute, second, speed, fuel;
    std::uint32_t mileage;
    std::int32_t lng, lat, parkingTime;
};

// The order must match the fields of Decoded, because swapping two of the same type would still
// compile.
Decoded Decode(const TrackRecord& r) {
    return {r.year(), r.month(), r.day(),  r.hour(),    r.minute(), r.second(), r.speed(),
            r.fuel(), r.mileage(), r.lng(), r.lat(), r.parkingTime()};
}

void ExpectDecodes(const TrackRecord& record, const Decoded& want) {
    const Decoded got = Decode(record);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(got.speed, want.speed);
    EXPECT_EQ(got.fuel, want.fuel);
    EXPECT_EQ(got.mileage, want.mileage);
    EXPECT_EQ(got.lng, want.lng);
    EXPECT_EQ(got.lat, want.lat);
    EXPECT_EQ(got.parkingTime, want.parkingTime);
}

TEST(TrackRecord, DecodesWorkedExample) {
    const TrackRecord record = test::WorkedExample();
    // The low 6 bits hold 19 for 2019, and the top 6 hold second 5. In the next word, 74826333 =
    // 4567 * 16384 + 605: fuel sits above the 14 bits of speed.
    EXPECT_EQ(record.packedTime(), 367290131u);
    EXPECT_EQ(record.speedFuel(), 74826333u);
    ExpectDecodes(record, {2019, 12, 25, 8, 30, 5, 605, 4567, 123456789u, 114057865, 22543123, 300});
}

TEST(TrackRecord, DecodesExtremes) {
    struct Case {
        const char* name;
        TrackRecord record;
        Decoded want;
    };
    // Nothing is range-checked, so month 0 or 15 comes out as stored. All FF shows the width of
    // each packed field: year 63 past 2000 is 6 bits, month 4, day and hour 5, minute and second
    // 6, speed 14, fuel 18.
    const Case cases[] = {
        {"all zero", MakeRecord({}), {2000, 0, 0, 0, 0, 0, 0, 0, 0u, 0, 0, 0}},
        {"all FF", MakeRecord({}, 0xFF), {2063, 15, 31, 31, 63, 63, 16383, 262143, 4294967295u, -1, -1, -1}},
        // The second is the top field: a logical shift, never sign-extended.
        {"time bit 31 only", MakeRecord({{0, {0, 0, 0, 0x80}}}), {2000, 0, 0, 0, 0, 32, 0, 0, 0u, 0, 0, 0}},
        {"fuel bit 14 only", MakeRecord({{4, {0x00, 0x40, 0, 0}}}), {2000, 0, 0, 0, 0, 0, 0, 1, 0u, 0, 0, 0}},
        {"speed bits only", MakeRecord({{4, {0xFF, 0x3F, 0, 0}}}), {2000, 0, 0, 0, 0, 0, 16383, 0, 0u, 0, 0, 0}},
        // Mileage is unsigned; the coordinates and parking time are signed.
        {"top bits of whole words",
         MakeRecord({{8, {0, 0, 0, 0x80}}, {40, {0, 0, 0, 0x80, 0, 0, 0, 0x80}}, {52, {0, 0, 0, 0x80}}}),
         {2000, 0, 0, 0, 0, 0, 0, 0, 2147483648u, INT32_MIN, INT32_MIN, INT32_MIN}},
        {"longitude before latitude", MakeRecord({{40, {1, 0, 0, 0, 2, 0, 0, 0}}}),
         {2000, 0, 0, 0, 0, 0, 0, 0, 0u, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecodes(c.record, c.want);
    }
}

TEST(TrackRecord, UninterpretedBytesChangeNothing) {
    const TrackRecord base = test::WorkedExample();
    const Decoded want = Decode(base);
    for (std::size_t offset = 0; offset < kRecordSize; ++offset) {
        // The fields use 24 bytes, which leaves 48 to flip: 12 to 39, 48 to 51 and 56 to 71.
        const bool read = offset < 12 || (offset >= 40 && offset < 48) || (offset >= 52 && offset < 56);
        if (read) continue;
        TrackRecord changed = base;
        changed.bytes[offset] ^= 0xFF;
        SCOPED_TRACE(offset);
        ExpectDecodes(changed, want);
    }
}

TEST(TrackRecord, CopiesItsSlice) {
    std::array<std::uint8_t, 2 * kRecordSize> buffer{};
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
    // Each byte equals its index, so the second slice must run from 72 to 143. Clearing the buffer
    // afterwards would show up in a record that merely pointed into it.
    const auto record = TrackRecord::FromBytes(std::span(buffer).subspan(kRecordSize).first<kRecordSize>());
    buffer.fill(0);
    EXPECT_EQ(record.bytes.front(), kRecordSize);
    EXPECT_EQ(record.bytes.back(), 2 * kRecordSize - 1);
}

}  // namespace
}  // namespace track
