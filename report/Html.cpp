// -f html: one self-contained report page of every file given. The page
// itself (map, charts, tables and their libraries) is built into the program
// (report/page.*); this writer puts the data between its head and its tail,
// as three scripts of JSON that the page reads:
//
//   gorvane-data    one GeoJSON FeatureCollection: the trips (lines), stops
//                   and fuel events (points) of every device, their
//                   properties the cells of the --trips and --fuel tables;
//   gorvane-series  the files with their summaries, and per device its track
//                   (places with time and speed), its chart records and its
//                   totals;
//   gorvane-daily   the --daily table: an object per row, keyed by its
//                   column names, number cells as numbers with the cell's text.
//
// With places or a speed limit, three more (GeoJSON FeatureCollections):
//
//   gorvane-places    the places: circles as points with a radius property,
//                     areas as polygons, with name and speedLimit;
//   gorvane-visits    the features of --visits -f geojson;
//   gorvane-speeding  the features of --speeding -f geojson;
//
// and each device's totals count its stretches of speeding and their seconds.
//
// The records stream past once. Per device the writer keeps the journey's
// small state, the track thinned to a budget of places (TrackSimplifier),
// the chart records reduced to each time bucket's extremes (ChartReducer) and
// the device's trips, stops and fuel events; it writes them when the device's
// files end. Each device is a part of its own (DevicePage), which needs
// nothing of the others: on several threads the devices are worked out side
// by side and taken in order (formats/Run.h), the same bytes as one after
// another. A day's file keeps every place and every record. A page of
// several devices (a fleet) shares one budget of places and chart records:
// each device is held thinned and gets its share at the page's end. A fleet's
// page is a large one, and its own data is written compactly: the files'
// summaries as rows under one list of columns, the columns of times, places
// and mileage as the first value and then the steps from one to the next
// (named in the column set's "deltas"), and per device the number of its
// features, which are one to a line, so that the page reads a vehicle's
// items only when it is picked. Every text of
// an item and of a summary is the one --trips, --fuel and --summary write
// (journey/Items.h).
//
// Inside a script element nothing may close it or open markup: every <, >
// and & of the JSON (they can only stand in strings) is written as \u003c,
// \u003e or \u0026.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Escape.h"
#include "formats/ItemText.h"
#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "journey/Days.h"
#include "journey/Instant.h"
#include "journey/Items.h"
#include "journey/Journey.h"
#include "journey/Place.h"
#include "journey/Places.h"
#include "journey/Watch.h"
#include "report/ChartReducer.h"
#include "report/ReportAssets.h"
#include "report/Spool.h"
#include "report/TrackSimplifier.h"
#include "report/Writers.h"
#include "track/CellText.h"

#ifndef GORVANE_VERSION
#define GORVANE_VERSION "0"
#endif

