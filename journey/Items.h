#pragma once
// Trips, stops and fuel events as the export writes them: the journeys of an
// export's files, the cell texts of a --trips or --fuel row, and the figures
// of a --summary row. Every writer of these items (CSV, TSV, GeoJSON, the
// report) takes its texts from here, so that they never differ.

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journey/Days.h"
#include "journey/Distance.h"
#include "journey/Instant.h"
#include "journey/Journey.h"
#include "journey/Places.h"
#include "journey/Watch.h"
#include "track/Text.h"
#include "track/TrackRecord.h"

namespace journey {

// What the writers and the journeys are told about a file before its records.
struct FileInfo {
    const track::Text& deviceId;
    track::TextView path;              // as the command line or the folder named it
    std::uint64_t trailingBytes = 0;   // bytes after the last whole record, left out
};

// A file as the items name it: "the file where the item began".
struct ItemFile {
    std::uint32_t number = 0;   // the export's count of files, from 0
    std::string path;           // UTF-8, as the command line or the folder named it
    std::string deviceId;       // UTF-8
};

// What Journeys hands out: the items of journey::Listener with the file each
// began in, and word of every file whose items have all been handed out.
class ItemListener {
public:
    virtual ~ItemListener() = default;
    virtual void OnTripPlace(const journey::Point& point) { (void)point; }
    virtual void OnTrip(const journey::Trip& trip, const ItemFile& file) { (void)trip, (void)file; }
    virtual void OnStop(const journey::Stop& stop, const ItemFile& file) { (void)stop, (void)file; }
    virtual void OnFuelEvent(const journey::FuelEvent& event, const ItemFile& file) { (void)event, (void)file; }
    // Every item that begins in `file` has been handed out, and its records
    // have all been read. Files are settled in the order they began.
    virtual void OnFileSettled(const ItemFile& file) { (void)file; }
    // journey::Listener::OnSettled.
    virtual void OnSettled(std::int64_t seconds) { (void)seconds; }

protected:
    ItemListener() = default;
    ItemListener(const ItemListener&) = default;
    ItemListener& operator=(const ItemListener&) = default;
};

// The journeys of one export: consecutive files with the same device id
// continue one journey; a file of another device finishes it (the run hands
// each device's files together: formats/Run.h). Fed as a RecordWriter is fed.
class Journeys {
public:
    Journeys(const journey::Settings& settings, ItemListener& listener);
    Journeys(const Journeys&) = delete;
    Journeys& operator=(const Journeys&) = delete;

    void BeginFile(const FileInfo& file);
    void Records(std::span<const track::TrackRecord> records, std::span<const double> placeLegs = {}) {
        journey_.Add(records, files_.back().number, placeLegs);
    }
    // After the file's records: settles what can be settled.
    void EndFile();
    // After the last file: finishes the journey and settles every file.
    void End();

private:
    struct Relay final : journey::Listener {
        explicit Relay(Journeys& owner) : journeys(owner) {}
        void OnTripPlace(const journey::Point& point) override;
        void OnTrip(const journey::Trip& trip) override;
        void OnStop(const journey::Stop& stop) override;
        void OnFuelEvent(const journey::FuelEvent& event) override;
        void OnSettled(std::int64_t seconds) override { journeys.listener_.OnSettled(seconds); }
        Journeys& journeys;
    };

    const ItemFile& File(std::uint32_t number) const noexcept { return files_[number - files_.front().number]; }
    void Settle(bool all);

