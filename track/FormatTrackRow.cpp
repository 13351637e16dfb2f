#include <cstdint>

#include "track/TrackRow.h"

// Every text is built digit by digit from the integers, so no locale, no
// printf and no floating point can change a character. A scaled value n / 10^k
// is the sign, |n| / 10^k, ".", then |n| % 10^k as exactly k digits; |n| is
// taken in 64 bits so that -2147483648 has a magnitude.

namespace track {
namespace {

using Buffer = Char[24];  // the longest text, "-2147483648 s", is 13 characters

Char* PutUnsigned(Char* out, std::uint64_t value) {
    Char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<Char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

Char* PutSigned(Char* out, std::int64_t value) {
    if (value < 0) {
        *out++ = '-';
        return PutUnsigned(out, static_cast<std::uint64_t>(-value));
    }
    return PutUnsigned(out, static_cast<std::uint64_t>(value));
}

// Exactly two digits; every field of the date and time but the year is below 64.
Char* PutTwo(Char* out, unsigned value) {
    *out++ = static_cast<Char>('0' + value / 10);
    *out++ = static_cast<Char>('0' + value % 10);
    return out;
}

// n / 10^decimals with exactly `decimals` digits after the point.
Char* PutScaled(Char* out, std::int64_t n, int decimals) {
    if (n < 0) *out++ = '-';
    std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    out = PutUnsigned(out, magnitude / scale);
    *out++ = '.';
    std::uint64_t fraction = magnitude % scale;
    for (int i = decimals; i > 0; --i) {
        scale /= 10;
        *out++ = static_cast<Char>('0' + fraction / scale);
        fraction %= scale;
    }
    return out;
}

}  // namespace

TrackRow FormatTrackRow(std::int32_t rowNumber, const Text& deviceId, const TrackRecord& record) {
    TrackRow row;
    Buffer buffer;
    const auto text = [&buffer](const Char* end) { return Text(static_cast<const Char*>(buffer), end); };

    row[0] = text(PutSigned(buffer, rowNumber));
    row[1] = deviceId;

    Char* out = PutUnsigned(buffer, record.year());
    *out++ = '-';
    out = PutTwo(out, record.month());
    *out++ = '-';
    out = PutTwo(out, record.day());
    *out++ = ' ';
    out = PutTwo(out, record.hour());
    *out++ = ':';
    out = PutTwo(out, record.minute());
    *out++ = ':';
    out = PutTwo(out, record.second());
    row[2] = text(out);

    row[3] = text(PutScaled(buffer, record.lat(), 6));
    row[4] = text(PutScaled(buffer, record.lng(), 6));
    row[5] = text(PutScaled(buffer, record.speed(), 1));
    row[6] = text(PutScaled(buffer, record.mileage(), 3));
    row[7] = text(PutScaled(buffer, record.fuel(), 2));

    out = PutSigned(buffer, record.parkingTime());
    *out++ = ' ';
    *out++ = 's';
    row[8] = text(out);
    return row;
}

}  // namespace track
