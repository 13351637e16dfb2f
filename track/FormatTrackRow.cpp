#include <cstdint>

#include "track/TrackRow.h"

// Every text is built digit by digit from the integers, so no locale, no
// printf and no floating point can change a character. A scaled value n / 10^k
// is the sign, |n| / 10^k, ".", then |n| % 10^k as exactly k digits; |n| is
// taken in 64 bits so that -2147483648 has a magnitude.

namespace track {
namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int DigitCount(std::uint32_t value) {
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
void PutDigitsBackward(Char* end, std::uint32_t value, int count) {
    while (count >= 2) {
        const char* pair = kPairs + 2 * (value % 100);
        value /= 100;
        *--end = static_cast<Char>(pair[1]);
        *--end = static_cast<Char>(pair[0]);
        count -= 2;
    }
    if (count == 1) *--end = static_cast<Char>('0' + value % 10);
}

// Every magnitude fits 32 bits, |-2147483648| included.
Char* PutUnsigned(Char* out, std::uint32_t value) {
    const int count = DigitCount(value);
    PutDigitsBackward(out + count, value, count);
    return out + count;
}

std::uint32_t Magnitude(std::int32_t value) {
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

Char* PutSigned(Char* out, std::int32_t value) {
    if (value < 0) *out++ = '-';
    return PutUnsigned(out, Magnitude(value));
}

// Exactly two digits; every field of the date and time but the year is below 64.
Char* PutTwo(Char* out, unsigned value) {
    PutDigitsBackward(out + 2, value, 2);
    return out + 2;
}

constexpr std::uint32_t PowerOfTen(int exponent) { return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1); }

// magnitude / 10^Decimals with exactly Decimals digits after the point.
template <int Decimals>
Char* PutScaled(Char* out, std::uint32_t magnitude) {
    constexpr std::uint32_t scale = PowerOfTen(Decimals);
    out = PutUnsigned(out, magnitude / scale);
    *out++ = '.';
    PutDigitsBackward(out + Decimals, magnitude % scale, Decimals);
    return out + Decimals;
}

template <int Decimals>
Char* PutScaledSigned(Char* out, std::int32_t value) {
    if (value < 0) *out++ = '-';
    return PutScaled<Decimals>(out, Magnitude(value));
}

// Writes a text of at most MaxLength characters straight into its string.
template <std::size_t MaxLength, class Writer>
void Fill(Text& text, Writer write) {
    text.resize(MaxLength);
    Char* const begin = text.data();
    text.resize(static_cast<std::size_t>(write(begin) - begin));
}

}  // namespace

TrackRow FormatTrackRow(std::int32_t rowNumber, const Text& deviceId, const TrackRecord& record) {
    TrackRow row;
    Fill<11>(row[0], [&](Char* out) { return PutSigned(out, rowNumber); });
    row[1] = deviceId;
    Fill<19>(row[2], [&](Char* out) {
        out = PutUnsigned(out, record.year());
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
    });
    Fill<12>(row[3], [&](Char* out) { return PutScaledSigned<6>(out, record.lat()); });
    Fill<12>(row[4], [&](Char* out) { return PutScaledSigned<6>(out, record.lng()); });
    Fill<6>(row[5], [&](Char* out) { return PutScaled<1>(out, record.speed()); });
    Fill<11>(row[6], [&](Char* out) { return PutScaled<3>(out, record.mileage()); });
    Fill<7>(row[7], [&](Char* out) { return PutScaled<2>(out, record.fuel()); });
    Fill<13>(row[8], [&](Char* out) {
        out = PutSigned(out, record.parkingTime());
        *out++ = ' ';
        *out++ = 's';
        return out;
    });
    return row;
}

}  // namespace track
