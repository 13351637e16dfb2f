// The run that both programs call: the writer of every format, the report
// included, and the notes handed to the caller's sink instead of a console.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/Notes.h"
#include "formats/Output.h"
#include "formats/tests/Records.h"
#include "report/Writers.h"
#include "track/TrackLoader.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// A track file of these records and `extraBytes` zero bytes after them, in a
// fresh folder.
class TrackFile {
public:
    explicit TrackFile(const std::vector<track::TrackRecord>& records, std::size_t extraBytes = 0)
        : folder_(fs::temp_directory_path() / ("gorvane-run-" + std::to_string(counter_++))) {
        // The counter gives each object in this process its own folder: 0, then 1. One left by an
        // earlier process is accepted, since opening the stream truncates the old track file.
        fs::create_directories(folder_);
        std::ofstream file(Path(), std::ios::binary);
        for (const track::TrackRecord& record : records) {
            file.write(reinterpret_cast<const char*>(record.bytes.data()),
                       static_cast<std::streamsize>(record.bytes.size()));
        }
        file << std::string(extraBytes, '\0');
    }
    // A copy's destructor would remove the folder that the original still names.
    TrackFile(const TrackFile&) = delete;
    TrackFile& operator=(const TrackFile&) = delete;
    ~TrackFile() {
        // With an error code a failed removal is not thrown out of the destructor, which would end
        // the program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path Path() const { return folder_ / "12345-20191225.dat"; }
    track::Text Text() const { return Path().native(); }

private:
    static inline int counter_ = 0;
    fs::path folder_;
};

struct Outcome {
    std::string output;
    std::vector<track::Text> notes;
    // Stays false when no temporary file can be had, so such a run never passes for a whole one.
    bool whole = false;
};

Outcome RunOn(const track::Text& path, const formats::WriterOptions& options) {
    Outcome run;
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        run.output = "(no temporary file)";
        return run;
    }
    {
        formats::OutputBuffer out(file);
        formats::CollectedNotes notes;
        const std::vector<track::Text> paths{path};
        run.whole = RunExport(paths, options, out, notes);
        // What the buffer still holds must reach the file before it is rewound and read; the block
        // ends the buffer's life before the file is closed.
        out.Flush();
        run.notes = notes.lines;
    }
    std::rewind(file);
    // An int keeps a byte of 0xFF apart from EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        run.output += static_cast<char>(c);
    }
    std::fclose(file);
    return run;
}

formats::WriterOptions FormatOptions(formats::Format format) {
    formats::WriterOptions options;
    options.format = format;
    return options;
}

TEST(RunExport, EveryFormatWritesAndItsNotesGoToTheSink) {
    // Places are in millionths of a degree: 22543123 is written as 22.543123. The second record,
    // at 0,0, is the one the notes below count as left out.
    const TrackFile track({formats::RecordAtPlace(22543123, 114057865), formats::RecordAtPlace(0, 0)});
    const track::Text leftOut = track.Text() + TRACK_TEXT(": 1 record left out: latitude or longitude out of range");
    struct Case {
        const char* name;
        formats::Format format;
        const char* written;   // found in the output
        std::vector<track::Text> notes;
    };
    // The notes are compared whole, so the empty lists check that csv and html say nothing about
    // the record at 0,0. The 12345 in the csv row is also the start of the track file's name.
    const std::vector<Case> cases{
        {"csv", formats::Format::kCsv, "0,12345,2019-12-25 08:30:05,22.543123,114.057865", {}},
        {"gpx", formats::Format::kGpx, "<trkpt lat=\"22.543123\" lon=\"114.057865\">", {leftOut}},
        {"kml", formats::Format::kKml, "<Placemark>", {leftOut}},
        {"geojson", formats::Format::kGeoJson, "\"type\":\"FeatureCollection\"", {leftOut}},
        {"html", formats::Format::kHtml, "id=\"gorvane-data\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunOn(track.Text(), FormatOptions(c.format));
        EXPECT_TRUE(run.whole);
        EXPECT_NE(run.output.find(c.written), std::string::npos) << run.output.substr(0, 400);
        EXPECT_EQ(run.notes, c.notes);
    }
}

TEST(RunExport, ARefusedFileIsANoteAndMakesTheRunNotWhole) {
    // One good record, then five stray bytes that spoil the file's size.
    const TrackFile track({formats::RecordAtPlace(22543123, 114057865)}, 5);
    const Outcome run = RunOn(track.Text(), FormatOptions(formats::Format::kCsv));
    EXPECT_FALSE(run.whole);
    EXPECT_EQ(run.notes, std::vector<track::Text>{track.Text() + TRACK_TEXT(": ") + track::kSizeMessage});
    // Only the heading row is written: the good record ahead of the stray bytes is not exported
    // either.
    EXPECT_EQ(run.output, "row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime\r\n");
}

}  // namespace
}  // namespace report
