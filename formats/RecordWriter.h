#pragma once
// The writer of one output format, and what it is told.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "formats/Notes.h"
#include "formats/Output.h"
#include "formats/Times.h"
#include "journey/Items.h"
#include "journey/Journey.h"
#include "journey/Places.h"
#include "journey/Watch.h"
#include "track/Text.h"
#include "track/TrackRecord.h"

namespace track {
class RecordRoom;   // track/TrackStream.h
}

namespace formats {

enum class Format { kCsv, kTsv, kGpx, kKml, kGeoJson, kHtml, kXlsx };

class RowSink;   // formats/ItemText.h

// Writes the records of one export in one format: Begin once; then for each
// accepted file BeginFile, its records in one or more runs, and EndFile; then
// End. Every text of a record is the table's own (track/CellText.h).
//
// A format that needs a file's records more than once (one sequence of
// times, then one of places) asks for another pass; the records then come
// again from the first, read afresh, never held in memory.
class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    virtual void Begin() = 0;
    virtual void BeginFile(const journey::FileInfo& file) = 0;
    // Records of the current file, in file order; the first is row
    // `firstRow`, the next firstRow + 1, and so on.
    virtual void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) = 0;
    // After all the records of a pass: whether the writer wants the file's
    // records once more, from the start.
    virtual bool AnotherPass() { return false; }
    // After the records of one file; `path` names the file in any note. False when the passes over the file did not see the
    // same records (it changed while it was read).
    virtual bool EndFile(track::TextView path) = 0;
    virtual void End() = 0;
    // Whether the writer follows the devices' journeys (trips, stops, days,
    // fuel events). The run then hands it each device's files together, in
    // the order given, the devices in the order of their first file, whatever
    // lies between them on the command line (another device's files, a file
    // that is refused): one device is one journey, and one row where the
    // writer has a row per device. Other writers get the files as given.
    virtual bool FollowsJourneys() const noexcept { return false; }

    // Whether a writer that follows the journeys can have its devices written
    // side by side, each by a part of its own. Part makes one, for one
    // device's files, on any thread: it is begun, given that device's files
    // and ended, writing its bytes into `out` and its notes into `notes`.
    // The writer then takes the parts back on its own thread, the devices in
    // order, with TakePart, each just before the bytes that part wrote
    // follow the writer's own in the output.
    virtual bool WritesInParts() const noexcept { return false; }
    virtual std::unique_ptr<RecordWriter> Part(OutputBuffer& out, Notes& notes) const {
        (void)out, (void)notes;
        return nullptr;
    }
    virtual void TakePart(RecordWriter& part) { (void)part; }

    // A writer of the records in the order given that also holds tables of
    // the journeys (the workbook) gives the writer of those tables here. The
    // run then walks the files a second time, after the records and before
    // End, and hands that writer each device's files together, as it hands a
    // writer that follows the journeys. Its Begin and End are its owner's to
    // call.
    virtual RecordWriter* JourneyTables() noexcept { return nullptr; }

    // A writer that keeps a block of records after Records returns (its rows
    // are made on other threads) gives the room the first pass over a file
    // is read into, so that it need not copy them; Records may still be
    // handed records that lie elsewhere.
    virtual track::RecordRoom* Room() noexcept { return nullptr; }

protected:
    RecordWriter() = default;
    RecordWriter(const RecordWriter&) = default;
    RecordWriter& operator=(const RecordWriter&) = default;
};

// The records' nine columns, as the table heads them.
inline constexpr std::array<std::string_view, 9> kRecordColumns{
    "row", "devIDNO", "datetime", "Lat", "Lng", "Speed", "Mileage", "Fuel", "ParkingTime"};

// OpenStreetMap's standard tile server.
inline constexpr std::string_view kDefaultTiles = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

struct WriterOptions {
    Format format = Format::kCsv;
    bool header = true;     // csv and tsv
    bool bom = false;       // U+FEFF first
    UtcOffset utcOffset;    // gpx, kml and geojson
    bool summary = false;   // one row per file instead of the records (csv and tsv)
    bool trips = false;     // trips and stops instead of the records (csv, tsv and geojson)
    bool fuel = false;      // fills and drains instead of the records (csv, tsv and geojson)
    bool daily = false;     // one row per device and day instead of the records (csv and tsv)
    journey::Settings journey;   // the rules of trips, stops and fuel events (also html)
    // --places: the places watched (also html), none without; `watch` says
    // whether --visits or --speeding is written instead of the records, and
    // their rules (html: the page's visits and speeding).
    std::shared_ptr<const journey::Places> places;
    journey::WatchSettings watch;
    std::string tiles = std::string(kDefaultTiles);  // html: the map's tile server, {z}/{x}/{y}
    std::string lang;       // html: the page's language, "zh" or "en"; empty: the browser's
    unsigned threads = 1;   // the run's threads (formats/Run.h: WriteRecords)
};

// The writer of every format but the report (kHtml, made by
// report/Writers.h, which the programs call); null for kHtml. Notes on the
// files (records left out, a file that changed) go to `notes`.
std::unique_ptr<RecordWriter> MakeFormatWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes);

// The part of a CSV or TSV table for one device (RecordWriter::Part): the
// same table's rows, without the header and the mark before them.
std::unique_ptr<RecordWriter> MakeTablePart(const WriterOptions& options, OutputBuffer& out, Notes& notes);

// The writers, one to a file: CSV and TSV (Delimited.cpp), GPX, KML, GeoJSON
// and the summary.
std::unique_ptr<RecordWriter> MakeDelimitedWriter(const WriterOptions& options, OutputBuffer& out);
std::unique_ptr<RecordWriter> MakeGpxWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes);
std::unique_ptr<RecordWriter> MakeSummaryWriter(const WriterOptions& options, OutputBuffer& out);
std::unique_ptr<RecordWriter> MakeKmlWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes);
std::unique_ptr<RecordWriter> MakeGeoJsonWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes);
// --trips (Trips.cpp) and --fuel (Fuel.cpp), in csv, tsv or geojson.
std::unique_ptr<RecordWriter> MakeTripsWriter(const WriterOptions& options, OutputBuffer& out);
std::unique_ptr<RecordWriter> MakeFuelWriter(const WriterOptions& options, OutputBuffer& out);
// --visits and --speeding (Places.cpp), in csv, tsv or geojson.
std::unique_ptr<RecordWriter> MakeVisitsWriter(const WriterOptions& options, OutputBuffer& out);
// --daily (Daily.cpp), in csv or tsv.
std::unique_ptr<RecordWriter> MakeDailyWriter(const WriterOptions& options, OutputBuffer& out);

// The same four tables with each row handed to `rows` as its cells instead of
// written (no header, nothing into `out`): what the workbook's sheets hold.
std::unique_ptr<RecordWriter> MakeSummaryWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows);
std::unique_ptr<RecordWriter> MakeTripsWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows);
std::unique_ptr<RecordWriter> MakeFuelWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows);
std::unique_ptr<RecordWriter> MakeDailyWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows);
// --visits or --speeding (as options.watch asks) handed to `rows` alike.
std::unique_ptr<RecordWriter> MakeVisitsWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows);

// The workbook (Xlsx.cpp): the records and every table of the journey, one
// sheet each, typed, written in one pass. Its notes go to `notes`.
std::unique_ptr<RecordWriter> MakeXlsxWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes);

}  // namespace formats
