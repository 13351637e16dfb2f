// The text rules of the output formats, case by case.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "export/Formats.h"

namespace exporter {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(CsvCell, QuotesOnlyWhatRfc4180Asks) {
    const TextCase cases[] = {
        {"12345", "12345"},
        {"", ""},
        {"a b;c\t", "a b;c\t"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"\xE8\xBD\xA6,", "\"\xE8\xBD\xA6,\""},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendCsvCell(out, c.input);
        EXPECT_EQ(out, "x" + c.expected) << "input: " << c.input;
    }
}

TEST(TsvCell, EscapesSeparatorsAndBackslash) {
    const TextCase cases[] = {
        {"12345", "12345"},
        {"a,b\"c", "a,b\"c"},
        {"a\tb", "a\\tb"},
        {"a\nb\r", "a\\nb\\r"},
        {"a\\tb", "a\\\\tb"},  // a backslash and a t, not a tab
        {"\\", "\\\\"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendTsvCell(out, c.input);
        EXPECT_EQ(out, c.expected) << "input: " << c.input;
    }
}

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlForbids) {
    const std::string fffd = "\xEF\xBF\xBD";
    const TextCase cases[] = {
        {"12345", "12345"},
        {"a&b<c>\"d'e", "a&amp;b&lt;c&gt;&quot;d&apos;e"},
        {"\t\n\r", "&#9;&#10;&#13;"},
        {std::string("\x00\x01\x1F", 3), fffd + fffd + fffd},
        {"\x7F", "\x7F"},
        {"\xE8\xBD\xA6\xE8\xBE\x86", "\xE8\xBD\xA6\xE8\xBE\x86"},  // 车辆
        {"\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},                  // U+1F697, four bytes
        {"\xC2\x80", "\xC2\x80"},                                  // U+0080, lowest of two bytes
        {"\xFF", fffd},
        {"\x80x", fffd + "x"},                         // a lone continuation byte
        {"\xC0\x80", fffd + fffd},                     // overlong NUL
        {"\xE0\x80\x80", fffd},                        // overlong in three bytes
        {"\xED\xA0\x80", fffd},                        // a surrogate
        {"\xEF\xBF\xBE", fffd},                        // U+FFFE
        {"\xEF\xBF\xBF", fffd},                        // U+FFFF
        {"\xF4\x90\x80\x80", fffd},                    // above U+10FFFF
        {"\xE8\xBD", fffd},                            // cut short at the end
        {"\xE8\xBD(", fffd + "("},                     // cut short before ASCII
    };
    for (const auto& c : cases) {
        std::string out;
        AppendXmlText(out, c.input);
        EXPECT_EQ(out, c.expected) << "input bytes: " << testing::PrintToString(c.input);
    }
}

TEST(DateTime, ReadsOnlyTheCellShape) {
    const auto value = ParseDateTime(TRACK_TEXT("2019-12-25 08:30:05"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->year, 2019);
    EXPECT_EQ(value->month, 12);
    EXPECT_EQ(value->day, 25);
    EXPECT_EQ(value->hour, 8);
    EXPECT_EQ(value->minute, 30);
    EXPECT_EQ(value->second, 5);

    const track::Char* const malformed[] = {
        TRACK_TEXT(""),
        TRACK_TEXT("2019-12-25T08:30:05"),
        TRACK_TEXT("2019-12-25 08:30:5"),
        TRACK_TEXT("2019-12-25 08:30:055"),
        TRACK_TEXT("2019/12/25 08:30:05"),
        TRACK_TEXT("2019-1a-25 08:30:05"),
        TRACK_TEXT("-019-12-25 08:30:05"),
    };
    for (const auto* text : malformed) {
        EXPECT_FALSE(ParseDateTime(text).has_value());
    }
}

TEST(DateTime, RealOnlyWhenTheCalendarHasIt) {
    struct Case {
        const track::Char* text;
        bool real;
    };
    const Case cases[] = {
        {TRACK_TEXT("2019-12-25 08:30:05"), true},
        {TRACK_TEXT("2000-01-01 00:00:00"), true},
        {TRACK_TEXT("2063-12-31 23:59:59"), true},
        {TRACK_TEXT("2020-02-29 12:00:00"), true},   // leap year
        {TRACK_TEXT("2000-02-29 12:00:00"), true},   // divisible by 400
        {TRACK_TEXT("2019-02-29 12:00:00"), false},
        {TRACK_TEXT("2100-02-29 12:00:00"), false},  // divisible by 100
        {TRACK_TEXT("2019-02-28 12:00:00"), true},
        {TRACK_TEXT("2019-04-30 12:00:00"), true},
        {TRACK_TEXT("2019-04-31 12:00:00"), false},
        {TRACK_TEXT("2019-00-10 12:00:00"), false},
        {TRACK_TEXT("2019-13-10 12:00:00"), false},
        {TRACK_TEXT("2019-12-00 12:00:00"), false},
        {TRACK_TEXT("2019-12-32 12:00:00"), false},
        {TRACK_TEXT("2019-12-25 24:00:00"), false},
        {TRACK_TEXT("2019-12-25 23:60:00"), false},
        {TRACK_TEXT("2019-12-25 23:59:60"), false},
        {TRACK_TEXT("2000-00-00 00:00:00"), false},
        {TRACK_TEXT("2063-15-31 31:63:63"), false},
    };
    for (const auto& c : cases) {
        const auto value = ParseDateTime(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(IsRealDateTime(*value), c.real) << testing::PrintToString(track::Text(c.text));
    }
}

TEST(Millionths, ReadsTheCoordinateCell) {
    struct Case {
        const track::Char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {TRACK_TEXT("22.543123"), 22'543'123},
        {TRACK_TEXT("0.000000"), 0},
        {TRACK_TEXT("-0.000001"), -1},
        {TRACK_TEXT("180.000000"), 180'000'000},
        {TRACK_TEXT("-2147.483648"), -2'147'483'648},
        {TRACK_TEXT("2147.483647"), 2'147'483'647},
        {TRACK_TEXT(""), std::nullopt},
        {TRACK_TEXT("-"), std::nullopt},
        {TRACK_TEXT("1.5"), std::nullopt},
        {TRACK_TEXT("1.0000000"), std::nullopt},
        {TRACK_TEXT(".000000"), std::nullopt},
        {TRACK_TEXT("-.000000"), std::nullopt},
        {TRACK_TEXT("1,000000"), std::nullopt},
        {TRACK_TEXT("+1.000000"), std::nullopt},
        {TRACK_TEXT("1.00000a"), std::nullopt},
        {TRACK_TEXT("--1.000000"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseMillionths(c.text), c.value) << testing::PrintToString(track::Text(c.text));
    }
}

// The rows of one file as a writer puts them out.
std::string Written(Format format, const std::vector<track::TrackRow>& rows) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return "(no temporary file)";
    }
    {
        OutputBuffer out(file);
        const auto writer = MakeRowWriter(format, out, false, false);
        writer->Begin();
        for (const auto& row : rows) {
            writer->Row(row);
        }
        writer->EndFile(TRACK_TEXT("x.dat"));
        writer->End();
        out.Flush();
    }
    std::string bytes;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        bytes += static_cast<char>(c);
    }
    std::fclose(file);
    return bytes;
}

track::TrackRow Row(const track::Text& deviceId, const track::Text& other) {
    return {TRACK_TEXT("7"), deviceId, other, other, other, other, other, other, other};
}

TEST(DelimitedRows, EveryCellIsEscapedWhereverItStands) {
    const track::TrackRow plain = Row(TRACK_TEXT("12345"), TRACK_TEXT("1.5"));
    const track::TrackRow comma = Row(TRACK_TEXT("a,b"), TRACK_TEXT("1,5"));
    const track::TrackRow tab = Row(TRACK_TEXT("a\tb"), TRACK_TEXT("\u8F66\t"));  // 车 and a tab
    EXPECT_EQ(Written(Format::kCsv, {plain, comma, plain, tab}),
              "7,12345,1.5,1.5,1.5,1.5,1.5,1.5,1.5\r\n"
              "7,\"a,b\",\"1,5\",\"1,5\",\"1,5\",\"1,5\",\"1,5\",\"1,5\",\"1,5\"\r\n"
              "7,12345,1.5,1.5,1.5,1.5,1.5,1.5,1.5\r\n"
              "7,a\tb,\xE8\xBD\xA6\t,\xE8\xBD\xA6\t,\xE8\xBD\xA6\t,\xE8\xBD\xA6\t,\xE8\xBD\xA6\t,"
              "\xE8\xBD\xA6\t,\xE8\xBD\xA6\t\r\n");
    EXPECT_EQ(Written(Format::kTsv, {comma, tab}),
              "7\ta,b\t1,5\t1,5\t1,5\t1,5\t1,5\t1,5\t1,5\n"
              "7\ta\\tb\t\xE8\xBD\xA6\\t\t\xE8\xBD\xA6\\t\t\xE8\xBD\xA6\\t\t\xE8\xBD\xA6\\t\t\xE8\xBD\xA6\\t\t"
              "\xE8\xBD\xA6\\t\t\xE8\xBD\xA6\\t\n");
}

TEST(DelimitedRows, LongCellsTakeTheGeneralRoad) {
    const track::Text id(3000, TRACK_TEXT('x'));
    const std::string expected = "7," + std::string(3000, 'x') + ",1.5,1.5,1.5,1.5,1.5,1.5,1.5\r\n";
    EXPECT_EQ(Written(Format::kCsv, {Row(id, TRACK_TEXT("1.5")), Row(id, TRACK_TEXT("1.5"))}), expected + expected);
    const track::Text quoted = id + TRACK_TEXT("\"");
    EXPECT_EQ(Written(Format::kCsv, {Row(quoted, TRACK_TEXT("1.5"))}),
              "7,\"" + std::string(3000, 'x') + "\"\"\",1.5,1.5,1.5,1.5,1.5,1.5,1.5\r\n");
}

}  // namespace
}  // namespace exporter
