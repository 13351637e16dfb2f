#pragma once
// The journey of one device: its trips, stops and fuel events, worked out in
// one pass over its records, as they are read.
//
// Feed a device's records in file order (consecutive files of the same device
// into the same Journey, so that a stop across midnight stays one stop), then
// call Finish. Items are handed to a Listener as soon as they are settled.
// Nothing of the track is kept but a small window of recent points.
//
// Points. A record is a point when its date and time are real and its
// position is a place (on the earth, and not exactly 0,0: a tracker without a
// fix writes 0,0). A point whose time is earlier than the last point's is
// left out; equal times are kept. Records left out are counted (Counts).
//
// Stops. The vehicle is stopped while it stays within stopRadiusMetres of a
// place for at least stopSeconds. That place is the stop's first point: the
// earliest point from which every following point, up to one that lies
// farther away, stays within the radius for stopSeconds or longer. The stop
// ends at its last point within the radius. A gap in the records counts as
// stopped time when the point after it is still within the radius. Distances
// are great circles on a sphere of radius 6371.0088 km.
//
// Trips. The movement between two stops: a trip begins at the last point of
// the stop before it (or the first point of the track) and ends at the first
// point of the next stop (or the last point of the track). A trip of a single
// point (a track that begins or ends in a stop) is no trip. Trips and stops
// follow each other without gaps or overlap: together they cover the time
// from the first point to the last.
//
// Fuel. A point's fuel level is the median of the readings of the five points
// around it (two before, itself, two after) that are not 0; a reading of
// exactly 0 is no reading (trackers write 0 when the sensor loses power).
// With an even count of readings the median is the mean of the middle two,
// rounded down to the hundredth; with none the point has no level. Near the
// ends of the journey the five shrink alike on both sides (the first and last
// point: itself only; the second and last but one: three). Every fuel figure
// of a trip, stop or fuel event is such a smoothed level.
//
// Fuel events. Only while stopped: a rise of the level by at least fuelChange
// within fuelWindowSeconds is a fill, a fall by at least that much a drain.
// Changes of less than a tenth of fuelChange count as noise. The event begins
// at the last point of that window whose level is within the noise of the
// window's lowest (fill) or highest (drain) level, and goes on while the
// level keeps rising (falling) beyond the noise, each time less than
// fuelWindowSeconds after the last; it ends at the last such point. It ends
// earlier when the level turns back by fuelChange or more (a drain right after
// a fill), and at the end of the stop at the latest. Its change is at least
// fuelChange.
//
// Order. Trips and stops are handed out in time order, alternately. A stop is
// handed out when it ends; its fuel events come before it, after the trip
// that led to it, in time order. OnTripPlace gives every place of a trip, in
// order, start and end included, before that trip's OnTrip, so that a writer
// can stream a trip's line without holding it.
//
// Settled. OnSettled tells, while records are added, a time before which
// nothing handed out is still to come: every stop not yet handed out begins
// at that time or later (the points before it lie in items handed out or in
// the trip in progress, moving). It advances while the vehicle drives, so
// that a listener pairing its own findings with the stops need not wait for
// the next stop.
//
// Bounds. The window of points not yet known to be moving or stopped spans
// less than stopSeconds, and is capped at kMaxPendingPoints: when a burst of
// more points than that arrives within stopSeconds (thousands of records with
// one time), the oldest half of the window is taken as moving. The fuel
// window is capped alike.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "track/TrackRecord.h"

