// The whole export over stand-in files: what happens when a file fails part
// way, and that its texts are the table's.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/Console.h"
#include "export/Export.h"
#include "track/TrackRow.h"

namespace exporter {
namespace {

using track::Text;

// A file whose size was taken as `promised` records but that holds only
// `held` bytes by the time they are read.
class ShrinkingFile final : public track::ByteSource {
public:
    ShrinkingFile(std::vector<std::uint8_t> bytes, std::uint64_t promised)
        : bytes_(std::move(bytes)), promised_(promised) {}
    std::optional<std::uint64_t> Size() override { return promised_; }
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, bytes_.size() - offset_));
        std::copy_n(bytes_.data() + offset_, n, into);
        offset_ += n;
        return n;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t promised_;
    std::size_t offset_ = 0;
};

std::vector<track::TrackRecord> RandomRecords(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<track::TrackRecord> records(count);
    for (auto& record : records) {
        for (auto& byte : record.bytes) byte = static_cast<std::uint8_t>(random());
    }
    return records;
}

std::vector<std::uint8_t> BytesOf(const std::vector<track::TrackRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const auto& record : records) bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
    return bytes;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

struct Result {
    int status;
    std::string output;
    std::string errors;
};

// Runs the program with `arguments` and -o into a temporary file; each path
// named in `files` is opened as that stand-in (bytes, promised size).
using Files = std::map<Text, std::pair<std::vector<std::uint8_t>, std::uint64_t>>;

// Each opening of a path gives the next of its versions (the last one stays).
using Versions = std::map<Text, std::vector<std::vector<std::uint8_t>>>;

Result RunExport(std::vector<Text> arguments, const formats::FileOpener& open) {
    const auto out = std::filesystem::temp_directory_path() / ("gorvane-run-test-" + std::to_string(std::random_device{}()) + ".out");
    arguments.insert(arguments.begin(), {TRACK_TEXT("-o"), out.native()});
    testing::internal::CaptureStderr();
    const int status = Main(arguments, open);
    Result result{status, {}, testing::internal::GetCapturedStderr()};
    std::ifstream in(out, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(out);
    return result;
}

Result RunExport(std::vector<Text> arguments, const Files& files) {
    return RunExport(std::move(arguments), [&](const Text& path) -> std::unique_ptr<track::ByteSource> {
        const auto found = files.find(path);
        if (found == files.end()) return nullptr;
        return std::make_unique<ShrinkingFile>(found->second.first, found->second.second);
    });
}

Result RunExport(std::vector<Text> arguments, const Versions& versions) {
    std::map<Text, std::size_t> opened;
    return RunExport(std::move(arguments), [&](const Text& path) -> std::unique_ptr<track::ByteSource> {
        const auto found = versions.find(path);
        if (found == versions.end()) return nullptr;
        const auto& bytes = found->second[std::min(opened[path]++, found->second.size() - 1)];
        return std::make_unique<ShrinkingFile>(bytes, bytes.size());
    });
}

void SetWord(track::TrackRecord& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) record.bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Records on real dates at real places, so that every format writes each.
std::vector<track::TrackRecord> PlacedRecords(std::size_t count) {
    std::vector<track::TrackRecord> records(count);
    for (std::size_t k = 0; k < count; ++k) {
        SetWord(records[k], 0, 19 | 12u << 6 | 25u << 10 | 8u << 15 | static_cast<std::uint32_t>(k % 60) << 26);
        SetWord(records[k], 40, static_cast<std::uint32_t>(114'000'000 + k));
        SetWord(records[k], 44, static_cast<std::uint32_t>(22'000'000 + k));
    }
    return records;
}

// Every cell that the export writes is the table's text for the same record.
TEST(Export, CsvCellsAreTheTablesTexts) {
    const auto records = RandomRecords(5000, 20191225);
    const auto bytes = BytesOf(records);
    const Result result = RunExport({TRACK_TEXT("12345-20191225.dat")}, {{TRACK_TEXT("12345-20191225.dat"), {bytes, bytes.size()}}});
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    auto lines = Split(result.output, "\r\n");
    ASSERT_EQ(lines.size(), records.size() + 2);  // the header, and nothing after the last CRLF
    EXPECT_EQ(lines.back(), "");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const track::TrackRow row =
            track::FormatTrackRow(static_cast<std::int32_t>(i), TRACK_TEXT("12345"), records[i]);
        std::vector<std::string> expected;
        for (const auto& cell : row) expected.push_back(track::ToUtf8(cell));
        ASSERT_EQ(Split(lines[i + 1], ","), expected) << "row " << i;
    }
}

