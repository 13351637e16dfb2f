// The text rules of the output formats, case by case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <random>
#include <tuple>
#include <vector>

#include "export/Console.h"
#include "export/Formats.h"

namespace exporter {
namespace {

// Both members are std::string so that a case can hold a NUL byte, provided it is built with an
// explicit length.
struct TextCase {
    std::string input;
    std::string expected;
};

TEST(CsvCell, QuotesOnlyWhatRfc4180Asks) {
    // Only a comma, a quote, CR or LF brings on quoting; spaces, semicolons and tabs do not. A
    // lone quote becomes four: two around the cell and two for the doubled quote inside it.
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
        // Starting with text already in the string shows that the cell is appended, and that an
        // opening quote goes after what is there and not at the front of the row.
        std::string out = "x";
        AppendCsvCell(out, c.input);
        EXPECT_EQ(out, "x" + c.expected) << "input: " << c.input;
    }
}

TEST(TsvCell, EscapesSeparatorsAndBackslash) {
    // The backslash has to be escaped as well, or a real tab and a backslash followed by t would
    // both come out as the same two characters. Commas and quotes pass through unchanged.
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
    // The number of replacement characters matters as much as their presence. The overlong C0 80
    // gives two, one for each byte, while a malformed sequence with a three-byte or four-byte lead
    // gives a single one. A sequence cut short must not swallow the character after it, so the
    // bracket survives. Tab, LF and CR become numeric references, which keeps them from being
    // normalised when an attribute is parsed.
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
        // PrintToString makes control and malformed bytes readable in a failure message.
        EXPECT_EQ(out, c.expected) << "input bytes: " << testing::PrintToString(c.input);
    }
}

// A record with the date and time fields given, as the tracker packs them.
track::TrackRecord RecordAt(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
    // From the lowest bit up: six bits of year since 2000, four of month, five of day, five of
    // hour, six of minute, six of second. Nothing is masked, so a value too wide for its field
    // would spill into the next; years must lie in 2000 to 2063. 2019-12-25 08:30:05 packs to
    // 0x15E46713.
    const std::uint32_t packed = (year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26;
    track::TrackRecord record;
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first, so 0x15E46713 is stored as 13 67 E4 15.
        record.bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return record;
}

// A record at the given place, in millionths of a degree, on a real date.
track::TrackRecord RecordAtPlace(std::int32_t lat, std::int32_t lon) {
    track::TrackRecord record = RecordAt(2019, 12, 25, 8, 30, 5);
    for (std::size_t i = 0; i < 4; ++i) {
        // Longitude sits before latitude in the record, the reverse of the parameter order. The
        // cast to unsigned comes before the shift so that negative degrees split into their two's
        // complement bytes: -1 gives four bytes of FF.
        record.bytes[40 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lon) >> (8 * i));
        record.bytes[44 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lat) >> (8 * i));
    }
    return record;
}

// The records of one file as a writer puts them out.
std::string Written(Format format, const track::Text& deviceId, const std::vector<track::TrackRecord>& records,
                    std::int32_t firstRow = 7) {
    // The temporary file disappears when it is closed, so nothing is left behind for the next
    // case.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return "(no temporary file)";
    }
    {
        // The inner scope destroys the writer first and then the buffer, both before the file is
        // read back. The writer is declared second because it works on the buffer.
        OutputBuffer out(file);
        const auto writer = MakeRecordWriter(format, out, false, false);
        // The calls follow the order writers expect: Begin, then BeginFile, Records and EndFile
        // for the file, then End. Without the flush, bytes could still be in the buffer when
        // reading starts.
        writer->Begin();
        writer->BeginFile(FileInfo{deviceId, TRACK_TEXT("x.dat")});
        writer->Records(firstRow, records);
        writer->EndFile(TRACK_TEXT("x.dat"));
        writer->End();
        out.Flush();
    }
    std::string bytes;
    // Besides going back to the start, this is the repositioning the C library requires between
    // writing to a stream and reading from it.
    std::rewind(file);
    // c is an int so that a byte of FF in the output is not mistaken for EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        bytes += static_cast<char>(c);
    }
    std::fclose(file);
    return bytes;
}

// What follows the device ID in a row for RecordAtPlace(1, 2): its fixed date, latitude and
// longitude of 1 and 2 millionths of a degree, then cells from bytes the helpers do not set. A
// change to either helper's values has to be matched here.
constexpr const char* kCells = "2019-12-25 08:30:05,0.000001,0.000002,0.0,0.000,0.00,0 s";

std::string Cells(char separator) {
    std::string cells = kCells;
    // Swapping every comma is right only because no cell in kCells contains one.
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
    // The same ID goes through both formats because their rules differ: a comma is quoted in CSV
    // and plain in TSV, while a tab is plain in CSV and escaped in TSV.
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
        // The leading 7 is the default firstRow of Written. CSV rows end in CR LF, TSV rows in LF
        // alone.
        EXPECT_EQ(Written(Format::kCsv, c.id, one), std::string("7,") + c.csv + "," + Cells(',') + "\r\n");
        EXPECT_EQ(Written(Format::kTsv, c.id, one), std::string("7\t") + c.tsv + "\t" + Cells('\t') + "\n");
    }
}