namespace journey {

struct Settings {
    double stopRadiusMetres = 200;          // > 0
    std::int64_t stopSeconds = 180;         // > 0
    std::uint32_t fuelChange = 500;         // hundredths of the table's fuel (5.00); > 0
    std::int64_t fuelWindowSeconds = 600;   // > 0
    // Whether trips and stops measure their length. Without it their gpsKm
    // stays 0 and a trip has no averageKmh; the trips, stops and fuel events
    // are the same, found with less arithmetic.
    bool measureKm = true;
};

// One record that is a point of the journey.
struct Point {
    track::TrackRecord record;          // as read: write its cells with track/CellText.h
    std::int64_t seconds = 0;           // the device's clock, seconds since 1970-01-01 00:00:00
    std::uint32_t file = 0;             // the caller's number of the file the record came from
    std::uint64_t index = 0;            // 0 for the journey's first point, then 1, 2, ...
    std::optional<std::uint32_t> fuel;  // smoothed level in hundredths; none without readings
    double legKm = 0;                   // from the point before (0 for the first, and unless measureKm)
};

struct Trip {
    Point start;                            // the place it left (the last point of the stop before)
    Point end;                              // the place it reached (the first point of the next stop)
    std::int64_t seconds = 0;               // end.seconds - start.seconds
    double gpsKm = 0;                       // the sum of the legs between its points
    std::optional<std::uint32_t> mileage;   // thousandths of a km, end less start; none when it went backwards
    std::uint32_t maxSpeed = 0;             // tenths of km/h, the largest of its points (ends included)
    std::optional<double> averageKmh;       // gpsKm per hour of `seconds`; none when seconds is 0
    std::optional<std::int32_t> fuelUsed;   // hundredths, start.fuel less end.fuel; none unless both have a level
};

struct Stop {
    Point first;                // arrival; its place is the stop's place
    Point last;                 // departure
    std::int64_t seconds = 0;   // last.seconds - first.seconds
    double gpsKm = 0;           // legs between its points (parked jitter); trips' and stops' km add up to the track's
    // Fuel at arrival and departure: first.fuel and last.fuel.
};

enum class FuelKind { kFill, kDrain };

struct FuelEvent {
    FuelKind kind = FuelKind::kFill;
    Point start;                // its place is the event's place
    Point end;
    std::uint32_t before = 0;   // smoothed level at start, hundredths
    std::uint32_t after = 0;    // smoothed level at end, hundredths
    std::int32_t change = 0;    // after - before: positive for a fill, negative for a drain
};

// Records fed and those left out, for notes on standard error.
struct Counts {
    std::uint64_t records = 0;      // every record fed
    std::uint64_t points = 0;       // those that became points
    std::uint64_t unrealDates = 0;  // left out: the date and time are not real
    std::uint64_t notPlaces = 0;    // left out: the position is not a place (off the earth, or 0,0)
    std::uint64_t backwards = 0;    // left out: earlier than the point before
};

class Listener {
public:
    virtual ~Listener() = default;
    virtual void OnTripPlace(const Point& point) { (void)point; }
    virtual void OnTrip(const Trip& trip) { (void)trip; }
    virtual void OnStop(const Stop& stop) { (void)stop; }
    virtual void OnFuelEvent(const FuelEvent& event) { (void)event; }
    // Every stop still to be handed out begins at `seconds` or later; given
    // each time it advances.
    virtual void OnSettled(std::int64_t seconds) { (void)seconds; }

protected:
    Listener() = default;
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
};

inline constexpr std::size_t kMaxPendingPoints = 8192;

class Journey {
public:
    // The settings must hold the ranges given above; the listener must outlive
    // the journey.
    Journey(const Settings& settings, Listener& listener);
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // The next records of the device, in file order, all from file `file`.
    // placeLegs, when given, holds a leg for each record as
    // FileFigures::Legs tells them; where a point's leg is the same pair of
    // places, it is taken rather than measured again.
    void Add(std::span<const track::TrackRecord> records, std::uint32_t file,
             std::span<const double> placeLegs = {});
    void Add(const track::TrackRecord& record, std::uint32_t file) { Add({&record, 1}, file); }

    // The end of the device's records: hands out the open trip or stop and
    // fuel event. The journey is then empty again, ready for another device
    // (its counts start again from 0, its point index too).
    void Finish();

    // The smallest file number that an item not yet handed out can begin in;
    // none when nothing is open. Every item that begins in an earlier file has
    // been handed out, so a per-file figure of such a file is final.
    std::optional<std::uint32_t> FirstOpenFile() const noexcept;

    const Counts& counts() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace journey