// A file that shrinks while it is read: its rows stop where the data stops,
// the export says how many were written, goes on with the next file and
// ends with status 1. The output stays well formed.
TEST(Export, AFileThatFailsPartWayIsReportedWithItsRowCount) {
    // More than one block of records promised, a bit over one block there.
    const auto whole = RandomRecords(3, 1);
    const auto big = RandomRecords(40000, 2);
    auto shrunk = BytesOf(big);
    shrunk.resize(20000 * track::kRecordSize + 50);
    const Files files{
        {TRACK_TEXT("1-a.dat"), {BytesOf(whole), 3 * track::kRecordSize}},
        {TRACK_TEXT("2-b.dat"), {shrunk, 40000 * track::kRecordSize}},
        {TRACK_TEXT("3-c.dat"), {BytesOf(whole), 3 * track::kRecordSize}},
    };
    const std::vector<Text> paths{TRACK_TEXT("1-a.dat"), TRACK_TEXT("2-b.dat"), TRACK_TEXT("3-c.dat")};

    const Result csv = RunExport(paths, files);
    EXPECT_EQ(csv.status, kExitFailure);
    EXPECT_EQ(csv.errors, "2-b.dat: reading failed part way: 20000 of 40000 rows written\n");
    const auto lines = Split(csv.output, "\r\n");
    ASSERT_EQ(lines.size(), 1 + 3 + 20000 + 3 + 1);
    EXPECT_EQ(lines[3 + 20000].substr(0, 8), "20002,2,");  // the last row of the shrunk file
    EXPECT_EQ(lines[4 + 20000].substr(0, 8), "20003,3,");  // the next file numbers on

    std::vector<Text> gpxArguments{TRACK_TEXT("-f"), TRACK_TEXT("gpx")};
    gpxArguments.insert(gpxArguments.end(), paths.begin(), paths.end());
    const Result gpx = RunExport(gpxArguments, files);
    EXPECT_EQ(gpx.status, kExitFailure);
    EXPECT_NE(gpx.errors.find("2-b.dat: reading failed part way: 20000 of 40000 rows written\n"), std::string::npos);
    EXPECT_EQ(Split(gpx.output, "<trk>").size(), 4u);
    EXPECT_EQ(Split(gpx.output, "</trk>").size(), 4u);
    EXPECT_EQ(gpx.output.substr(gpx.output.size() - 7), "</gpx>\n");
}

// A file whose first block cannot be read is refused as the table refuses
// it: with the read-failure message and not one row.
TEST(Export, AFileThatFailsAtOnceGivesNoRow) {
    auto shrunk = BytesOf(RandomRecords(10, 3));
    shrunk.resize(5 * track::kRecordSize);
    const Result result = RunExport({TRACK_TEXT("7-x.dat")}, {{TRACK_TEXT("7-x.dat"), {shrunk, 10 * track::kRecordSize}}});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.output, "row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime\r\n");
    EXPECT_EQ(result.errors, "7-x.dat: " + track::ToUtf8(track::kReadFailureMessage) + "\n");
}

