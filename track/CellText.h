#pragma once
// The one definition of the texts of a row's cells, written straight into a
// caller's buffer: no allocation, no locale, no printf, no floating point.
// FormatTrackRow builds the table's strings with these, and anything else that
// writes rows (the exporter) calls them too, so the texts can never differ.
//
// Every text is built digit by digit from the integers. A scaled value
// n / 10^k is the sign, |n| / 10^k, ".", then |n| % 10^k as exactly k digits;
// |n| is taken as an unsigned 32-bit value so that -2147483648 has one.
//
// Each Put* function writes at `out` and returns the end of what it wrote; the
// caller provides room for the longest text (kLongest* below). CharT is char
// (UTF-8 output) or wchar_t (the window's texts on Windows).

#include <cstddef>
#include <cstdint>

#include "track/TrackRecord.h"

namespace track {

inline constexpr std::size_t kLongestRowNumber = 11;   // -2147483648
inline constexpr std::size_t kLongestDateTime = 19;    // 2063-15-31 31:63:63
inline constexpr std::size_t kLongestDegrees = 12;     // -2147.483648
inline constexpr std::size_t kLongestSpeed = 6;        // 1638.3
inline constexpr std::size_t kLongestMileage = 11;     // 4294967.295
inline constexpr std::size_t kLongestFuel = 7;         // 2621.43
inline constexpr std::size_t kLongestParkingTime = 13; // -2147483648 s

// The seven cells that come from the record, with one separator between each:
// date and time to parking time.
inline constexpr std::size_t kLongestRecordCells = kLongestDateTime + 2 * kLongestDegrees + kLongestSpeed +
                                                   kLongestMileage + kLongestFuel + kLongestParkingTime + 6;

namespace cell_text_detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int DigitCount(std::uint32_t value) noexcept {
    int count = 1;
    while (value >= 10000) {
        value /= 10000;
        count += 4;
    }
    if (value >= 1000) return count + 3;
    if (value >= 100) return count + 2;
    if (value >= 10) return count + 1;
    return count;
}

// Writes exactly `count` digits of value, the last at end[-1], two at a time.
template <class CharT>
inline void PutDigitsBackward(CharT* end, std::uint32_t value, int count) noexcept {
    while (count >= 2) {
        const char* pair = kPairs + 2 * (value % 100);
        value /= 100;
        *--end = static_cast<CharT>(pair[1]);
        *--end = static_cast<CharT>(pair[0]);
        count -= 2;
    }
    if (count == 1) *--end = static_cast<CharT>('0' + value % 10);
}

template <class CharT>
inline CharT* PutUnsigned(CharT* out, std::uint32_t value) noexcept {
    const int count = DigitCount(value);
    PutDigitsBackward(out + count, value, count);
    return out + count;
}

inline std::uint32_t Magnitude(std::int32_t value) noexcept {
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

template <class CharT>
inline CharT* PutSigned(CharT* out, std::int32_t value) noexcept {
    if (value < 0) *out++ = '-';
    return PutUnsigned(out, Magnitude(value));
}

// Exactly two digits; every field of the date and time but the year is below 64.
template <class CharT>
inline CharT* PutTwo(CharT* out, unsigned value) noexcept {
    PutDigitsBackward(out + 2, value, 2);
    return out + 2;
}

constexpr std::uint32_t PowerOfTen(int exponent) { return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1); }

// magnitude / 10^Decimals with exactly Decimals digits after the point.
template <int Decimals, class CharT>
inline CharT* PutScaled(CharT* out, std::uint32_t magnitude) noexcept {
    constexpr std::uint32_t scale = PowerOfTen(Decimals);
    out = PutUnsigned(out, magnitude / scale);
    *out++ = '.';
    PutDigitsBackward(out + Decimals, magnitude % scale, Decimals);
    return out + Decimals;
}

template <int Decimals, class CharT>
inline CharT* PutScaledSigned(CharT* out, std::int32_t value) noexcept {
    if (value < 0) *out++ = '-';
    return PutScaled<Decimals>(out, Magnitude(value));
}

}  // namespace cell_text_detail

// "0", "1", ... "-1" for numbers below zero.
template <class CharT>
inline CharT* PutRowNumber(CharT* out, std::int32_t rowNumber) noexcept {
    return cell_text_detail::PutSigned(out, rowNumber);
}

// "2019-12-25 08:30:05": the year in as many digits as it has, every other
// field in two, whatever the values (a month of 0 is shown as "00").
template <class CharT>
inline CharT* PutDateTime(CharT* out, const TrackRecord& record) noexcept {
    using namespace cell_text_detail;
    // The year is 2000 plus a six-bit field: always "20" and two digits.
    static_assert(TrackRecord::kFirstYear == 2000 && TrackRecord::kLastYear == 2063);
    *out++ = '2';
    *out++ = '0';
    out = PutTwo(out, record.year() - 2000);
    *out++ = '-';
    out = PutTwo(out, record.month());
    *out++ = '-';
    out = PutTwo(out, record.day());
    *out++ = ' ';
    out = PutTwo(out, record.hour());
    *out++ = ':';
    out = PutTwo(out, record.minute());
    *out++ = ':';
    return PutTwo(out, record.second());
}

// Millionths of a degree with six decimals: "22.543123", "-0.000001".
template <class CharT>
inline CharT* PutDegrees(CharT* out, std::int32_t millionths) noexcept {
    return cell_text_detail::PutScaledSigned<6>(out, millionths);
}

template <class CharT>
inline CharT* PutLatitude(CharT* out, const TrackRecord& record) noexcept {
    return PutDegrees(out, record.lat());
}

template <class CharT>
inline CharT* PutLongitude(CharT* out, const TrackRecord& record) noexcept {
    return PutDegrees(out, record.lng());
}

// Tenths: "60.5".
template <class CharT>
inline CharT* PutSpeed(CharT* out, const TrackRecord& record) noexcept {
    return cell_text_detail::PutScaled<1>(out, record.speed());
}

// Thousandths: "123456.789".
template <class CharT>
inline CharT* PutMileage(CharT* out, const TrackRecord& record) noexcept {
    return cell_text_detail::PutScaled<3>(out, record.mileage());
}

// Hundredths: "45.67".
template <class CharT>
inline CharT* PutFuel(CharT* out, const TrackRecord& record) noexcept {
    return cell_text_detail::PutScaled<2>(out, record.fuel());
}

// Seconds: "300 s".
template <class CharT>
inline CharT* PutParkingTime(CharT* out, const TrackRecord& record) noexcept {
    out = cell_text_detail::PutSigned(out, record.parkingTime());
    *out++ = ' ';
    *out++ = 's';
    return out;
}

// The seven cells taken from the record, date and time to parking time, with
// `separator` between them (none before the first or after the last). Needs
// room for kLongestRecordCells characters.
template <class CharT>
inline CharT* PutRecordCells(CharT* out, const TrackRecord& record, CharT separator) noexcept {
    out = PutDateTime(out, record);
    *out++ = separator;
    out = PutLatitude(out, record);
    *out++ = separator;
    out = PutLongitude(out, record);
    *out++ = separator;
    out = PutSpeed(out, record);
    *out++ = separator;
    out = PutMileage(out, record);
    *out++ = separator;
    out = PutFuel(out, record);
    *out++ = separator;
    return PutParkingTime(out, record);
}

}  // namespace track
