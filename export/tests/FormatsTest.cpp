// The text rules of the output formats, case by case.

#include <gtest/gtest.h>

#include <algorithm>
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

// A record with the date and time fields given, as the tracker packs them.
track::TrackRecord RecordAt(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
    const std::uint32_t packed = (year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26;
    track::TrackRecord record;
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return record;
}

// A record at the given place, in millionths of a degree, on a real date.
track::TrackRecord RecordAtPlace(std::int32_t lat, std::int32_t lon) {
    track::TrackRecord record = RecordAt(2019, 12, 25, 8, 30, 5);
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[40 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lon) >> (8 * i));
        record.bytes[44 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lat) >> (8 * i));
    }
    return record;
}

TEST(DateTime, RealOnlyWhenTheCalendarHasIt) {
    struct Case {
        unsigned year, month, day, hour, minute, second;
        bool real;
    };
    const Case cases[] = {
        {2019, 12, 25, 8, 30, 5, true},
        {2000, 1, 1, 0, 0, 0, true},
        {2063, 12, 31, 23, 59, 59, true},
        {2020, 2, 29, 12, 0, 0, true},   // leap year
        {2000, 2, 29, 12, 0, 0, true},   // divisible by 400
        {2019, 2, 29, 12, 0, 0, false},
        {2019, 2, 28, 12, 0, 0, true},
        {2019, 4, 30, 12, 0, 0, true},
        {2019, 4, 31, 12, 0, 0, false},
        {2019, 0, 10, 12, 0, 0, false},
        {2019, 13, 10, 12, 0, 0, false},
        {2019, 12, 0, 12, 0, 0, false},
        {2019, 12, 31, 24, 0, 0, false},
        {2019, 12, 25, 23, 60, 0, false},
        {2019, 12, 25, 23, 59, 60, false},
        {2000, 0, 0, 0, 0, 0, false},
        {2063, 15, 31, 31, 63, 63, false},
    };
    for (const auto& c : cases) {
        const DateTime value = DateTimeOf(RecordAt(c.year, c.month, c.day, c.hour, c.minute, c.second));
        EXPECT_EQ(IsRealDateTime(value), c.real)
            << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second;
    }
    // The calendar's own rule for centuries, beyond the years a record holds.
    EXPECT_FALSE(IsRealDateTime(DateTime{2100, 2, 29, 12, 0, 0}));
}

// The records of one file as a writer puts them out.
std::string Written(Format format, const track::Text& deviceId, const std::vector<track::TrackRecord>& records,
                    std::int32_t firstRow = 7) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return "(no temporary file)";
    }
    {
        OutputBuffer out(file);
        const auto writer = MakeRecordWriter(format, out, false, false);
        writer->Begin();
        writer->BeginFile(FileInfo{deviceId, TRACK_TEXT("x.dat")});
        writer->Records(firstRow, records);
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

constexpr const char* kCells = "2019-12-25 08:30:05,0.000001,0.000002,0.0,0.000,0.00,0 s";

std::string Cells(char separator) {
    std::string cells = kCells;
    std::replace(cells.begin(), cells.end(), ',', separator);
    return cells;
}

TEST(DelimitedRows, TheDeviceIdIsEscapedAsItsFormatAsks) {
    const std::vector<track::TrackRecord> one{RecordAtPlace(1, 2)};
    struct Case {
        const track::Char* id;
        const char* csv;
        const char* tsv;
    };
    const Case cases[] = {
        {TRACK_TEXT("12345"), "12345", "12345"},
        {TRACK_TEXT("a,b"), "\"a,b\"", "a,b"},
        {TRACK_TEXT("say \"hi\""), "\"say \"\"hi\"\"\"", "say \"hi\""},
        {TRACK_TEXT("a\tb\\c"), "a\tb\\c", "a\\tb\\\\c"},
        {TRACK_TEXT("a\r\nb"), "\"a\r\nb\"", "a\\r\\nb"},
        {TRACK_TEXT("\u8F66\u8F86"), "\xE8\xBD\xA6\xE8\xBE\x86", "\xE8\xBD\xA6\xE8\xBE\x86"},  // 车辆
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(Written(Format::kCsv, c.id, one), std::string("7,") + c.csv + "," + Cells(',') + "\r\n");
        EXPECT_EQ(Written(Format::kTsv, c.id, one), std::string("7\t") + c.tsv + "\t" + Cells('\t') + "\n");
    }
}

TEST(DelimitedRows, LongIdsAndManyRows) {
    // An id longer than any row the buffer reserves room for, on rows that
    // cross the buffer's end many times over.
    const track::Text id(3000, TRACK_TEXT('x'));
    const std::vector<track::TrackRecord> records(2000, RecordAtPlace(1, 2));
    std::string expected;
    for (int row = 2147481647; row <= 2147483646; ++row) {
        expected += std::to_string(row) + "," + std::string(3000, 'x') + "," + kCells + "\r\n";
    }
    EXPECT_EQ(Written(Format::kCsv, id, records, 2147481647), expected);
}

TEST(Gpx, PointsOnlyWhereThePlaceIsOnTheEarth) {
    struct Case {
        std::int32_t lat, lon;
        const char* point;  // empty: left out
    };
    const Case cases[] = {
        {22'543'123, 114'057'865, "lat=\"22.543123\" lon=\"114.057865\""},
        {90'000'000, -180'000'000, "lat=\"90.000000\" lon=\"-180.000000\""},
        {-90'000'000, 179'999'999, "lat=\"-90.000000\" lon=\"179.999999\""},
        {-1, 180'000'000, "lat=\"-0.000001\" lon=\"-180.000000\""},  // the same meridian
        {90'000'001, 0, ""},
        {-90'000'001, 0, ""},
        {0, 180'000'001, ""},
        {0, -180'000'001, ""},
        {-2147483647 - 1, -2147483647 - 1, ""},
    };
    for (const auto& c : cases) {
        const std::string gpx = Written(Format::kGpx, TRACK_TEXT("1"), {RecordAtPlace(c.lat, c.lon)});
        const bool written = gpx.find("<trkpt") != std::string::npos;
        EXPECT_EQ(written, *c.point != '\0') << c.lat << ' ' << c.lon;
        if (written) {
            EXPECT_NE(gpx.find(std::string("<trkpt ") + c.point + "><time>2019-12-25T08:30:05</time></trkpt>"),
                      std::string::npos)
                << gpx;
        }
    }
}

}  // namespace
}  // namespace exporter