    ItemListener& listener_;
    Relay relay_;
    journey::Journey journey_;
    std::deque<ItemFile> files_;   // not yet settled, in order
    std::uint32_t next_ = 0;
};

// --- --trips and --fuel rows ------------------------------------------------

// How a column's cell is written as a GeoJSON property: a string, a JSON
// number whose text is the cell's (null when the cell is empty), or the
// time as GPX, KML and GeoJSON write times.
enum class ColumnKind { kText, kNumber, kTime };

struct Column {
    std::string_view name;
    ColumnKind kind;
};

inline constexpr std::array<Column, 17> kTripColumns{{
    {"path", ColumnKind::kText},       {"devIDNO", ColumnKind::kText},    {"kind", ColumnKind::kText},
    {"start", ColumnKind::kTime},      {"end", ColumnKind::kTime},        {"seconds", ColumnKind::kNumber},
    {"startLat", ColumnKind::kNumber}, {"startLng", ColumnKind::kNumber}, {"endLat", ColumnKind::kNumber},
    {"endLng", ColumnKind::kNumber},   {"gpsKm", ColumnKind::kNumber},    {"mileageKm", ColumnKind::kNumber},
    {"maxSpeed", ColumnKind::kNumber}, {"avgSpeed", ColumnKind::kNumber}, {"startFuel", ColumnKind::kNumber},
    {"endFuel", ColumnKind::kNumber},  {"fuelUsed", ColumnKind::kNumber},
}};

inline constexpr std::array<Column, 10> kFuelColumns{{
    {"path", ColumnKind::kText},   {"devIDNO", ColumnKind::kText}, {"kind", ColumnKind::kText},
    {"start", ColumnKind::kTime},  {"end", ColumnKind::kTime},     {"lat", ColumnKind::kNumber},
    {"lng", ColumnKind::kNumber},  {"before", ColumnKind::kNumber}, {"after", ColumnKind::kNumber},
    {"change", ColumnKind::kNumber},
}};

// The cells of one row, as CSV and TSV write them before their escaping; an
// empty string is an empty cell. Numbers have the table's decimals (km and
// mileage 3, speeds 1, fuel 2, degrees 6), times are the table's datetime.
using Cells = std::vector<std::string>;

Cells TripCells(const journey::Trip& trip, const ItemFile& file);
Cells StopCells(const journey::Stop& stop, const ItemFile& file);
Cells FuelCells(const journey::FuelEvent& event, const ItemFile& file);

// The header line of the columns, with `separator` between the names.
std::string HeaderLine(std::span<const Column> columns, char separator);

// --- --visits and --speeding rows -------------------------------------------

inline constexpr std::array<Column, 7> kVisitColumns{{
    {"path", ColumnKind::kText},     {"devIDNO", ColumnKind::kText}, {"place", ColumnKind::kText},
    {"arrive", ColumnKind::kTime},   {"leave", ColumnKind::kTime},   {"seconds", ColumnKind::kNumber},
    {"stoppedSeconds", ColumnKind::kNumber},
}};

inline constexpr std::array<Column, 11> kSpeedingColumns{{
    {"path", ColumnKind::kText},      {"devIDNO", ColumnKind::kText},   {"start", ColumnKind::kTime},
    {"end", ColumnKind::kTime},       {"seconds", ColumnKind::kNumber}, {"limit", ColumnKind::kNumber},
    {"maxSpeed", ColumnKind::kNumber}, {"avgSpeed", ColumnKind::kNumber}, {"gpsKm", ColumnKind::kNumber},
    {"maxLat", ColumnKind::kNumber},  {"maxLng", ColumnKind::kNumber},
}};

// A visit's row; `file` is the file of its arriving record. Speeds have one
// decimal (the mean rounded to the tenth), km three, degrees six.
Cells VisitCells(const journey::Visit& visit, const journey::Place& place, const ItemFile& file);
Cells StretchCells(const journey::Stretch& stretch, const ItemFile& file);

// Degrees from millionths, with six decimals: "22.543123".
std::string DegreesText(std::int32_t millionths);
// Degrees with six decimals, rounded: a place's centre.
std::string DegreesText(double degrees);

// --- --summary rows -----------------------------------------------------------

// The figures of one file gathered as its records stream past: records,
// first and last datetime, GPS distance, mileage, speed, fuel and the counts
// of records that are not what they should be.
class FileFigures {
public:
    void Begin(const FileInfo& file);
    void Add(std::span<const track::TrackRecord> records) noexcept;
    // path, devIDNO, records, ... trailingBytes: the first 15 summary cells.
    Cells RowCells(track::TextView path) const;
    // The path's legs of the records of the last Add, one for each: for a
    // record that is a place, the great circle to it from the file's place
    // before it (NaN for the file's first place); anything for the others.
    // The legs of Journey::Add.
    std::span<const double> Legs() const noexcept { return std::span(legs_).first(legCount_); }
    // After the file's last Add: lets go of the legs, which a file's figures
    // kept to the end of a run (the page's, a file each) would otherwise hold.
    void EndLegs() noexcept {
        legs_ = std::vector<double>();   // its memory too, as clear() would not
        legCount_ = 0;
    }

private:
    std::string deviceId_;
    std::uint64_t trailingBytes_ = 0;
    std::uint64_t records_ = 0;
    track::TrackRecord first_;
    track::TrackRecord last_;
    unsigned maxSpeed_ = 0;
    std::uint64_t unrealDates_ = 0;
    std::uint64_t outOfRange_ = 0;
    std::uint64_t backwards_ = 0;
    bool haveTime_ = false;      // lastTime_ holds the key of the last real date and time
    std::uint32_t lastTime_ = 0;
    journey::PathLength path_;   // through the places (0,0 is none)
    std::vector<double> legs_;   // Legs(), in the first legCount_
    std::size_t legCount_ = 0;
    journey::Clock clock_;       // whether a record's date and time is real, a day's date checked once
};

// What happened on the road, counted in the file where each item began:
// trips, stops, moving and stopped seconds, fills and drains with their
// volumes (positive, hundredths).
struct JourneyFigures {
    double driveKm = 0;   // the trips' gpsKm
    std::uint64_t trips = 0;
    std::uint64_t stops = 0;
    std::int64_t movingSeconds = 0;
    std::int64_t stoppedSeconds = 0;
    std::uint64_t fills = 0;
    std::uint64_t fuelFilled = 0;
    std::uint64_t drains = 0;
    std::uint64_t fuelDrained = 0;

