/*
 * Builds per-day totals from two streams: raw records give counts, first and last record and top
 * speed, while the journey's callbacks add distance, time and fuel. Both meet in one map keyed by
 * day number. Records must come first, since an item's time is shared out only among days already
 * holding points.
 */
#include "journey/Days.h"

#include <algorithm>

#include "journey/Place.h"

namespace journey {

Day& DayBook::DayAt(std::int64_t number) {
    // Map nodes stay put when others are inserted, so the pointer Add keeps in lastDay_ survives
    // later insertions.
    const auto [at, added] = days_.try_emplace(number);
    if (added) {
        at->second.number = number;
    }
    return at->second;
}

void DayBook::Add(std::span<const track::TrackRecord> records) {
    for (const track::TrackRecord& record : records) {
        const std::optional<std::int64_t> seconds = clock_.SecondsOf(record);
        if (!seconds) {
            continue;
        }
        // These 15 bits only detect a change of date. lastDate_ starts with all bits set, which no
        // masked value equals, so the first dated record sets lastDay_ before it is used.
        const std::uint32_t date = record.packedTime() & 0x7fff;
        if (date != lastDate_) {
            // At most one Day per real date of the format: bounded.
            lastDay_ = &DayAt(DayOf(*seconds));
            lastDate_ = date;
        }
        Day& day = *lastDay_;
        if (day.records++ == 0) {
            day.first = record;
        }
        day.last = record;
        day.maxSpeed = std::max(day.maxSpeed, record.speed());
        day.fuelReadings = day.fuelReadings || record.fuel() != 0;
        // A point as the journey takes it: a place, not earlier than the last.
        if (IsPlace(record.lat(), record.lng()) && (!havePoint_ || *seconds >= lastPointSeconds_)) {
            ++day.points;
            havePoint_ = true;
            lastPointSeconds_ = *seconds;
        }
    }
}

void DayBook::OnTripPlace(const Point& point) {
    if (!inTrip_) {
        // The trip's start: no leg yet.
        inTrip_ = true;
        lastLevel_ = point.fuel;
        return;
    }
    const std::int64_t number = DayOf(point.seconds);
    DayAt(number).driveKm += point.legKm;
    if (point.fuel) {
        if (lastLevel_) {
            // Levels 5000, none, 4900 give 100 on the third point's day; a rise gives a negative
            // amount, hence the signed type.
            const std::int64_t used = static_cast<std::int64_t>(*lastLevel_) - static_cast<std::int64_t>(*point.fuel);
            // Points come in time order, so a day's legs are adjacent and checking the last entry
            // is enough.
            if (!tripFuel_.empty() && tripFuel_.back().first == number) {
                tripFuel_.back().second += used;
            } else {
                tripFuel_.emplace_back(number, used);
            }
        }
        lastLevel_ = point.fuel;
    }
}

void DayBook::OnTrip(const Trip& trip) {
    ++DayAt(DayOf(trip.start.seconds)).trips;
    Spread(trip.start.seconds, trip.end.seconds, &Day::movingSeconds);
    if (trip.fuelUsed) {
        for (const auto& [number, used] : tripFuel_) {
            DayAt(number).fuelUsed += used;
        }
    }
    tripFuel_.clear();
    inTrip_ = false;
    lastLevel_.reset();
}

void DayBook::OnStop(const Stop& stop) { Spread(stop.first.seconds, stop.last.seconds, &Day::stoppedSeconds); }

void DayBook::OnFuelEvent(const FuelEvent& event) {
    Day& day = DayAt(DayOf(event.start.seconds));
    if (event.kind == FuelKind::kFill) {
        ++day.fills;
        day.fuelFilled += static_cast<std::uint64_t>(event.change);
    } else {
        ++day.drains;
        // Widened before negating, as the lowest 32-bit value has no positive counterpart.
        day.fuelDrained += static_cast<std::uint64_t>(-static_cast<std::int64_t>(event.change));
    }
}

void DayBook::Spread(std::int64_t from, std::int64_t to, std::int64_t Day::*seconds) {
    // Every point of the item has been fed by now, and points come in time
    // order: the days with a point within it are all in the book already.
    for (auto at = days_.lower_bound(DayOf(from)); at != days_.end() && at->first <= DayOf(to); ++at) {
        Day& day = at->second;
        if (day.points == 0) {
            continue;
        }
        const std::int64_t midnight = day.number * kSecondsPerDay;
        // From 86000 to 87000, day 0 gets 86400 - 86000 = 400 and day 1 gets 87000 - 86400 = 600.
        // An item ending exactly at midnight gives the next day 0.
        const std::int64_t part = std::min(to, midnight + kSecondsPerDay) - std::max(from, midnight);
        if (part > 0) {
            day.*seconds += part;
        }
    }
}

std::vector<Day> DayBook::Close() {
    // Filled before the reset below, which discards the map and with it the target of lastDay_.
    std::vector<Day> days;
    for (const auto& [number, day] : days_) {
        if (day.points != 0) {
            days.push_back(day);
        }
    }
    *this = DayBook{};
    return days;
}

}  // namespace journey