TEST(DelimitedRows, LongIdsAndManyRows) {
    // An id longer than any row the buffer reserves room for, on rows that
    // cross the buffer's end many times over.
    const track::Text id(3000, TRACK_TEXT('x'));
    // Each row takes 3070 bytes, ten of them the row number, so the whole output passes six
    // million bytes.
    const std::vector<track::TrackRecord> records(2000, RecordAtPlace(1, 2));
    std::string expected;
    // The last row number is one below the largest 32-bit int, so the final increment of the loop
    // still fits. These numbers also exercise the full ten digits.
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
    // The limits themselves are valid and one millionth beyond them is not. A latitude of -1
    // checks that the minus sign survives when the whole degrees are zero. Longitude 180 is
    // written as -180 because GPX allows values from -180 up to but not including 180. The last
    // case is the smallest 32-bit int, spelled as a subtraction because 2147483648 does not fit an
    // int.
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
        // An empty point in the table means that no trkpt element may appear.
        EXPECT_EQ(written, *c.point != '\0') << c.lat << ' ' << c.lon;
        if (written) {
            // The time carries no zone, since Written passes no UTC offset.
            EXPECT_NE(gpx.find(std::string("<trkpt ") + c.point + "><time>2019-12-25T08:30:05</time></trkpt>"),
                      std::string::npos)
                << gpx;
        }
    }
}

TEST(UtcOffset, TheFormsThatAreTakenAndTheOnesThatAreNot) {
    struct Case {
        const track::Char* text;
        std::optional<int> minutes;
    };
    // The sign covers the minutes too: -05:30 is -(5 * 60 + 30) = -330, not -270. The range ends
    // at 14 hours either way, so +14:00 gives 840 and +14:01 is refused. Zero is a proper offset
    // and differs from nullopt, which means the text was not accepted.
    const Case cases[] = {
        {TRACK_TEXT("Z"), 0},
        {TRACK_TEXT("+08:00"), 480},
        {TRACK_TEXT("+0800"), 480},
        {TRACK_TEXT("+08"), 480},
        {TRACK_TEXT("-05:30"), -330},
        {TRACK_TEXT("-0530"), -330},
        {TRACK_TEXT("+00:00"), 0},
        {TRACK_TEXT("-00"), 0},
        {TRACK_TEXT("+14:00"), 840},
        {TRACK_TEXT("-14"), -840},
        {TRACK_TEXT("+05:45"), 345},
        {TRACK_TEXT("+14:01"), std::nullopt},
        {TRACK_TEXT("-15"), std::nullopt},
        {TRACK_TEXT("+08:60"), std::nullopt},
        {TRACK_TEXT("08:00"), std::nullopt},
        {TRACK_TEXT("+8:00"), std::nullopt},
        {TRACK_TEXT("+8"), std::nullopt},
        {TRACK_TEXT("+08:0"), std::nullopt},
        {TRACK_TEXT("+08-00"), std::nullopt},
        {TRACK_TEXT("+08:00:00"), std::nullopt},
        {TRACK_TEXT("z"), std::nullopt},
        {TRACK_TEXT("Z+08"), std::nullopt},
        {TRACK_TEXT("UTC"), std::nullopt},
        {TRACK_TEXT(""), std::nullopt},
        {TRACK_TEXT("+"), std::nullopt},
        {TRACK_TEXT("+a8"), std::nullopt},
        {TRACK_TEXT("\uFF0B08"), std::nullopt},  // a fullwidth plus sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseUtcOffset(c.text), c.minutes) << ToUtf8(c.text);
    }
}

// A null end means no time could be written, shown as "(none)" so that it compares like any other
// result. Otherwise the string is built from the two pointers and needs no terminator.
std::string XmlTime(const track::TrackRecord& record, const UtcOffset& offset) {
    char text[kLongestXmlTime];
    char* const end = PutXmlTime(text, record, offset);
    return end == nullptr ? "(none)" : std::string(text, end);
}

