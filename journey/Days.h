#pragma once
// A device's days: what its journey did on each day of the tracker's clock.
//
// Feed a DayBook the same records as the device's Journey, each block before
// the journey gets it, and make it the journey's listener (or hand it every
// item the journey hands out); after the journey's Finish, Close gives the
// days in date order and the book is empty again for the next device.
//
// The rules, for each day of the clock (midnight to midnight, whatever zone
// the clock kept):
// - A day with no point (see Journey.h) has no Day.
// - records: the records with a real date and time on that day, points among
//   them included; first and last: the first and last of them as read;
//   maxSpeed: the largest Speed among them; the mileage is last's less
//   first's.
// - Each leg of a trip (from one point of the trip to the next) counts in the
//   day of its later point: its great circle in driveKm, and its fuel, the
//   smoothed level before less the level after, in fuelUsed. A point without
//   a level is passed over: the leg runs from the last point that had one. So
//   the days of a trip add up to its gpsKm, and to its fuelUsed when the trip
//   has one (a trip without one adds no fuel to any day).
// - Time is split at midnight: a trip's seconds go to movingSeconds, a stop's
//   to stoppedSeconds, each day taking the part of the item that falls in it,
//   so that the two never pass 86,400 together. Time on a day with no point
//   (a tracker asleep through a whole day) is in no Day.
// - trips, fills, drains and their volumes count in the day where the item
//   began.
//
// Memory: a Day for each day with a record, at most one per day of the
// format's 64 years, until Close.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "journey/Instant.h"
#include "journey/Journey.h"
#include "track/TrackRecord.h"

namespace journey {

inline constexpr std::int64_t kSecondsPerDay = 86400;

struct Day {
    std::int64_t number = 0;            // days since 1970-01-01 of the device's clock
    track::TrackRecord first;           // the day's first record with a real date, as read
    track::TrackRecord last;            // and its last
    std::uint64_t records = 0;          // records with a real date on the day
    std::uint64_t points = 0;           // the journey's points among them
    std::uint32_t maxSpeed = 0;         // tenths of km/h, the largest of its records
    double driveKm = 0;                 // the trips' legs that end on the day
    std::int64_t movingSeconds = 0;     // the part of the trips' time within the day
    std::int64_t stoppedSeconds = 0;    // the part of the stops' time within the day
    std::uint64_t trips = 0;            // trips that begin on the day
    bool fuelReadings = false;          // whether any record of the day has a fuel reading (not 0)
    std::int64_t fuelUsed = 0;          // hundredths: the trips' legs that end on the day
    std::uint64_t fills = 0;            // fills and drains that begin on the day, and their volumes
    std::uint64_t fuelFilled = 0;       // hundredths, positive
    std::uint64_t drains = 0;
    std::uint64_t fuelDrained = 0;      // hundredths, positive

    // last's mileage less first's, thousandths; none when it went backwards.
    std::optional<std::uint32_t> Mileage() const noexcept {
        if (last.mileage() < first.mileage()) {
            return std::nullopt;
        }
        return last.mileage() - first.mileage();
    }
    DateTime Date() const noexcept { return CivilFromDays(number); }
};

class DayBook final : public Listener {
public:
    // The records of the device, in file order, before the journey gets them.
    void Add(std::span<const track::TrackRecord> records);

    void OnTripPlace(const Point& point) override;
    void OnTrip(const Trip& trip) override;
    void OnStop(const Stop& stop) override;
    void OnFuelEvent(const FuelEvent& event) override;

    // After the journey's Finish: the days with a point, in date order. The
    // book is then empty, ready for another device.
    std::vector<Day> Close();

private:
    static std::int64_t DayOf(std::int64_t seconds) noexcept { return seconds / kSecondsPerDay; }
    Day& DayAt(std::int64_t number);
    // Adds the seconds from `from` to `to` to the days with a point, each the
    // part within it.
    void Spread(std::int64_t from, std::int64_t to, std::int64_t Day::*seconds);

    std::map<std::int64_t, Day> days_;
    // The records' last day, so that a day's records find it without a search.
    std::uint32_t lastDate_ = ~0u;   // packed date fields
    Day* lastDay_ = nullptr;
    Clock clock_;
    bool havePoint_ = false;
    std::int64_t lastPointSeconds_ = 0;
    // The trip being handed out: its last point with a level, and the fuel of
    // its legs per day until the trip tells whether it has a fuelUsed.
    bool inTrip_ = false;
    std::optional<std::uint32_t> lastLevel_;
    std::vector<std::pair<std::int64_t, std::int64_t>> tripFuel_;   // day number, hundredths
};

}  // namespace journey
