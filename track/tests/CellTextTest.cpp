// The digit writers under the cell texts, against std::to_chars: every digit
// count, each side of every power of ten, and the counted-up row number.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "track/CellText.h"

namespace track {
namespace {

using namespace cell_text_detail;

std::string Expected(std::uint32_t value, int width = 0) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

template <int MaxDigits = 10>
std::string Unsigned(std::uint32_t value) {
    char buffer[16];
    return std::string(buffer, PutUnsigned<MaxDigits>(buffer, value));
}

template <int Count>
std::string Fixed(std::uint32_t value) {
    char buffer[16];
    return std::string(buffer, PutFixed<Count>(buffer, value));
}

// Values each side of every power of ten, and the largest.
std::vector<std::uint32_t> Edges() {
    std::vector<std::uint32_t> values;
    for (std::uint64_t power = 1; power <= 1'000'000'000; power *= 10) {
        for (std::uint64_t v = power > 3 ? power - 3 : 0; v <= power + 3; ++v) values.push_back(static_cast<std::uint32_t>(v));
    }
    for (std::uint32_t v = 0xFFFFFFFF - 5; v != 0; ++v) values.push_back(v);
    return values;
}

TEST(CellDigits, UnsignedMatchesToChars) {
    for (const std::uint32_t v : Edges()) ASSERT_EQ(Unsigned(v), Expected(v)) << v;
    // Every value up to a million, and a spread over the rest of the range.
    for (std::uint32_t v = 0; v < 1'000'000; ++v) ASSERT_EQ(Unsigned(v), Expected(v)) << v;
    std::uint32_t v = 1;
    for (int i = 0; i < 2'000'000; ++i) {
        v = v * 1664525u + 1013904223u;
        ASSERT_EQ(Unsigned(v), Expected(v)) << v;
    }
}

TEST(CellDigits, UnsignedWithFewerDigitsAllowed) {
    for (std::uint32_t v = 0; v < 10'000; ++v) ASSERT_EQ(Unsigned<4>(v), Expected(v)) << v;
    for (std::uint32_t v = 9'990'000; v < 10'000'000; ++v) ASSERT_EQ(Unsigned<7>(v), Expected(v)) << v;
}

// Fixed widths: every value of up to six digits (the fractions of the cells),
// and for seven and eight digits the values where the rounding's error is
// largest (the top of the range) and every 7th value below.
TEST(CellDigits, FixedWidthKeepsLeadingZeros) {
    for (std::uint32_t v = 0; v < 10; ++v) ASSERT_EQ(Fixed<1>(v), Expected(v, 1));
    for (std::uint32_t v = 0; v < 100; ++v) ASSERT_EQ(Fixed<2>(v), Expected(v, 2));
    for (std::uint32_t v = 0; v < 1'000; ++v) ASSERT_EQ(Fixed<3>(v), Expected(v, 3));
    for (std::uint32_t v = 0; v < 10'000; ++v) ASSERT_EQ(Fixed<4>(v), Expected(v, 4));
    for (std::uint32_t v = 0; v < 100'000; ++v) ASSERT_EQ(Fixed<5>(v), Expected(v, 5));
    for (std::uint32_t v = 0; v < 1'000'000; ++v) ASSERT_EQ(Fixed<6>(v), Expected(v, 6));
    for (std::uint32_t v = 0; v < 10'000'000; v += 7) ASSERT_EQ(Fixed<7>(v), Expected(v, 7)) << v;
    for (std::uint32_t v = 10'000'000 - 200'000; v < 10'000'000; ++v) ASSERT_EQ(Fixed<7>(v), Expected(v, 7)) << v;
    for (std::uint32_t v = 0; v < 100'000'000; v += 997) ASSERT_EQ(Fixed<8>(v), Expected(v, 8)) << v;
    for (std::uint32_t v = 100'000'000 - 300'000; v < 100'000'000; ++v) ASSERT_EQ(Fixed<8>(v), Expected(v, 8)) << v;
}

TEST(CellDigits, WideCharactersGetTheSameDigits) {
    for (const std::uint32_t v : Edges()) {
        wchar_t buffer[16];
        const std::wstring text(buffer, PutUnsigned(buffer, v));
        const std::string want = Expected(v);
        ASSERT_EQ(text, std::wstring(want.begin(), want.end())) << v;
    }
    wchar_t buffer[8];
    ASSERT_EQ(std::wstring(buffer, PutFixed<7>(buffer, 420)), L"0000420");
}

TEST(RowNumberText, CountsUpAsPutRowNumberWrites) {
    // Runs that cross every change in the number of digits, and the last.
    const std::uint32_t starts[] = {0, 7, 95, 990, 9'990, 99'990, 999'990, 9'999'990, 99'999'990, 999'999'990,
                                    2'147'483'600};
    for (const std::uint32_t start : starts) {
        RowNumberText text(start);
        for (std::uint32_t n = start; n < start + 20 && n <= 2'147'483'647; ++n) {
            char got[RowNumberText::kRoom + 8];
            char want[kLongestRowNumber];
            const std::string written(got, text.Put(got));
            ASSERT_EQ(written, std::string(want, PutRowNumber(want, static_cast<std::int32_t>(n)))) << n;
            ASSERT_EQ(text.size(), written.size());
            text.Increment();
        }
    }
}

TEST(RowNumberText, SetStartsAgainAnywhere) {
    RowNumberText text(99);
    text.Increment();
    text.Set(5);
    char out[RowNumberText::kRoom];
    EXPECT_EQ(std::string(out, text.Put(out)), "5");
    text.Set(1'000'000'000);
    text.Increment();
    EXPECT_EQ(std::string(out, text.Put(out)), "1000000001");
}

}  // namespace
}  // namespace track
