/*
 * Runs the files of each device through one journey, hands on its trips, stops and fuel events
 * with the file each began in, and turns them into rows of text cells. A file waits in a queue
 * from BeginFile until no open item can have begun in it, so each file needs BeginFile, its
 * records and EndFile in that order, with End once after the last. FileFigures and JourneyFigures
 * gather totals as records and items stream past, and SummaryCells joins their two rows. Decimal
 * figures are built here from scaled integers, and cells are matched to the column tables by
 * position alone.
 */
#include "journey/Items.h"

#include <algorithm>
#include <cmath>

#include "journey/Instant.h"
#include "journey/Place.h"
#include "track/CellText.h"
#include "track/Utf8.h"

namespace journey {

using track::ToUtf8;

// --- Journeys -----------------------------------------------------------------

Journeys::Journeys(const journey::Settings& settings, ItemListener& listener)
    : listener_(listener), relay_(*this), journey_(settings, relay_) {}

void Journeys::BeginFile(const FileInfo& file) {
    std::string deviceId = ToUtf8(file.deviceId);
    if (!files_.empty() && files_.back().deviceId != deviceId) {
        // Another device: its journey is another.
        journey_.Finish();
        // Finish hands out the old journey's last items, which look up their files in the queue,
        // so the queue is emptied only after it. End keeps the same order.
        Settle(true);
    }
    files_.push_back(ItemFile{next_++, ToUtf8(file.path), std::move(deviceId)});
}

// The file may stay queued after this: a trip begun in it can go on into the device's next file.
void Journeys::EndFile() { Settle(false); }

void Journeys::End() {
    journey_.Finish();
    Settle(true);
}

void Journeys::Settle(bool all) {
    // Nothing open means that the whole queue can go. Otherwise the files before the open item's
    // go: with 3, 4 and 5 queued and a trip open since 4, only 3 is settled.
    const std::optional<std::uint32_t> open = all ? std::nullopt : journey_.FirstOpenFile();
    while (!files_.empty() && (!open || files_.front().number < *open)) {
        listener_.OnFileSettled(files_.front());
        files_.pop_front();
    }
}

void Journeys::Relay::OnTripPlace(const journey::Point& point) { journeys.listener_.OnTripPlace(point); }

// A trip that crosses files is credited to the one where it starts. File finds that by its
// distance from the queue's front, which holds because numbers are given without gaps and files
// leave only from the front.
void Journeys::Relay::OnTrip(const journey::Trip& trip) {
    journeys.listener_.OnTrip(trip, journeys.File(trip.start.file));
}

void Journeys::Relay::OnStop(const journey::Stop& stop) {
    journeys.listener_.OnStop(stop, journeys.File(stop.first.file));
}

void Journeys::Relay::OnFuelEvent(const journey::FuelEvent& event) {
    journeys.listener_.OnFuelEvent(event, journeys.File(event.start.file));
}

// --- Cells ----------------------------------------------------------------------

namespace {

// What put returns decides how much of the buffer becomes the string, so no terminator is needed.
// put must stay within the 32 characters.
template <class Put>
std::string Text(Put put) {
    char text[32];
    return std::string(text, put(text));
}

std::string Number(std::uint64_t value) {
    // The largest 64-bit value has 20 digits. The loop below runs at least once, so that 0 gives
    // "0" and not an empty cell.
    char digits[20];
    char* at = digits + sizeof digits;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(at, digits + sizeof digits);
}

std::string Signed(std::int64_t value) {
    std::string text(value < 0 ? 1 : 0, '-');
    // Negated as unsigned, because the most negative value has no positive counterpart in int64_t.
    text += Number(value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
    return text;
}

// value / 10^decimals with exactly that many decimals, a minus sign below 0.
std::string Scaled(std::int64_t value, int decimals) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Written from the last digit back: the decimals, the point, the whole
    // part (at least 0), the sign.
    char text[48];
    char* at = text + sizeof text;
    // Goes on after the magnitude has reached 0, which pads with zeros: 5 with 2 decimals becomes
    // 0.05. The cap of 24 keeps decimals, point, whole part and sign within the 48 characters.
    for (int i = 0; i < decimals && i < 24; ++i) {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    *--at = '.';
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Taken from value, since the digits alone would lose the sign of a small negative: -5 with 2
    // decimals is -0.05.
    if (value < 0) {
        *--at = '-';
    }
    return std::string(at, text + sizeof text);
}

std::string TimeCell(const track::TrackRecord& record) {
    return Text([&](char* at) { return track::PutDateTime(at, record); });
}
std::string Latitude(const track::TrackRecord& record) {
    return Text([&](char* at) { return track::PutLatitude(at, record); });
}
std::string Longitude(const track::TrackRecord& record) {
    return Text([&](char* at) { return track::PutLongitude(at, record); });
}
// A missing reading gives an empty cell, which keeps it apart from a reading of 0, written 0.00.
std::string Fuel(const std::optional<std::uint32_t>& hundredths) {
    return hundredths ? Scaled(*hundredths, 2) : std::string();
}

}  // namespace

std::string KilometresText(double km) {
    // Rounds to whole metres first: 12.3456 km becomes 12346 and then "12.346".
    return Scaled(static_cast<std::int64_t>(std::llround(km * 1000)), 3);
}

// The 17 cells follow kTripColumns, so a change of order there must be made here and in StopCells
// too. A missing mileage, average or fuel figure leaves its cell empty, so that the later ones
// keep their columns. The average is brought to tenths before rounding: 52.37 becomes 524, then
// "52.4".
Cells TripCells(const journey::Trip& trip, const ItemFile& file) {
    const track::TrackRecord& start = trip.start.record;
    const track::TrackRecord& end = trip.end.record;
    return {file.path,
            file.deviceId,
            "trip",
            TimeCell(start),
            TimeCell(end),
            Signed(trip.seconds),
            Latitude(start),
            Longitude(start),
            Latitude(end),
            Longitude(end),
            KilometresText(trip.gpsKm),
            trip.mileage ? Scaled(*trip.mileage, 3) : std::string(),
            Scaled(trip.maxSpeed, 1),
            trip.averageKmh ? Scaled(std::llround(*trip.averageKmh * 10), 1) : std::string(),
            Fuel(trip.start.fuel),
            Fuel(trip.end.fuel),
            trip.fuelUsed ? Scaled(*trip.fuelUsed, 2) : std::string()};
}

Cells StopCells(const journey::Stop& stop, const ItemFile& file) {
    // A stop's place is its first point, at arrival and departure alike.
    const track::TrackRecord& place = stop.first.record;
    // Stops share the trip table. The four empty cells are gpsKm, mileageKm, maxSpeed and
    // avgSpeed, and the last one is fuelUsed.
    return {file.path,
            file.deviceId,
            "stop",
            TimeCell(stop.first.record),
            TimeCell(stop.last.record),
            Signed(stop.seconds),
            Latitude(place),
            Longitude(place),
            Latitude(place),
            Longitude(place),
            {},
            {},
            {},
            {},
            Fuel(stop.first.fuel),
            Fuel(stop.last.fuel),
            {}};
}

Cells FuelCells(const journey::FuelEvent& event, const ItemFile& file) {
    // Each cell moved in, not copied from a list: a faulty sensor's file
    // has an event every few records.
    Cells cells;
    // Room for all ten cells at once, so that adding them does not move the earlier ones.
    cells.reserve(kFuelColumns.size());
    cells.push_back(file.path);
    cells.push_back(file.deviceId);
    cells.emplace_back(event.kind == journey::FuelKind::kFill ? "fill" : "drain");
    cells.push_back(TimeCell(event.start.record));
    cells.push_back(TimeCell(event.end.record));
    cells.push_back(Latitude(event.start.record));
    cells.push_back(Longitude(event.start.record));
    cells.push_back(Scaled(event.before, 2));
    cells.push_back(Scaled(event.after, 2));
    // Written with its sign, whereas JourneyFigures::Add turns a drain's change into a positive
    // volume.
    cells.push_back(Scaled(event.change, 2));
    return cells;
}

Cells VisitCells(const journey::Visit& visit, const journey::Place& place, const ItemFile& file) {
    return {file.path,
            file.deviceId,
            place.name,
            TimeCell(visit.arrive.record),
            TimeCell(visit.leave.record),
            Signed(visit.seconds),
            Signed(visit.stoppedSeconds)};
}

// AverageSpeed is rounded without a factor of 10, as it is in tenths like limit and maxSpeed,
// unlike a trip's averageKmh. The last two cells are the place of stretch.top, not the largest
// latitude and longitude.
Cells StretchCells(const journey::Stretch& stretch, const ItemFile& file) {
    return {file.path,
            file.deviceId,
            TimeCell(stretch.start.record),
            TimeCell(stretch.end.record),
            Signed(stretch.seconds),
            Scaled(stretch.limit, 1),
            Scaled(stretch.maxSpeed, 1),
            Scaled(std::llround(stretch.AverageSpeed()), 1),
            KilometresText(stretch.gpsKm),
            Latitude(stretch.top.record),
            Longitude(stretch.top.record)};
}

std::string DegreesText(std::int32_t millionths) { return Scaled(millionths, 6); }

// The argument's type picks the unit: the double 22.0 gives "22.000000", while the integer 22 is
// read as millionths and gives "0.000022".
std::string DegreesText(double degrees) { return Scaled(std::llround(degrees * 1e6), 6); }

std::string HeaderLine(std::span<const Column> columns, char separator) {
    std::string line;
    for (const Column& column : columns) {
        // An empty line marks the first column, so this relies on the first name not being empty.
        // No line break is added at the end.
        if (!line.empty()) {
            line += separator;
        }
        line += column.name;
    }
    return line;
}

// --- Summary figures ------------------------------------------------------------

void FileFigures::Begin(const FileInfo& file) {
    *this = FileFigures{};
    // The reset above also drops the path's last place and the last time key, so no leg and no
    // step backwards is counted from one file to the next.
    deviceId_ = ToUtf8(file.deviceId);
    trailingBytes_ = file.trailingBytes;
}

void FileFigures::Add(std::span<const track::TrackRecord> records) noexcept {
    // Cleared before the early return, so that Legs() is empty after an empty batch and does not
    // show the batch before.
    legCount_ = 0;
    if (records.empty()) {
        return;
    }
    // Still 0 only until the file's first batch that holds records; later batches move just last_.
    if (records_ == 0) {
        first_ = records.front();
    }
    last_ = records.back();
    records_ += records.size();
    // The buffer grows but does not shrink between batches; legCount_ tells how much of it belongs
    // to this one.
    if (legs_.size() < records.size()) {
        legs_.resize(records.size());
    }
    legCount_ = records.size();
    // The places of a piece of the records go to the path together; their
    // legs then go to the records they end at.
    std::array<journey::PathLength::Position, journey::PathLength::kMostPlaces> places;
    std::array<std::uint32_t, journey::PathLength::kMostPlaces> at;   // each place's record
    std::array<double, journey::PathLength::kMostPlaces> legs;
    std::size_t count = 0;
    // path_ remembers the last place between calls, so cutting the records into pieces loses no
    // leg. If record 1 of 0, 1 and 2 is no place, at holds 0 and 2, and legs[1] goes to legs_[2].
    const auto measure = [&] {
        path_.Add(std::span(places).first(count), std::span(legs).first(count));
        for (std::size_t i = 0; i < count; ++i) {
            legs_[at[i]] = legs[i];
        }
        count = 0;
    };
    for (std::size_t r = 0; r < records.size(); ++r) {
        const track::TrackRecord& record = records[r];
        maxSpeed_ = std::max(maxSpeed_, record.speed());
        if (clock_.SecondsOf(record)) {   // a real date and time
            const std::uint32_t key = journey::TimeKey(record);
            // An unreal date has no part in this and leaves lastTime_ as it was.
            if (haveTime_ && key < lastTime_) {
                ++backwards_;
            }
            haveTime_ = true;
            // Moves back with the clock too, so each record is compared with the real time just
            // before it: 10:00, 09:00, 09:30 counts one step backwards, not two.
            lastTime_ = key;
        } else {
            ++unrealDates_;
        }
        const std::int32_t lat = record.lat();
        const std::int32_t lon = record.lng();
        if (!journey::IsPlace(lat, lon)) {
            ++outOfRange_;
            // The record's speed and time have been counted by now; only the path leaves it out,
            // and the next leg starts from the place before it.
            continue;
        }
        at[count] = static_cast<std::uint32_t>(r);
        places[count++] = {lat, lon};
        if (count == places.size()) {
            measure();
        }
    }
    // Measures the last piece, which is seldom full; without it the batch's final places would get
    // no legs.
    measure();
}

Cells FileFigures::RowCells(track::TextView path) const {
    Cells cells{ToUtf8(path), deviceId_, Number(records_)};
    // The eight empty cells stand for firstDatetime to lastFuel, so the row has 3 + 8 + 4 = 15
    // cells either way. SummaryCells reads the empty gpsKm among them as nothing measured.
    if (records_ == 0) {
        // Nothing arrived (the file failed at once): the cells stay empty.
        cells.resize(cells.size() + 8);
    } else {
        cells.push_back(TimeCell(first_));
        cells.push_back(TimeCell(last_));
        cells.push_back(KilometresText(path_.Km()));
        cells.push_back(Text([&](char* at) { return track::PutMileage(at, first_); }));
        cells.push_back(Text([&](char* at) { return track::PutMileage(at, last_); }));
        cells.push_back(Scaled(maxSpeed_, 1));
        cells.push_back(Text([&](char* at) { return track::PutFuel(at, first_); }));
        cells.push_back(Text([&](char* at) { return track::PutFuel(at, last_); }));
    }
    cells.push_back(Number(unrealDates_));
    cells.push_back(Number(outOfRange_));
    cells.push_back(Number(backwards_));
    cells.push_back(Number(trailingBytes_));
    return cells;
}

void JourneyFigures::Add(const journey::Trip& trip) noexcept {
    driveKm += trip.gpsKm;
    ++trips;
    movingSeconds += trip.seconds;
}

void JourneyFigures::Add(const journey::Stop& stop) noexcept {
    ++stops;
    stoppedSeconds += stop.seconds;
}

void JourneyFigures::Add(const journey::FuelEvent& event) noexcept {
    if (event.kind == journey::FuelKind::kFill) {
        ++fills;
        fuelFilled += static_cast<std::uint64_t>(event.change);
    } else {
        ++drains;
        // A drain's change is negative: -1250 adds 1250, shown as 12.50. It is widened before the
        // minus, so that the negation cannot overflow a narrower type.
        fuelDrained += static_cast<std::uint64_t>(-static_cast<std::int64_t>(event.change));
    }
}

Cells JourneyFigures::RowCells() const {
    return {Number(trips),
            Number(stops),
            Signed(movingSeconds),
            Signed(stoppedSeconds),
            Number(fills),
            Scaled(static_cast<std::int64_t>(fuelFilled), 2),
            Number(drains),
            Scaled(static_cast<std::int64_t>(fuelDrained), 2)};
}


Cells SummaryCells(Cells fileCells, const JourneyFigures& journey) {
    // The index of gpsKm in FileFigures::RowCells, counted from 0; it must follow any column added
    // before it there.
    constexpr std::size_t kGpsKm = 5;
    const bool measured = fileCells.size() > kGpsKm && !fileCells[kGpsKm].empty();
    // driveKm goes in at index 6, right after gpsKm, so the row must come with at least six cells.
    // 15 + 1 + 8 then make the 24 of kSummaryColumns.
    fileCells.insert(fileCells.begin() + kGpsKm + 1, measured ? KilometresText(journey.driveKm) : std::string());
    const Cells more = journey.RowCells();
    fileCells.insert(fileCells.end(), more.begin(), more.end());
    return fileCells;
}

// --- Daily rows -------------------------------------------------------------------

Cells DayCells(const journey::Day& day, std::string_view deviceId) {
    const journey::DateTime date = day.Date();
    char dateText[16];
    char* at = dateText;
    // Fills exactly count characters from the right, with leading zeros, then moves at past them:
    // 7 in two digits is "07". Higher digits that do not fit are dropped.
    const auto digits = [&](int value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        at += count;
    };
    digits(date.year, 4);   // 2000 to 2063
    // Puts the dash before its number, so the year must be written first: 2024, 3 and 7 give
    // "2024-03-07", ten of the 16 characters.
    const auto twoDigits = [&](int value) {
        *at++ = '-';
        digits(value, 2);
    };
    twoDigits(date.month);
    twoDigits(date.day);
    const std::optional<std::uint32_t> mileage = day.Mileage();
    // The 16 cells follow kDailyColumns. The test for fuelUsed is the number of readings, not the
    // amount, so a day that used nothing shows 0.00 and one without readings stays empty.
    return {std::string(deviceId),
            std::string(dateText, at),
            TimeCell(day.first),
            TimeCell(day.last),
            Number(day.records),
            KilometresText(day.driveKm),
            mileage ? Scaled(*mileage, 3) : std::string(),
            Scaled(day.maxSpeed, 1),
            Signed(day.movingSeconds),
            Signed(day.stoppedSeconds),
            Number(day.trips),
            day.fuelReadings ? Scaled(day.fuelUsed, 2) : std::string(),
            Number(day.fills),
            Scaled(static_cast<std::int64_t>(day.fuelFilled), 2),
            Number(day.drains),
            Scaled(static_cast<std::int64_t>(day.fuelDrained), 2)};
}

}  // namespace journey