namespace report {

namespace {

// The writers' names (formats/) and the journey's texts (journey/Items.h),
// as this file uses them.
using formats::AppendJsonText;
using formats::AppendProperties;
using formats::kLongestXmlTime;
using formats::kReadFailed;
using formats::Notes;
using formats::OutputBuffer;
using formats::PutXmlTime;
using formats::RecordWriter;
using formats::StretchFeature;
using formats::UtcOffset;
using formats::VisitFeature;
using formats::WriterOptions;
using journey::Cells;
using journey::Column;
using journey::DayCells;
using journey::DegreesText;
using journey::FileFigures;
using journey::FileInfo;
using journey::FuelCells;
using journey::ItemFile;
using journey::ItemListener;
using journey::JourneyFigures;
using journey::Journeys;
using journey::kDailyColumns;
using journey::kFuelColumns;
using journey::KilometresText;
using journey::kSummaryColumns;
using journey::kTripColumns;
using journey::StopCells;
using journey::SummaryCells;
using journey::TripCells;
using track::ToUtf8;

using track::TrackRecord;

// JSON made safe to stand inside a script element. The three characters can
// only be in strings, where the escapes mean the same to a JSON reader.
void MakeScriptSafe(std::string& json, std::size_t from = 0) {
    std::size_t count = 0;
    for (std::size_t i = from; i < json.size(); ++i) {
        const char c = json[i];
        count += (c == '<' || c == '>' || c == '&') ? 1 : 0;
    }
    if (count == 0) {
        return;
    }
    std::string safe(json, 0, from);
    safe.reserve(json.size() + 5 * count);
    for (std::size_t i = from; i < json.size(); ++i) {
        switch (const char c = json[i]) {
            case '<': safe += "\\u003c"; break;
            case '>': safe += "\\u003e"; break;
            case '&': safe += "\\u0026"; break;
            default: safe += c;
        }
    }
    json.swap(safe);
}

// A quoted JSON string, safe inside a script element.
void AppendString(std::string& into, std::string_view utf8) {
    const std::size_t from = into.size();
    into += '"';
    AppendJsonText(into, utf8);
    into += '"';
    MakeScriptSafe(into, from);
}

template <int Decimals>
void AppendScaled(std::string& into, std::int64_t value) {
    char text[24];
    char* end = track::cell_text_detail::PutScaledSigned<Decimals>(text, static_cast<std::int32_t>(value));
    into.append(text, end);
}

void AppendInteger(std::string& into, std::int64_t value) {
    char text[24];
    char* at = text + sizeof text;
    const bool negative = value < 0;
    auto magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        *--at = '-';
    }
    into.append(at, text + sizeof text);
}

void AppendDegrees(std::string& into, std::int32_t millionths) {
    char text[track::kLongestDegrees];
    into.append(text, track::PutDegrees(text, millionths));
}

// "+08:00", "-05:30", "+00:00".
std::string OffsetText(int minutes) {
    std::string text = minutes < 0 ? "-" : "+";
    const int magnitude = std::abs(minutes);
    text += static_cast<char>('0' + magnitude / 600);
    text += static_cast<char>('0' + magnitude / 60 % 10);
    text += ':';
    text += static_cast<char>('0' + magnitude % 60 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

// One trip, stop or fuel event of a device, its properties already written.
// Put aside as one record of a Spool: its fixed fields, then its properties.
struct Item {
    enum class Shape : std::uint8_t { kLine, kPoint };
    struct Fixed {
        std::int64_t start = 0;        // seconds, for the order of the features
        std::uint64_t sequence = 0;    // the order the journey handed it out in
        std::uint64_t firstIndex = 0;  // a line's first and last point
        std::uint64_t lastIndex = 0;
        std::int32_t rank = 0;         // of items that start together: trips and stops first
        std::int32_t fromLat = 0;      // a point's place, a line's ends
        std::int32_t fromLng = 0;
        std::int32_t toLat = 0;
        std::int32_t toLng = 0;
        Shape shape = Shape::kPoint;
    };
    Fixed fixed;
    std::string properties;        // the JSON object, safe for a script element

    void SaveTo(std::string& record) const {
        record.assign(reinterpret_cast<const char*>(&fixed), sizeof fixed);
        record += properties;
    }
    bool LoadFrom(const std::string& record) {
        if (record.size() < sizeof fixed) {
            return false;
        }
        std::memcpy(&fixed, record.data(), sizeof fixed);
        properties.assign(record, sizeof fixed);
        return true;
    }
    // The order of the features: by start, trips and stops before fuel
    // events that start with them, then as handed out.
    friend bool operator<(const Item& a, const Item& b) noexcept {
        return std::tie(a.fixed.start, a.fixed.rank, a.fixed.sequence) <
               std::tie(b.fixed.start, b.fixed.rank, b.fixed.sequence);
    }
};

// A fleet's page draws its tracks and charts from one budget: each device
// gets its share of these places and chart records, never fewer than the
// least. Until the page's end a device is held with at most kHeldPlaces and
// kHeldSamples.
constexpr std::size_t kPagePlaces = 60'000;
constexpr std::size_t kPageSamples = 60'000;
constexpr std::size_t kLeastPlaces = 250;
constexpr std::size_t kLeastSamples = 250;
constexpr std::size_t kHeldPlaces = 4'096;
constexpr std::size_t kHeldSamples = 4'096;

const journey::Places& NoPlaces() {
    static const journey::Places none;
    return none;
}

// A file: its figures as they stream past, then its summary row's cells.
struct File {
    std::string pathJson;     // safe for the script
    std::string deviceJson;
    FileFigures figures;
    JourneyFigures journey;   // of the items that began in it
    ItemFile item;            // as the visits and stretches name it
    Cells cells;              // the first cells of its summary row, once it ends

    // Every summary column but path and devIDNO, each as its cell's text.
    void AppendSummary(std::string& json) const {
        const Cells all = SummaryCells(cells, journey);
        json += '{';
        for (std::size_t i = 2; i < kSummaryColumns.size() && i < all.size(); ++i) {
            if (i > 2) {
                json += ',';
            }
            AppendString(json, kSummaryColumns[i]);
            json += ':';
            AppendString(json, all[i]);
        }
        json += '}';
    }

    // The same cells, each after a comma, in the order of kSummaryColumns.
    void AppendSummaryCells(std::string& json) const {
        const Cells all = SummaryCells(cells, journey);
        for (std::size_t i = 2; i < kSummaryColumns.size() && i < all.size(); ++i) {
            json += ',';
            AppendString(json, all[i]);
        }
    }
};

// A finished device's series, written at the page's end.
struct Held {
    std::string deviceJson;
    std::vector<TrackPoint> track;
    std::vector<ChartSample> chart;
    std::string totals;  // JSON, safe for the script
    std::uint64_t features = 0;  // written to gorvane-data
};

// A device's series held thinned to at most `places` places and `samples`
// chart records.
void Thin(Held& held, std::size_t places, std::size_t samples) {
    if (held.track.size() > places) {
        held.track = ThinTrack(held.track, places);
    }
    if (held.chart.size() > samples) {
        held.chart = ThinChart(held.chart, samples);
    }
}

// The rows of several devices joined into one JSON list's text: `text` and
// `count` the list so far, `more` and `moreCount` a device's, whose first
// row comes without a comma before it.
void JoinRows(std::string& text, std::uint64_t& count, const std::string& more, std::uint64_t moreCount) {
    if (count > 0 && moreCount > 0) {
        text += ',';
    }
    text += more;
    count += moreCount;
}

// One device's part of the page: its journey, days, visits and speeding, its
// track thinned and its chart records reduced, all worked out from its files
// alone, so that the devices of a fleet can be worked out side by side. Its
// features (gorvane-data) go to its own output as it ends; the rest it keeps
// for the page (HtmlWriter::Take), which writes it in the devices' order.
class DevicePage final : public RecordWriter, private ItemListener, private journey::WatchListener {
public:
    // `thinAhead`: also keep the series thinned as a fleet's page holds it,
    // worked out here rather than on the page's thread.
    DevicePage(const WriterOptions& options, OutputBuffer& out, bool thinAhead)
        : out_(out),
          offset_(options.utcOffset),
          thinAhead_(thinAhead),
          journeys_(options.journey, *this),
          placesKeep_(options.places),
          places_(options.places ? *options.places : NoPlaces()),
          watchSettings_(options.watch),
          watching_(options.watch.visits || options.watch.speeding),
          watch_(places_, options.watch, *this) {}

    void Begin() override {}

    void BeginFile(const FileInfo& file) override {
        journeys_.BeginFile(file);
        const std::string deviceId = ToUtf8(file.deviceId);
        if (!device_) {
            device_.emplace();
            device_->id = deviceId;
            AppendString(device_->deviceJson, deviceId);
        }
        File entry;
        AppendString(entry.pathJson, ToUtf8(file.path));
        entry.deviceJson = device_->deviceJson;
        entry.figures.Begin(file);
        entry.item = ItemFile{static_cast<std::uint32_t>(files.size()), ToUtf8(file.path), deviceId};
        files.push_back(std::move(entry));
    }
    void Records(std::int32_t, std::span<const TrackRecord> records) override {
        book_.Add(records);
        if (watching_) {
            watch_.Add(records, static_cast<std::uint32_t>(files.size() - 1));
        }
        journeys_.Records(records);
        files.back().figures.Add(records);
        Device& device = *device_;
        for (const TrackRecord& record : records) {
            const std::optional<std::int64_t> seconds = journey::SecondsOf(record);
            if (!seconds) {
                continue;
            }
            const std::int64_t t = *seconds - offset_.value_or(0) * 60;
            device.chart.Add({t, static_cast<std::uint16_t>(record.speed()), record.fuel(), record.mileage()});
            if (!journey::IsPlace(record.lat(), record.lng()) ||
                (device.points > 0 && *seconds < device.lastPointSeconds)) {
                continue;
            }
            device.lastPointSeconds = *seconds;
            if (!device.firstPoint) {
                device.firstPoint = record;
            }
            device.lastPoint = record;
            device.track.Add({t, record.lat(), record.lng(), static_cast<std::uint16_t>(record.speed()),
                              device.points++});
        }
    }

    bool EndFile(track::TextView path) override {
        journeys_.EndFile();
        files.back().figures.EndLegs();
        files.back().cells = files.back().figures.RowCells(path);
        return true;
    }

    // The journey hands out its last items; the visits and stretches still
    // open end with it; then the device's features are written.
    void End() override {
        journeys_.End();
        watch_.Finish();
        FinishDevice();
    }

    // Whether features were written before this device's first, on the
    // same output (a comma then goes before it).
    void FeaturesBefore(bool any) noexcept { featuresBefore_ = any; }

    // What the device comes to, once it has ended: its files, by the items'
    // file numbers; its series (none when no file of it was read), and
    // thinned as a fleet holds it when asked for; its trips' length; its
    // --daily rows, visits and stretches as JSON list items, safe for the
    // script, the first without a comma before it; and how many features it
    // wrote.
    std::vector<File> files;
    std::optional<Held> held;
    std::optional<Held> heldThinned;
    double km = 0;
    std::string daily;
    std::uint64_t days = 0;
    report::Spool visits;     // one feature a record, safe for the script
    report::Spool speeding;
    std::uint64_t features = 0;

private:
    std::string feature_;   // the visit's or stretch's feature being made

    struct Device {
        Device() {}  // declared, so that clang takes it before the writer is complete
        std::string id;
        std::string deviceJson;
        TrackSimplifier track;
        ChartReducer chart;
        std::uint64_t points = 0;
        std::int64_t lastPointSeconds = 0;
        // The journey hands out trips and stops in time order, and fuel
        // events in time order, each event before the stop it lies in: the
        // two are put aside apart and merged at the device's end, so that
        // memory stays bounded however many items there are.
        report::Spool movements;   // trips and stops
        report::Spool fuelEvents;
        std::int64_t lastMovement = std::numeric_limits<std::int64_t>::min();
        std::int64_t lastFuelEvent = std::numeric_limits<std::int64_t>::min();
        bool inOrder = true;       // each of the two in order of start, as they should be
        std::uint64_t items = 0;
        std::string record;        // an item being put aside
        // Totals.
        double km = 0;   // driven: the trips' legs, without the jitter of stops
        std::int64_t movingSeconds = 0;
        std::int64_t stoppedSeconds = 0;
        std::int64_t fuelUsed = 0;
        std::uint64_t fills = 0;
        std::int64_t fuelFilled = 0;
        std::uint64_t drains = 0;
        std::int64_t fuelDrained = 0;
        std::optional<TrackRecord> firstPoint;  // the records of the first and last place
        std::optional<TrackRecord> lastPoint;
        std::uint64_t speeding = 0;             // stretches above the limit
        std::int64_t speedingSeconds = 0;
    };

    // --- The journey's items -------------------------------------------------

    void OnTripPlace(const journey::Point& point) override { book_.OnTripPlace(point); }
    void OnSettled(std::int64_t seconds) override {
        if (watching_) {
            watch_.OnSettled(seconds);
        }
    }

    void OnTrip(const journey::Trip& trip, const ItemFile& file) override {
        book_.OnTrip(trip);
        watch_.OnTrip(trip);
        files[file.number].journey.Add(trip);
        Device& device = *device_;
        device.km += trip.gpsKm;
        device.movingSeconds += trip.seconds;
        device.fuelUsed += trip.fuelUsed.value_or(0);
        Item item;
        item.fixed.shape = Item::Shape::kLine;
        item.fixed.start = trip.start.seconds;
        item.fixed.firstIndex = trip.start.index;
        item.fixed.lastIndex = trip.end.index;
        Ends(item, trip.start.record, trip.end.record);
        Properties(item, kTripColumns, TripCells(trip, file), trip.start.record, trip.end.record);
        PutAside(device, item);
    }

    void OnStop(const journey::Stop& stop, const ItemFile& file) override {
        book_.OnStop(stop);
        watch_.OnStop(stop);
        files[file.number].journey.Add(stop);
        Device& device = *device_;
        device.stoppedSeconds += stop.seconds;
        Item item;
        item.fixed.start = stop.first.seconds;
        Ends(item, stop.first.record, stop.first.record);
        Properties(item, kTripColumns, StopCells(stop, file), stop.first.record, stop.last.record);
        PutAside(device, item);
    }

    void OnFuelEvent(const journey::FuelEvent& event, const ItemFile& file) override {
        book_.OnFuelEvent(event);
        files[file.number].journey.Add(event);
        Device& device = *device_;
        if (event.kind == journey::FuelKind::kFill) {
            ++device.fills;
            device.fuelFilled += event.change;
        } else {
            ++device.drains;
            device.fuelDrained -= event.change;
        }
        Item item;
        item.fixed.start = event.start.seconds;
        item.fixed.rank = 1;
        Ends(item, event.start.record, event.start.record);
        Properties(item, kFuelColumns, FuelCells(event, file), event.start.record, event.end.record);
        PutAside(device, item);
    }

    static void Ends(Item& item, const TrackRecord& from, const TrackRecord& to) {
        item.fixed.fromLat = from.lat();
        item.fixed.fromLng = from.lng();
        item.fixed.toLat = to.lat();
        item.fixed.toLng = to.lng();
    }

    static void PutAside(Device& device, Item& item) {
        item.fixed.sequence = device.items++;
        std::int64_t& last = item.fixed.rank == 0 ? device.lastMovement : device.lastFuelEvent;
        device.inOrder = device.inOrder && item.fixed.start >= last;
        last = item.fixed.start;
        item.SaveTo(device.record);
        (item.fixed.rank == 0 ? device.movements : device.fuelEvents).Put(device.record);
    }

    // --- Visits and speeding ---------------------------------------------------

    void OnVisit(const journey::Visit& visit) override {
        feature_ = VisitFeature(visit, places_[visit.place], files[visit.arrive.file].item, offset_);
        MakeScriptSafe(feature_, 0);
        visits.Put(feature_);
    }

    void OnStretch(const journey::Stretch& stretch) override {
        feature_ = StretchFeature(stretch, files[stretch.start.file].item, offset_);
        MakeScriptSafe(feature_, 0);
        speeding.Put(feature_);
        if (device_) {
            ++device_->speeding;
            device_->speedingSeconds += stretch.seconds;
        }
    }

    // The item's properties as --trips or --fuel writes them in GeoJSON.
    void Properties(Item& item, std::span<const Column> columns, const Cells& cells, const TrackRecord& start,
                    const TrackRecord& end) const {
        AppendProperties(item.properties, columns, cells, start, end, offset_);
        MakeScriptSafe(item.properties);
    }

    void Time(std::string& json, const TrackRecord& record) {
        char text[kLongestXmlTime];
        const char* end = PutXmlTime(text, record, offset_);
        if (end == nullptr) {
            json += "null";
            return;
        }
        json += '"';
        json.append(text, static_cast<std::size_t>(end - text));
        json += '"';
    }

    // --- A device's end --------------------------------------------------------

    void FinishDevice() {
        if (!device_) {
            return;
        }
        Device& device = *device_;
        const std::vector<TrackPoint>& track = device.track.Finish();
        Held series;
        series.features = WriteFeatures(device, track);
        WriteDays(device.id);
        km = device.km;
        series.deviceJson = device.deviceJson;
        series.track = track;
        series.chart = device.chart.Finish();
        std::string& json = series.totals;
        json += "{\"driveKm\":\"";
        json += KilometresText(device.km);
        json += "\",\"movingSeconds\":";
        AppendInteger(json, device.movingSeconds);
        json += ",\"stoppedSeconds\":";
        AppendInteger(json, device.stoppedSeconds);
        json += ",\"fuelUsed\":\"";
        AppendScaled<2>(json, device.fuelUsed);
        json += "\",\"fills\":";
        AppendInteger(json, static_cast<std::int64_t>(device.fills));
        json += ",\"fuelFilled\":\"";
        AppendScaled<2>(json, device.fuelFilled);
        json += "\",\"drains\":";
        AppendInteger(json, static_cast<std::int64_t>(device.drains));
        json += ",\"fuelDrained\":\"";
        AppendScaled<2>(json, device.fuelDrained);
        json += '"';
        if (watchSettings_.speeding) {
            json += ",\"speeding\":";
            AppendInteger(json, static_cast<std::int64_t>(device.speeding));
            json += ",\"speedingSeconds\":";
            AppendInteger(json, device.speedingSeconds);
        }
        json += ",\"firstTime\":";
        if (device.firstPoint) {
            Time(json, *device.firstPoint);
        } else {
            json += "null";
        }
        json += ",\"lastTime\":";
        if (device.lastPoint) {
            Time(json, *device.lastPoint);
        } else {
            json += "null";
        }
        json += '}';
        MakeScriptSafe(json);
        if (thinAhead_) {
            heldThinned = series;
            Thin(*heldThinned, kHeldPlaces, kHeldSamples);
        }
        held = std::move(series);
        device_.reset();
    }

    // The device's --daily rows: number cells as JSON numbers with the
    // cell's text (null when empty), the others as strings.
    void WriteDays(std::string_view deviceId) {
        for (const journey::Day& day : book_.Close()) {
            const Cells cells = DayCells(day, deviceId);
            daily += days++ == 0 ? "\n{" : ",\n{";
            for (std::size_t i = 0; i < kDailyColumns.size() && i < cells.size(); ++i) {
                if (i != 0) {
                    daily += ',';
                }
                AppendString(daily, kDailyColumns[i]);
                daily += ':';
                if (IsDailyText(kDailyColumns[i])) {
                    AppendString(daily, cells[i]);
                } else if (cells[i].empty()) {
                    daily += "null";
                } else {
                    daily += cells[i];
                }
            }
            daily += '}';
        }
    }

    static bool IsDailyText(std::string_view column) {
        return column == "devIDNO" || column == "date" || column == "firstDatetime" || column == "lastDatetime";
    }

    // The device's features in time order, one to a line: a trip's line
    // through the kept places between its ends, the ends always. Returns how
    // many were written.
    std::uint64_t WriteFeatures(Device& device, const std::vector<TrackPoint>& track) {
        std::string json;
        if (!device.inOrder) {
            // Not as the journey hands items out: all of them sorted in memory.
            std::vector<Item> items;
            items.reserve(device.items);
            for (report::Spool* spool : {&device.movements, &device.fuelEvents}) {
                for (Item item; spool->Next(device.record) && item.LoadFrom(device.record);) {
                    items.push_back(std::move(item));
                }
            }
            std::sort(items.begin(), items.end());
            for (const Item& item : items) {
                WriteFeature(json, item, track);
            }
            FailUnlessReadBack(device);
            return device.items;
        }
        // The two merged: a trip or stop goes before a fuel event that starts with it.
        Item movement;
        Item event;
        bool haveMovement = device.movements.Next(device.record) && movement.LoadFrom(device.record);
        bool haveEvent = device.fuelEvents.Next(device.record) && event.LoadFrom(device.record);
        while (haveMovement || haveEvent) {
            if (haveMovement && (!haveEvent || movement.fixed.start <= event.fixed.start)) {
                WriteFeature(json, movement, track);
                haveMovement = device.movements.Next(device.record) && movement.LoadFrom(device.record);
            } else {
                WriteFeature(json, event, track);
                haveEvent = device.fuelEvents.Next(device.record) && event.LoadFrom(device.record);
            }
        }
        FailUnlessReadBack(device);
        return device.items;
    }

    // Items put aside that could not be read back would leave the page
    // short of them: the output fails instead.
    void FailUnlessReadBack(const Device& device) {
        if (device.movements.Failed() || device.fuelEvents.Failed()) {
            out_.Fail(kReadFailed);
        }
    }

    void WriteFeature(std::string& json, const Item& item, const std::vector<TrackPoint>& track) {
        json.clear();
        json += features++ == 0 && !featuresBefore_ ? "\n{\"type\":\"Feature\",\"geometry\":" : ",\n{\"type\":\"Feature\",\"geometry\":";
        if (item.fixed.shape == Item::Shape::kPoint) {
            json += "{\"type\":\"Point\",\"coordinates\":";
            Coordinates(json, item.fixed.fromLat, item.fixed.fromLng);
            json += '}';
        } else {
            json += "{\"type\":\"LineString\",\"coordinates\":[";
            Coordinates(json, item.fixed.fromLat, item.fixed.fromLng);
            auto inside = std::upper_bound(track.begin(), track.end(), item.fixed.firstIndex,
                                           [](std::uint64_t index, const TrackPoint& p) { return index < p.index; });
            for (; inside != track.end() && inside->index < item.fixed.lastIndex; ++inside) {
                json += ',';
                Coordinates(json, inside->lat, inside->lng);
            }
            json += ',';
            Coordinates(json, item.fixed.toLat, item.fixed.toLng);
            json += "]}";
        }
        json += ',';
        json += item.properties;
        json += '}';
        out_.Put(json);
    }

    static void Coordinates(std::string& json, std::int32_t lat, std::int32_t lng) {
        json += '[';
        AppendDegrees(json, lng);
        json += ',';
        AppendDegrees(json, lat);
        json += ']';
    }

    OutputBuffer& out_;
    const UtcOffset offset_;
    const bool thinAhead_;
    bool featuresBefore_ = false;
    Journeys journeys_;
    std::optional<Device> device_;
    journey::DayBook book_;   // the days of the device

    std::shared_ptr<const journey::Places> placesKeep_;
    const journey::Places& places_;
    const journey::WatchSettings watchSettings_;
    const bool watching_;
    journey::Watch watch_;
};

// The page: its head, then each device's part in turn (made here, one device
// after another, or made elsewhere and handed over with TakePart), and at its
// end every device's series, the days, the places, visits and stretches.
class HtmlWriter final : public RecordWriter {
public:
    HtmlWriter(OutputBuffer& out, const WriterOptions& options)
        : out_(out),
          options_(options),
          offset_(options.utcOffset),
          tiles_(options.tiles),
          lang_(options.lang),
          stopSeconds_(options.journey.stopSeconds),
          placesKeep_(options.places),
          places_(options.places ? *options.places : NoPlaces()),
          watchSettings_(options.watch),
          watching_(options.watch.visits || options.watch.speeding) {}

    void Begin() override {
        // A page of a chosen language says so from its first line.
        constexpr std::string_view kHtmlLang = "<html lang=\"en\">";
        const std::size_t at = report::kPageHead.find(kHtmlLang);
        if (lang_ == "zh" && at != std::string_view::npos) {
            out_.Put(report::kPageHead.substr(0, at));
            out_.Put("<html lang=\"zh-CN\">");
            out_.Put(report::kPageHead.substr(at + kHtmlLang.size()));
        } else {
            out_.Put(report::kPageHead);
        }
        out_.Put("<script type=\"application/geo+json\" id=\"gorvane-data\">"
                 "{\"type\":\"FeatureCollection\",\"features\":[");
    }

    // A device's files, one after another: each device is a part of its
    // own, which writes its features here as it ends.
    void BeginFile(const FileInfo& file) override {
        std::string deviceId = ToUtf8(file.deviceId);
        if (part_ && deviceId != partDevice_) {
            FinishPart();
        }
        if (!part_) {
            part_ = std::make_unique<DevicePage>(options_, out_, false);
            part_->FeaturesBefore(featuresWritten_ > 0);
            partDevice_ = std::move(deviceId);
        }
        part_->BeginFile(file);
    }

    void Records(std::int32_t firstRow, std::span<const TrackRecord> records) override {
        part_->Records(firstRow, records);
    }

    bool EndFile(track::TextView path) override { return part_->EndFile(path); }

    void End() override {
        FinishPart();
        std::string series = "]}</script>\n<script type=\"application/json\" id=\"gorvane-series\">{\"generator\":";
        AppendString(series, "gorvane-export " GORVANE_VERSION);
        series += ",\"timeZone\":";
        if (offset_) {
            AppendString(series, OffsetText(*offset_));
        } else {
            series += "null";
        }
        series += ",\"tiles\":";
        AppendString(series, tiles_);
        series += ",\"stopSeconds\":";
        series += std::to_string(stopSeconds_);
        series += ",\"lang\":";
        if (lang_.empty()) {
            series += "null";
        } else {
            AppendString(series, lang_);
        }
        if (watchSettings_.speeding) {
            series += ",\"speedLimit\":";
            if (watchSettings_.speedLimit != 0) {
                series += '"';
                AppendScaled<1>(series, watchSettings_.speedLimit);
                series += '"';
            } else {
                series += "null";
            }
        }
        const bool fleet = held_.size() > 1;
        if (fleet) {
            // The fleet's distance, rounded once from the sum of its trips.
            series += ",\"driveKm\":\"";
            series += KilometresText(fleetKm_);
            series += "\",\"files\":{\"columns\":[";
            for (std::size_t i = 0; i < kSummaryColumns.size(); ++i) {
                if (i != 0) {
                    series += ',';
                }
                AppendString(series, kSummaryColumns[i]);
            }
            series += "],\"rows\":[";
            for (std::size_t i = 0; i < files_.size(); ++i) {
                const File& file = files_[i];
                series += i == 0 ? "\n[" : ",\n[";
                series += file.pathJson;
                series += ',';
                series += file.deviceJson;
                file.AppendSummaryCells(series);
                series += ']';
            }
            series += "]},\"devices\":[";
        } else {
            series += ",\"files\":[";
            for (std::size_t i = 0; i < files_.size(); ++i) {
                const File& file = files_[i];
                series += i == 0 ? "\n{\"path\":" : ",\n{\"path\":";
                series += file.pathJson;
                series += ",\"devIDNO\":";
                series += file.deviceJson;
                series += ",\"summary\":";
                file.AppendSummary(series);
                series += '}';
            }
            series += "],\"devices\":[";
        }
        out_.Put(series);
        WriteDevices();
        out_.Put("]}</script>\n<script type=\"application/json\" id=\"gorvane-daily\">[");
        out_.Put(daily_);
        out_.Put("]</script>\n");
        if (watching_) {
            WritePlaces();
            out_.Put("<script type=\"application/geo+json\" id=\"gorvane-visits\">"
                     "{\"type\":\"FeatureCollection\",\"features\":[");
            PutFeatures(visits_);
            out_.Put("\n]}</script>\n<script type=\"application/geo+json\" id=\"gorvane-speeding\">"
                     "{\"type\":\"FeatureCollection\",\"features\":[");
            PutFeatures(speeding_);
            out_.Put("\n]}</script>\n");
        }
        out_.Put(report::kPageTail);
    }

    bool FollowsJourneys() const noexcept override { return true; }

    bool WritesInParts() const noexcept override { return true; }

    std::unique_ptr<RecordWriter> Part(OutputBuffer& out, Notes&) const override {
        return std::make_unique<DevicePage>(options_, out, true);
    }

    void TakePart(RecordWriter& part) override {
        auto& device = dynamic_cast<DevicePage&>(part);
        if (featuresWritten_ > 0 && device.features > 0) {
            out_.Put(',');
        }
        Take(device);
    }

private:
    void FinishPart() {
        if (part_) {
            part_->End();
            Take(*part_);
            part_.reset();
        }
    }

    // A device's part that has ended, its features written.
    void Take(DevicePage& part) {
        featuresWritten_ += part.features;
        files_.insert(files_.end(), std::make_move_iterator(part.files.begin()),
                      std::make_move_iterator(part.files.end()));
        fleetKm_ += part.km;
        JoinRows(daily_, daysWritten_, part.daily, part.days);
        Join(visits_, part.visits);
        Join(speeding_, part.speeding);
        if (!part.held) {
            return;
        }
        // With a second device the page is a fleet's: every device is held
        // thinned, so that memory stays small however many there are.
        if (held_.empty()) {
            held_.push_back(std::move(*part.held));
            firstThinned_ = std::move(part.heldThinned);
            return;
        }
        if (held_.size() == 1) {
            if (firstThinned_) {
                held_.front() = std::move(*firstThinned_);
                firstThinned_.reset();
            } else {
                Thin(held_.front(), kHeldPlaces, kHeldSamples);
            }
        }
        if (part.heldThinned) {
            held_.push_back(std::move(*part.heldThinned));
        } else {
            held_.push_back(std::move(*part.held));
            Thin(held_.back(), kHeldPlaces, kHeldSamples);
        }
    }

    // A device's features after those before them, each after its separator.
    void Join(report::Spool& into, report::Spool& part) {
        while (part.Next(feature_)) {
            feature_.insert(0, into.size() == 0 ? "\n" : ",\n");
            into.Put(feature_);
        }
        if (part.Failed()) {
            out_.Fail(kReadFailed);
        }
    }

    void PutFeatures(report::Spool& features) {
        while (features.Next(feature_)) {
            out_.Put(feature_);
        }
        if (features.Failed()) {
            out_.Fail(kReadFailed);
        }
    }

    // The places: a circle as its centre with its radius, an area as a
    // Polygon or MultiPolygon whose rings end where they begin.
    void WritePlaces() {
        out_.Put("<script type=\"application/geo+json\" id=\"gorvane-places\">"
                 "{\"type\":\"FeatureCollection\",\"features\":[");
        std::string json;
        const auto vertex = [&](const journey::Vertex& v) {
            json += '[';
            json += DegreesText(v.lng);
            json += ',';
            json += DegreesText(v.lat);
            json += ']';
        };
        for (std::size_t i = 0; i < places_.size(); ++i) {
            const journey::Place& place = places_[i];
            json.clear();
            json += i == 0 ? "\n{\"type\":\"Feature\",\"geometry\":" : ",\n{\"type\":\"Feature\",\"geometry\":";
            if (place.IsCircle()) {
                json += "{\"type\":\"Point\",\"coordinates\":";
                vertex(journey::Vertex{place.lng, place.lat});
            } else {
                const bool multi = place.polygons.size() > 1;
                json += multi ? "{\"type\":\"MultiPolygon\",\"coordinates\":[" : "{\"type\":\"Polygon\",\"coordinates\":";
                for (std::size_t p = 0; p < place.polygons.size(); ++p) {
                    json += p == 0 ? "[" : ",[";
                    const journey::Polygon& polygon = place.polygons[p];
                    for (std::size_t r = 0; r < polygon.rings.size(); ++r) {
                        json += r == 0 ? "[" : ",[";
                        for (const journey::Vertex& v : polygon.rings[r]) {
                            vertex(v);
                            json += ',';
                        }
                        vertex(polygon.rings[r].front());
                        json += ']';
                    }
                    json += ']';
                }
                json += multi ? "]" : "";
            }
            json += "},\"properties\":{\"name\":";
            AppendString(json, place.name);
            json += ",\"centre\":";
            vertex(journey::Vertex{place.lng, place.lat});
            if (place.IsCircle()) {
                json += ",\"radius\":";
                json += KilometresText(place.radiusMetres);   // metres with three decimals
            }
            json += ",\"speedLimit\":";
            if (place.speedLimit) {
                AppendScaled<1>(json, *place.speedLimit);
            } else {
                json += "null";
            }
            json += "}}";
            out_.Put(json);
        }
        out_.Put("\n]}</script>\n");
    }

    // The devices' series. One device keeps its track and chart as they are;
    // a fleet shares a budget of places and chart records for the whole page.
    void WriteDevices() {
        const std::size_t count = held_.size();
        const bool fleet = count > 1;
        const std::size_t places = std::max(kLeastPlaces, kPagePlaces / std::max<std::size_t>(1, count));
        const std::size_t samples = std::max(kLeastSamples, kPageSamples / std::max<std::size_t>(1, count));
        std::string json;
        for (std::size_t i = 0; i < count; ++i) {
            Held& held = held_[i];
            if (count > 1) {
                Thin(held, places, samples);
            }
            json.clear();
            json += i == 0 ? "\n{\"devIDNO\":" : ",\n{\"devIDNO\":";
            json += held.deviceJson;
            if (fleet) {
                json += ",\"features\":";
                AppendInteger(json, static_cast<std::int64_t>(held.features));
            }
            const std::vector<TrackPoint>& track = held.track;
            json += ",\"track\":{\"t\":[";
            PutSteps(json, track, fleet, [](const TrackPoint& p) { return std::int64_t{p.t}; });
            json += "],\"lat\":[";
            PutSteps(json, track, fleet, [](const TrackPoint& p) { return std::int64_t{p.lat}; });
            json += "],\"lng\":[";
            PutSteps(json, track, fleet, [](const TrackPoint& p) { return std::int64_t{p.lng}; });
            json += "],\"speed\":[";
            PutColumn(json, track, [](std::string& j, const TrackPoint& p) { AppendInteger(j, p.speed); });
            json += fleet ? "],\"deltas\":[\"t\",\"lat\",\"lng\"" : "";
            const std::vector<ChartSample>& chart = held.chart;
            json += "]},\"chart\":{\"t\":[";
            PutSteps(json, chart, fleet, [](const ChartSample& s) { return std::int64_t{s.t}; });
            json += "],\"speed\":[";
            PutColumn(json, chart, [](std::string& j, const ChartSample& s) { AppendInteger(j, s.speed); });
            json += "],\"fuel\":[";
            PutColumn(json, chart, [](std::string& j, const ChartSample& s) {
                if (s.fuel == 0) {
                    j += "null";
                } else {
                    AppendInteger(j, s.fuel);
                }
            });
            json += "],\"mileage\":[";
            PutSteps(json, chart, fleet, [](const ChartSample& s) { return std::int64_t{s.mileage}; });
            json += fleet ? "],\"deltas\":[\"t\",\"mileage\"" : "";
            json += "]},\"totals\":";
            json += held.totals;
            json += '}';
            out_.Put(json);
            held = Held{};
        }
    }

    template <typename Row, typename Put>
    static void PutColumn(std::string& json, const std::vector<Row>& rows, Put put) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i != 0) {
                json += ',';
            }
            put(json, rows[i]);
        }
    }

