// The writers of CSV, TSV and GPX on a few records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "formats/tests/Records.h"

namespace formats {
namespace {

// A run of records handed to a writer: its first row number and the records.
struct RecordRun {
    std::int32_t firstRow;
    std::vector<track::TrackRecord> records;
};

// The runs of one file as a writer puts them out.
std::string Written(Format format, const track::Text& deviceId, const std::vector<RecordRun>& runs) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return "(no temporary file)";
    }
    {
        OutputBuffer out(file);
        WriterOptions options;
        options.format = format;
        options.header = false;
        CollectedNotes notes;
        const auto writer = MakeFormatWriter(options, out, notes);
        writer->Begin();
        writer->BeginFile(journey::FileInfo{deviceId, TRACK_TEXT("x.dat")});
        for (const RecordRun& run : runs) {
            writer->Records(run.firstRow, run.records);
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

std::string Written(Format format, const track::Text& deviceId, const std::vector<track::TrackRecord>& records,
                    std::int32_t firstRow = 7) {
    return Written(format, deviceId, {RecordRun{firstRow, records}});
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

TEST(DelimitedRows, RowNumbersFollowEveryRunAsNumbered) {
    // Runs that go on from the last and runs that start elsewhere, across
    // changes in the number of digits; ids either side of the length that is
    // copied at a fixed size.
    const std::vector<RecordRun> runs = {
        {0, std::vector(12, RecordAtPlace(1, 2))}, {12, std::vector(3, RecordAtPlace(1, 2))},
        {98, std::vector(3, RecordAtPlace(1, 2))}, {101, std::vector(1, RecordAtPlace(1, 2))},
        {5, std::vector(1, RecordAtPlace(1, 2))},  {999'998, std::vector(3, RecordAtPlace(1, 2))},
        {2'147'483'646, std::vector(2, RecordAtPlace(1, 2))},
    };
    for (const std::size_t idLength : {0, 1, 29, 30, 31, 100}) {
        const std::string id(idLength, '7');
        for (const Format format : {Format::kCsv, Format::kTsv}) {
            const char separator = format == Format::kCsv ? ',' : '\t';
            std::string expected;
            for (const RecordRun& run : runs) {
                const std::int64_t end = run.firstRow + static_cast<std::int64_t>(run.records.size());
                for (std::int64_t row = run.firstRow; row < end; ++row) {
                    expected += std::to_string(row) + separator + id + separator + Cells(separator) +
                                (format == Format::kCsv ? "\r\n" : "\n");
                }
            }
            EXPECT_EQ(Written(format, track::Text(id.begin(), id.end()), runs), expected)
                << idLength << (format == Format::kCsv ? " csv" : " tsv");
        }
    }
}

TEST(Gpx, PointsOnlyWhereThePositionIsAPlace) {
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
        {0, 0, ""},                                   // no fix
        {0, 1, "lat=\"0.000000\" lon=\"0.000001\""},  // the equator and the meridian are places
        {1, 0, "lat=\"0.000001\" lon=\"0.000000\""},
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
}  // namespace formats

namespace formats {
namespace {

std::FILE* NoFile() { return nullptr; }

// A file that takes the bytes but cannot give them back.
std::FILE* WriteOnly() {
    static const std::string path = ::testing::TempDir() + "gorvane-set-aside-write-only";
    return std::fopen(path.c_str(), "wb");
}

// A file that cannot take them.
std::FILE* ReadOnly() {
    static const std::string path = ::testing::TempDir() + "gorvane-set-aside-read-only";
    if (std::FILE* made = std::fopen(path.c_str(), "wb")) {
        std::fclose(made);
    }
    return std::fopen(path.c_str(), "rb");
}

// Output set aside comes back as it went in, in memory and past the memory
// bound (in a temporary file, or in memory when no file can be had); a file
// that cannot be written or read back fails the output, which never goes on
// shorter without a word.
TEST(SetAside, WritesOutWhatWasPut) {
    struct Case {
        const char* name;
        SetAside::Opener open;
        std::size_t size;
        bool fails;
    };
    const std::size_t large = SetAside::kMemoryBytes * 3 + 12345;
    for (const Case& c : {Case{"in memory", nullptr, 1000, false}, Case{"past the bound, in a file", nullptr, large, false},
                          Case{"past the bound, no file to be had", NoFile, large, false},
                          Case{"a file that cannot be read back", WriteOnly, large, true},
                          Case{"a file that cannot be written", ReadOnly, large, true}}) {
        SCOPED_TRACE(c.name);
        const std::size_t size = c.size;
        std::string expected;
        for (std::size_t i = 0; expected.size() < size; ++i) {
            expected += std::to_string(i * 7919) + (i % 3 == 0 ? "\r\n" : ",");
        }
        SetAside aside(c.open);
        {
            OutputBuffer into(aside);
            into.Put(std::string_view(expected).substr(0, 100));
            into.PutWhole(std::string_view(expected).substr(100));
            into.Flush();
        }
        std::string written;
        OutputBuffer out(written);
        aside.WriteTo(out);
        out.Flush();
        EXPECT_EQ(out.Failed(), c.fails);
        if (c.fails) {
            EXPECT_NE(out.ErrorCode(), 0u);
        } else {
            EXPECT_TRUE(written == expected) << written.size() << " bytes of " << expected.size();
        }
    }
}

}  // namespace
}  // namespace formats
