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
#include <cstring>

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

// The two digits of a value below 100.
template <class CharT>
inline void PutPair(CharT* out, unsigned value) noexcept {
    const char* const pair = kPairs + 2 * value;
    if constexpr (sizeof(CharT) == 1) {
        std::memcpy(out, pair, 2);
    } else {
        out[0] = static_cast<CharT>(pair[0]);
        out[1] = static_cast<CharT>(pair[1]);
    }
}

constexpr std::uint32_t PowerOfTen(int exponent) { return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1); }

// Exactly Count digits of a value below 10^Count, leading zeros included.
//
// From three digits on, one multiplication turns the value into a 32.32
// fixed-point number: value / 10^(Count-2) in the high half, the rest as a
// binary fraction in the low half. Each further pair of digits is then the
// high half of 100 times that fraction, and a last odd digit that of 10
// times it. The multiplier is rounded up and 1 is added after the shift, so
// the fraction is never below the true one; what that adds stays below
// 10^Count / 2^15 + 1, less than one step of the fraction (2^32 divided by
// 10^(Count-2)) for every Count up to 8, so no digit is ever one too high.
template <int Count, class CharT>
inline CharT* PutFixed(CharT* out, std::uint32_t value) noexcept {
    static_assert(Count >= 1 && Count <= 8);
    if constexpr (Count == 1) {
        *out = static_cast<CharT>('0' + value);
    } else if constexpr (Count == 2) {
        PutPair(out, value);
    } else {
        constexpr std::uint64_t kMultiplier = (std::uint64_t{1} << 47) / PowerOfTen(Count - 2) + 1;
        std::uint64_t t = ((value * kMultiplier) >> 15) + 1;
        PutPair(out, static_cast<unsigned>(t >> 32));
        for (int at = 2; at + 2 <= Count; at += 2) {
            t = std::uint64_t{100} * static_cast<std::uint32_t>(t);
            PutPair(out + at, static_cast<unsigned>(t >> 32));
        }
        if constexpr (Count % 2 == 1) {
            out[Count - 1] = static_cast<CharT>('0' + ((std::uint64_t{10} * static_cast<std::uint32_t>(t)) >> 32));
        }
    }
    return out + Count;
}

// The value in as many digits as it has; MaxDigits bounds how many that can
// be (a caller that knows the value is small saves the larger comparisons).
template <int MaxDigits = 10, class CharT>
inline CharT* PutUnsigned(CharT* out, std::uint32_t value) noexcept {
    if (MaxDigits <= 2 || value < 100) {
        return value < 10 ? PutFixed<1>(out, value) : PutFixed<2>(out, value);
    }
    if constexpr (MaxDigits > 2) {
        if (MaxDigits <= 4 || value < 10'000) {
            return value < 1'000 ? PutFixed<3>(out, value) : PutFixed<4>(out, value);
        }
    }
    if constexpr (MaxDigits > 4) {
        if (MaxDigits <= 6 || value < 1'000'000) {
            return value < 100'000 ? PutFixed<5>(out, value) : PutFixed<6>(out, value);
        }
    }
    if constexpr (MaxDigits > 6) {
        if (MaxDigits <= 8 || value < 100'000'000) {
            return value < 10'000'000 ? PutFixed<7>(out, value) : PutFixed<8>(out, value);
        }
    }
    if constexpr (MaxDigits > 8) {
        // Nine or ten digits: the one or two above the last eight, then those.
        const std::uint32_t high = value / 100'000'000;
        out = high < 10 ? PutFixed<1>(out, high) : PutFixed<2>(out, high);
        return PutFixed<8>(out, value % 100'000'000);
    }
    return out;
}

inline std::uint32_t Magnitude(std::int32_t value) noexcept {
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

template <class CharT>
inline CharT* PutSigned(CharT* out, std::int32_t value) noexcept {
    if (value < 0) *out++ = '-';
    return PutUnsigned(out, Magnitude(value));
}

// Exactly two digits of a value below 100; every field of the date and time
// but the year is below 64.
template <class CharT>
inline CharT* PutTwo(CharT* out, unsigned value) noexcept {
    return PutFixed<2>(out, value);
}

// magnitude / 10^Decimals with exactly Decimals digits after the point; the
// part before the point has at most IntegerDigits digits.
template <int Decimals, int IntegerDigits = 10 - Decimals, class CharT>
inline CharT* PutScaled(CharT* out, std::uint32_t magnitude) noexcept {
    constexpr std::uint32_t scale = PowerOfTen(Decimals);
    const std::uint32_t whole = magnitude / scale;
    out = PutUnsigned<IntegerDigits>(out, whole);
    *out++ = '.';
    return PutFixed<Decimals>(out, magnitude - whole * scale);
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

// The text of a row number that goes up by one from row to row, kept and
// counted up in place: the same text PutRowNumber writes, for every number
// from 0 to 2147483647, without working out all its digits for every row.
class RowNumberText {
public:
    // Room a caller gives Put: the longest number and then some, so that the
    // copy is one fixed size.
    static constexpr std::size_t kRoom = 16;

    explicit RowNumberText(std::uint32_t first = 0) noexcept { Set(first); }

    void Set(std::uint32_t number) noexcept {
        size_ = static_cast<std::size_t>(cell_text_detail::PutUnsigned(digits_, number) - digits_);
    }

    // One more: the last digit goes up, and a 9 turns to 0 and carries.
    void Increment() noexcept {
        for (std::size_t at = size_; at-- > 0;) {
            if (digits_[at] != '9') {
                ++digits_[at];
                return;
            }
            digits_[at] = '0';
        }
        // All nines, now all zeros: one digit more, "10...0".
        digits_[0] = '1';
        digits_[size_++] = '0';
    }

    // Writes the text at `out`, which has room for kRoom characters (those
    // after the text are overwritten with no meaning); returns its end.
    char* Put(char* out) const noexcept {
        std::memcpy(out, digits_, kRoom);
        return out + size_;
    }

    std::size_t size() const noexcept { return size_; }

private:
    char digits_[kRoom] = {};
    std::size_t size_ = 0;
};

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
    // At most 16383 tenths: four digits before the point.
    return cell_text_detail::PutScaled<1, 4>(out, record.speed());
}

// Thousandths: "123456.789".
template <class CharT>
inline CharT* PutMileage(CharT* out, const TrackRecord& record) noexcept {
    return cell_text_detail::PutScaled<3>(out, record.mileage());
}

// Hundredths: "45.67".
template <class CharT>
inline CharT* PutFuel(CharT* out, const TrackRecord& record) noexcept {
    // At most 262143 hundredths: four digits before the point.
    return cell_text_detail::PutScaled<2, 4>(out, record.fuel());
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