    void Add(const journey::Trip& trip) noexcept;
    void Add(const journey::Stop& stop) noexcept;
    void Add(const journey::FuelEvent& event) noexcept;
    // trips ... fuelDrained: the last 8 summary cells.
    Cells RowCells() const;
};

// A summary row: the file's 15 cells with the journey's driveKm after gpsKm
// (empty when gpsKm is) and its 8 cells at the end.
Cells SummaryCells(Cells fileCells, const JourneyFigures& journey);

// The summary's 24 column names.
inline constexpr std::array<std::string_view, 24> kSummaryColumns{
    "path",         "devIDNO",   "records",     "firstDatetime",  "lastDatetime", "gpsKm", "driveKm",
    "firstMileage", "lastMileage", "maxSpeed",  "firstFuel",      "lastFuel",     "unrealDates",
    "outOfRange",   "timeBackwards", "trailingBytes", "trips",    "stops",        "movingSeconds",
    "stoppedSeconds", "fills",   "fuelFilled",  "drains",         "fuelDrained"};

// Kilometres with three decimals, from the distance rounded to whole metres.
std::string KilometresText(double km);

// --- --daily rows -------------------------------------------------------------

// One row per device and day of the tracker's clock (journey/Days.h).
inline constexpr std::array<std::string_view, 16> kDailyColumns{
    "devIDNO",  "date",          "firstDatetime",  "lastDatetime", "records", "driveKm", "mileageKm", "maxSpeed",
    "movingSeconds", "stoppedSeconds", "trips", "fuelUsed", "fills",  "fuelFilled", "drains", "fuelDrained"};

// The cells of a day, with the decimals of the trips and fuel tables: km and
// mileage 3, speed 1, fuel 2. mileageKm is empty when the odometer went
// backwards, fuelUsed when no record of the day has a fuel reading.
Cells DayCells(const journey::Day& day, std::string_view deviceId);

}  // namespace journey
