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

Result RunExport(std::vector<Text> arguments, const Files& files) {
    const auto out = std::filesystem::temp_directory_path() / ("gorvane-run-test-" + std::to_string(std::random_device{}()) + ".out");
    arguments.insert(arguments.begin(), {TRACK_TEXT("-o"), out.native()});
    const FileOpener open = [&](const Text& path) -> std::unique_ptr<track::ByteSource> {
        const auto found = files.find(path);
        if (found == files.end()) return nullptr;
        return std::make_unique<ShrinkingFile>(found->second.first, found->second.second);
    };
    testing::internal::CaptureStderr();
    const int status = Main(arguments, open);
    Result result{status, {}, testing::internal::GetCapturedStderr()};
    std::ifstream in(out, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(out);
    return result;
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
        for (const auto& cell : row) expected.push_back(ToUtf8(cell));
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
    EXPECT_EQ(result.errors, "7-x.dat: " + ToUtf8(track::kReadFailureMessage) + "\n");
}

}  // namespace
}  // namespace exporter