TEST(XmlTime, TurnedToUtcAcrossDaysMonthsAndYears) {
    struct Case {
        unsigned year, month, day, hour, minute, second;
        std::optional<int> offset;
        const char* expected;
    };
    // The offset is subtracted to reach UTC: 03:00 at 480 minutes is 19:00 the day before, and
    // 23:30 at -300 is 04:30 the day after. 2100 - 37 is 2063, the last year the six bits hold, so
    // the result runs past what a record can store. Without an offset the time stays as recorded
    // and has no Z, but a date that does not exist is still refused.
    const Case cases[] = {
        {2020, 3, 1, 3, 0, 0, 480, "2020-02-29T19:00:00Z"},   // back into a leap day
        {2019, 3, 1, 3, 0, 0, 480, "2019-02-28T19:00:00Z"},
        {2000, 1, 1, 3, 0, 0, 480, "1999-12-31T19:00:00Z"},   // before the first year a record holds
        {2019, 12, 31, 23, 30, 0, -300, "2020-01-01T04:30:00Z"},
        {2020, 2, 28, 22, 0, 0, -180, "2020-02-29T01:00:00Z"},
        {2100 - 37, 12, 31, 23, 59, 59, -840, "2064-01-01T13:59:59Z"},
        {2019, 12, 25, 8, 30, 5, 0, "2019-12-25T08:30:05Z"},
        {2019, 6, 30, 0, 15, 0, 345, "2019-06-29T18:30:00Z"},
        {2019, 6, 30, 23, 59, 59, -1, "2019-07-01T00:00:59Z"},
        {2019, 12, 25, 8, 30, 5, std::nullopt, "2019-12-25T08:30:05"},  // as recorded, no zone
        {2019, 2, 29, 8, 0, 0, 480, "(none)"},
        {2019, 2, 29, 8, 0, 0, std::nullopt, "(none)"},
        {2019, 4, 30, 24, 0, 0, 0, "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlTime(RecordAt(c.year, c.month, c.day, c.hour, c.minute, c.second), c.offset), c.expected)
            << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second;
    }
}

// The remembering form gives what the plain one gives, record by record,
// whatever order dates and times come in.
TEST(XmlTime, RememberingTheDateChangesNothing) {
    // The fixed seed repeats the same draws on every run with the same library, so a failure can
    // be reproduced.
    std::mt19937 random(8);
    // The ranges reach past real dates on purpose, with month 0 or 15, day 0, hour 24 and minute
    // 60, yet each value still fits its bit field in RecordAt.
    std::uniform_int_distribution<int> year(2000, 2063), month(0, 15), day(0, 31), hour(0, 24), minute(0, 60);
    for (const std::optional<int> offset : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{480},
                                            std::optional<int>{-330}, std::optional<int>{840},
                                            std::optional<int>{-840}}) {
        // One object serves all 20000 records of an offset, so what it remembers from one record
        // is put to the test by the next. Making it afresh inside the loop would leave nothing to
        // check.
        XmlTimes times(offset);
        for (int i = 0; i < 20000; ++i) {
            // Runs of records a few seconds apart, as a tracker writes them,
            // between jumps to any fields at all.
            const bool jump = i % 50 == 0;
            // Static so that the record lasts from one pass to the next. Pass 0 is a jump, so each
            // offset starts from fields of its own.
            static track::TrackRecord record;
            if (jump) {
                record = RecordAt(static_cast<unsigned>(year(random)), static_cast<unsigned>(month(random)),
                                  static_cast<unsigned>(day(random)), static_cast<unsigned>(hour(random)),
                                  static_cast<unsigned>(minute(random)), static_cast<unsigned>(minute(random)));
            } else {
                // Now and then another hour of the same day: across UTC's
                // midnight for most offsets.
                const unsigned nextHour = i % 5 == 0 ? static_cast<unsigned>(hour(random)) : record.hour();
                // The date and minute stay put while the seconds move on by 7. The remainder by 64
                // keeps them within six bits, so 55 goes to 62 and then to 5, mixing seconds above
                // 59 into an otherwise steady run.
                record = RecordAt(record.year(), record.month(), record.day(), nextHour, record.minute(),
                                  (record.second() + 7) % 64);
            }
            char fast[kLongestXmlTime];
            char* const end = times.Put(fast, record);
            const std::string got = end == nullptr ? "(none)" : std::string(fast, end);
            // Stops at the first difference, as one wrong remembered date could fail a long
            // stretch of later records. The index tells whether the record was a jump.
            ASSERT_EQ(got, XmlTime(record, offset)) << i;
        }
    }
}

TEST(JsonText, EscapesWhatJsonAsksAndReplacesWhatIsNotUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The slash stays as it is, and control characters without a short form use four uppercase hex
    // digits. Byte 7F is escaped here although XML text keeps it. The explicit length of 4 is
    // needed because the literal begins with a NUL, which would otherwise end it at once.
    const TextCase cases[] = {
        {"12345", "12345"},
        {"a\"b\\c/d", "a\\\"b\\\\c/d"},
        {"\t\n\r", "\\t\\n\\r"},
        {std::string("\x00\x01\x1F\x7F", 4), "\\u0000\\u0001\\u001F\\u007F"},
        {"\xE8\xBD\xA6\xE8\xBE\x86", "\xE8\xBD\xA6\xE8\xBE\x86"},
        {"\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},
        {"\xFF", fffd},
        {"\xED\xA0\x80", fffd},
        {"\xE8\xBD(", fffd + "("},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonText(out, c.input);
        EXPECT_EQ(out, c.expected) << "input bytes: " << testing::PrintToString(c.input);
    }
}

}  // namespace
}  // namespace exporter