    // A column as its values, or as the first value and the steps between them.
    template <typename Row, typename Value>
    static void PutSteps(std::string& json, const std::vector<Row>& rows, bool steps, Value value) {
        std::int64_t previous = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i != 0) {
                json += ',';
            }
            const std::int64_t v = value(rows[i]);
            AppendInteger(json, steps ? v - previous : v);
            previous = v;
        }
    }

    OutputBuffer& out_;
    const WriterOptions options_;   // for the devices' parts
    const UtcOffset offset_;
    const std::string tiles_;
    const std::string lang_;  // "zh", "en", or empty: the browser's
    const std::int64_t stopSeconds_;  // the journey's stop time, for the page's playback
    std::unique_ptr<DevicePage> part_;   // the device being read, one after another
    std::string partDevice_;
    std::vector<File> files_;  // every device's, in order
    std::vector<Held> held_;  // the series of the devices finished
    std::optional<Held> firstThinned_;   // the first device's, thinned ahead
    std::string daily_;       // the --daily rows of the devices finished, safe for the script
    std::uint64_t daysWritten_ = 0;

    std::uint64_t featuresWritten_ = 0;
    double fleetKm_ = 0;  // driven, of every device

    std::shared_ptr<const journey::Places> placesKeep_;
    const journey::Places& places_;
    const journey::WatchSettings watchSettings_;
    const bool watching_;
    report::Spool visits_;     // the features of the visits, safe for the script,
    report::Spool speeding_;   // and of the stretches, each after its separator
    std::string feature_;      // the one being moved or written
};

}  // namespace

std::unique_ptr<formats::RecordWriter> MakeHtmlWriter(const formats::WriterOptions& options,
                                                      formats::OutputBuffer& out) {
    return std::make_unique<HtmlWriter>(out, options);
}

}  // namespace report