// KML and GeoJSON read a file more than once. A file that is not the same on
// a later reading (another size, or other places) makes the export fail with
// a message, and the output stays a whole document.
TEST(Export, AFileThatChangesBetweenPassesIsAFailure) {
    const auto first = BytesOf(PlacedRecords(10));
    auto moved = PlacedRecords(10);
    SetWord(moved[4], 44, 95'000'000);  // one place off the earth now
    const auto shorter = BytesOf(PlacedRecords(9));
    const auto steady = BytesOf(PlacedRecords(3));
    const struct {
        const char* name;
        std::vector<std::uint8_t> second;
    } cases[] = {{"another size", shorter}, {"a place off the earth", BytesOf(moved)}};
    for (const auto& c : cases) {
        for (const track::Char* format : {TRACK_TEXT("kml"), TRACK_TEXT("geojson")}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << track::ToUtf8(format));
            const Versions versions{{TRACK_TEXT("1-a.dat"), {first, c.second}}, {TRACK_TEXT("2-b.dat"), {steady}}};
            const Result result =
                RunExport({TRACK_TEXT("-f"), format, TRACK_TEXT("1-a.dat"), TRACK_TEXT("2-b.dat")}, versions);
            EXPECT_EQ(result.status, kExitFailure);
            EXPECT_EQ(result.errors, "1-a.dat: the file changed while it was read: its output is not to be trusted\n");
            const std::string tail = *format == 'k' ? "</kml>\n" : "]}\n";
            EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
            // The next file is written whole.
            EXPECT_NE(result.output.find(*format == 'k' ? "<name>2</name>" : "\"devIDNO\":\"2\""), std::string::npos);
        }
    }
    // The same bytes every time: no complaint.
    const Versions same{{TRACK_TEXT("1-a.dat"), {first}}};
    for (const track::Char* format : {TRACK_TEXT("kml"), TRACK_TEXT("geojson")}) {
        const Result result = RunExport({TRACK_TEXT("-f"), format, TRACK_TEXT("1-a.dat")}, same);
        EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    }
}

// A read that fails in the first pass or a later one: the document is still
// whole (every element and bracket closed), the next file is written, and the
// failure is reported.
TEST(Export, AReadThatFailsInAnyPassLeavesAWholeDocument) {
    const auto big = BytesOf(PlacedRecords(40000));
    auto shrunk = big;
    shrunk.resize(20000 * track::kRecordSize + 50);
    const auto small = BytesOf(PlacedRecords(3));
    const auto occurrences = [](const std::string& text, const std::string& part) {
        return Split(text, part).size() - 1;
    };
    for (const int failingOpen : {1, 2}) {
        for (const track::Char* format : {TRACK_TEXT("kml"), TRACK_TEXT("geojson")}) {
            SCOPED_TRACE(testing::Message() << track::ToUtf8(format) << ", failing at opening " << failingOpen);
            int opened = 0;
            const Result result = RunExport(
                {TRACK_TEXT("-f"), format, TRACK_TEXT("2-b.dat"), TRACK_TEXT("3-c.dat")},
                [&](const Text& path) -> std::unique_ptr<track::ByteSource> {
                    if (path == TRACK_TEXT("3-c.dat")) return std::make_unique<ShrinkingFile>(small, small.size());
                    const bool fail = ++opened >= failingOpen;
                    return std::make_unique<ShrinkingFile>(fail ? shrunk : big, big.size());
                });
            EXPECT_EQ(result.status, kExitFailure);
            EXPECT_EQ(result.errors, failingOpen == 1
                                         ? "2-b.dat: reading failed part way: 20000 of 40000 rows written\n"
                                         : "2-b.dat: the file changed while it was read: its output is not to be "
                                           "trusted\n");
            const std::string& out = result.output;
            if (*format == 'k') {
                EXPECT_EQ(occurrences(out, "<Placemark>"), 2u);
                EXPECT_EQ(occurrences(out, "</Placemark>"), 2u);
                EXPECT_EQ(occurrences(out, "<gx:Track>"), occurrences(out, "</gx:Track>"));
                EXPECT_EQ(out.substr(out.size() - 7), "</kml>\n");
            } else {
                EXPECT_EQ(occurrences(out, "{"), occurrences(out, "}"));
                EXPECT_EQ(occurrences(out, "["), occurrences(out, "]"));
                EXPECT_EQ(occurrences(out, "\"type\":\"Feature\""), 2u);
                EXPECT_EQ(out.substr(out.size() - 3), "]}\n");
            }
        }
    }
}

