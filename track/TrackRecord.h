#pragma once
// One 72-byte record of a track file, and its decoding.
//
// Layout (little-endian, offsets in bytes):
//    0  u32  packedTime   year-2000:6 | month:4 | day:5 | hour:5 | minute:6 | second:6  (from bit 0 up)
//    4  u32  speedFuel    speed (tenths):14 | fuel (hundredths):18
//    8  u32  mileage      thousandths
//   12       28 bytes, not interpreted
//   40  i32  lng          millionths of a degree
//   44  i32  lat          millionths of a degree
//   48       4 bytes, not interpreted
//   52  i32  parkingTime  seconds
//   56       16 bytes, not interpreted

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace track {

inline constexpr std::size_t kRecordSize = 72;

struct TrackRecord {
    std::array<std::uint8_t, kRecordSize> bytes{};

    // Copies exactly kRecordSize bytes starting at `from`.
    static TrackRecord FromBytes(std::span<const std::uint8_t, kRecordSize> from) noexcept;

    std::uint32_t packedTime() const noexcept { return Word(0); }
    std::uint32_t speedFuel() const noexcept { return Word(4); }
    std::uint32_t mileage() const noexcept { return Word(8); }
    std::int32_t lng() const noexcept { return static_cast<std::int32_t>(Word(40)); }
    std::int32_t lat() const noexcept { return static_cast<std::int32_t>(Word(44)); }
    std::int32_t parkingTime() const noexcept { return static_cast<std::int32_t>(Word(52)); }

    static constexpr unsigned kFirstYear = 2000;
    static constexpr unsigned kLastYear = kFirstYear + 0x3f;

    unsigned year() const noexcept { return (packedTime() & 0x3f) + kFirstYear; }
    unsigned month() const noexcept { return (packedTime() >> 6) & 0xf; }
    unsigned day() const noexcept { return (packedTime() >> 10) & 0x1f; }
    unsigned hour() const noexcept { return (packedTime() >> 15) & 0x1f; }
    unsigned minute() const noexcept { return (packedTime() >> 20) & 0x3f; }
    unsigned second() const noexcept { return packedTime() >> 26; }

    unsigned speed() const noexcept { return speedFuel() & 0x3fff; }  // tenths
    unsigned fuel() const noexcept { return speedFuel() >> 14; }      // hundredths

private:
    // Assembled byte by byte, so the host's own byte order never matters.
    std::uint32_t Word(std::size_t offset) const noexcept {
        return static_cast<std::uint32_t>(bytes[offset]) |
               static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
               static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
    }
};

static_assert(sizeof(TrackRecord) == kRecordSize);

}  // namespace track