// The formats that read a file more than once read each record of a large
// file (several blocks) once per pass, in order: the times and the places of
// the output are those of the records.
TEST(Export, EveryPassSeesEveryRecordInOrder) {
    const auto records = PlacedRecords(40000);
    const Versions versions{{TRACK_TEXT("5-e.dat"), {BytesOf(records)}}};
    const Result result = RunExport({TRACK_TEXT("-f"), TRACK_TEXT("geojson"), TRACK_TEXT("5-e.dat")}, versions);
    ASSERT_EQ(result.status, kExitSuccess) << result.errors;
    const auto times = Split(result.output.substr(result.output.find("\"times\":[") + 9), ",\"firstTime\"")[0];
    const auto places = Split(result.output.substr(result.output.find("\"coordinates\":[") + 15), "]}}")[0];
    const auto timeList = Split(times.substr(0, times.size() - 1), ",");  // up to the "]"
    const auto placeList = Split(places.substr(1), "],[");
    ASSERT_EQ(timeList.size(), records.size());
    ASSERT_EQ(placeList.size(), records.size());
    for (const std::size_t k : {std::size_t{0}, std::size_t{14563}, std::size_t{14564}, std::size_t{39999}}) {
        char second[3] = {static_cast<char>('0' + k % 60 / 10), static_cast<char>('0' + k % 60 % 10), 0};
        EXPECT_EQ(timeList[k], std::string("\"2019-12-25T08:00:") + second + "\"") << k;
        const std::string lon = "114." + std::string(6 - std::to_string(k).size(), '0') + std::to_string(k);
        const std::string lat = "22." + std::string(6 - std::to_string(k).size(), '0') + std::to_string(k);
        EXPECT_EQ(placeList[k].substr(0, lon.size() + 1 + lat.size()), lon + "," + lat) << k;
    }
}

// The records' CSV and TSV on several threads, whose rows are made from the
// very blocks the files are read into: the same bytes, notes and status as
// on one thread, with files of several blocks, one that is refused at its
// first read (the block it was read into serves the next file), one cut
// short part way and trailing bytes left out.
TEST(Export, RowsOnThreadsAreTheSameAsOnOne) {
    const auto large = BytesOf(RandomRecords(40000, 5));
    auto cut = BytesOf(RandomRecords(30000, 6));
    cut.resize(17000 * track::kRecordSize + 30);
    auto trailing = BytesOf(RandomRecords(15000, 7));
    trailing.resize(trailing.size() + 40, 0xAB);
    const Files files{
        {TRACK_TEXT("1-a.dat"), {large, large.size()}},
        {TRACK_TEXT("2-b.dat"), {std::vector<std::uint8_t>(large.begin(), large.begin() + 700), 20 * track::kRecordSize}},
        {TRACK_TEXT("3-c.dat"), {cut, 30000 * track::kRecordSize}},
        {TRACK_TEXT("4-d.dat"), {BytesOf(RandomRecords(5, 8)), 5 * track::kRecordSize}},
        {TRACK_TEXT("5-e.dat"), {trailing, trailing.size()}},
        {TRACK_TEXT("6-f.dat"), {large, large.size()}},
    };
    const std::vector<Text> paths{TRACK_TEXT("1-a.dat"), TRACK_TEXT("2-b.dat"), TRACK_TEXT("3-c.dat"),
                                  TRACK_TEXT("4-d.dat"), TRACK_TEXT("5-e.dat"), TRACK_TEXT("6-f.dat")};
    const std::vector<std::vector<Text>> modes{
        {}, {TRACK_TEXT("--salvage")}, {TRACK_TEXT("-f"), TRACK_TEXT("tsv"), TRACK_TEXT("--salvage"), TRACK_TEXT("--bom")}};
    for (const auto& mode : modes) {
        std::vector<Result> runs;
        for (const Text threads : {TRACK_TEXT("--threads=1"), TRACK_TEXT("--threads=2"), TRACK_TEXT("--threads=5")}) {
            std::vector<Text> arguments{threads};
            arguments.insert(arguments.end(), mode.begin(), mode.end());
            arguments.insert(arguments.end(), paths.begin(), paths.end());
            runs.push_back(RunExport(arguments, files));
        }
        SCOPED_TRACE(testing::Message() << mode.size() << " options");
        EXPECT_EQ(runs[0].status, kExitFailure);
        EXPECT_NE(runs[0].errors.find("2-b.dat: "), std::string::npos);
        EXPECT_NE(runs[0].errors.find("3-c.dat: reading failed part way: 17000 of 30000 rows written"), std::string::npos);
        EXPECT_GT(runs[0].output.size(), 100000 * 50u);
        for (std::size_t i = 1; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].status, runs[0].status);
            EXPECT_EQ(runs[i].errors, runs[0].errors);
            EXPECT_TRUE(runs[i].output == runs[0].output) << "threads run " << i << " differs";
        }
    }
}

}  // namespace
}  // namespace exporter
