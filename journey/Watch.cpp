/*
 * Turns a device's records into visits and speeding stretches in a single pass. Add filters the
 * records down to points, and Take finds the places holding each one, then passes that list to
 * Visits and Speeding. A stretch goes to the listener as soon as it ends, but a closed visit waits
 * in ended_ until the journey's callbacks have moved settledUntil_ up to its leave time, because
 * its stopped time depends on stops reported later than its points. Finish flushes both kinds and
 * resets the state for the next device.
 */
#include "journey/Watch.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "journey/Place.h"

namespace journey {

// Whether lookups are needed is decided here once, so the places must be filled in before the
// watch is built. Without lookups inside_ stays empty, and only the settings' limit can apply.
Watch::Watch(const Places& places, const WatchSettings& settings, WatchListener& listener)
    : places_(places),
      settings_(settings),
      listener_(listener),
      lookUp_(!places.empty() && (settings.visits || (settings.speeding && places.HasSpeedLimits()))) {}

void Watch::Add(std::span<const track::TrackRecord> records, std::uint32_t file) {
    if (!settings_.visits && !settings_.speeding) {
        return;
    }
    Point point;
    point.file = file;
    for (const track::TrackRecord& record : records) {
        const std::optional<std::int64_t> seconds = clock_.SecondsOf(record);
        // A point in the same second as the one before is kept; only an earlier one is dropped.
        if (!seconds || !IsPlace(record.lat(), record.lng()) || (havePoint_ && *seconds < lastSeconds_)) {
            continue;
        }
        point.record = record;
        point.seconds = *seconds;
        // Skipped records use up no index, so the numbers count accepted points only.
        point.index = index_++;
        // Take must run before havePoint_ is set, since it reads the flag to force a lookup for
        // the device's first point.
        Take(point);
        havePoint_ = true;
        lastSeconds_ = *seconds;
    }
    // A visit closed in this block may have left before the time already settled, in which case no
    // further callback is needed to release it.
    HandOutVisits(false);
}

void Watch::Take(const Point& point) {
    const std::int32_t lat = point.record.lat();
    const std::int32_t lon = point.record.lng();
    // An unchanged position keeps inside_ as it is, which spares a standing vehicle even the
    // distance check.
    if (lookUp_ && (!havePoint_ || lat != lastLat_ || lon != lastLon_)) {
        // Within the last answer's clearance it is the answer.
        const double dx = (double(lon) - lookedLon_) * clearance_.east;
        const double dy = (double(lat) - lookedLat_) * Places::kMetresPerMillionth;
        if (dx * dx + dy * dy >= clearance_.metres * clearance_.metres) {
            const std::uint64_t cell = Places::CellKey(lat, lon);
            // Neighbouring points mostly share a cell, so the filed places are fetched again only
            // when the key changes.
            if (cell != cell_) {
                cell_ = cell;
                filed_ = &places_.Filed(cell);
            }
            places_.Containing(lat, lon, *filed_, inside_);
            // Worked out where the vehicle stands (its fix drifting a few
            // metres a record); a moving one is looked up every record, and
            // so is one standing on a place's edge, where the clearance is
            // less than the drift: worked out again once it has moved on.
            clearance_ = Places::Clearance{};
            // The tight position stays where the clearance was worked out and does not follow the
            // drift. With 4 m found there, for example, later standing points less than 200
            // millionths away on both axes (about 22 m of latitude) skip the computation.
            if (point.record.speed() == 0 &&
                !(tight_ && std::abs(lat - tightLat_) < kTightMillionths && std::abs(lon - tightLon_) < kTightMillionths)) {
                clearance_ = places_.ClearanceAt(lat, lon);
                tight_ = clearance_.metres < kTightMetres;
                tightLat_ = lat;
                tightLon_ = lon;
            }
            lookedLat_ = lat;
            lookedLon_ = lon;
        }
    }
    lastLat_ = lat;
    lastLon_ = lon;
    if (settings_.visits) {
        Visits(point, inside_);
    }
    if (settings_.speeding) {
        Speeding(point, inside_);
    }
}

// Merges the open visits with the places now inside. Both lists must ascend by place number; the
// merged list then does too, ready for the next point.
void Watch::Visits(const Point& point, const std::vector<std::uint32_t>& inside) {
    if (open_.empty() && inside.empty()) {
        return;
    }
    // Most points: still inside the same places, none left for a while.
    if (open_.size() == inside.size()) {
        bool same = true;
        for (std::size_t k = 0; k < inside.size() && same; ++k) {
            // A visit with outsideSince set has to take the long way, where a return clears the
            // mark or the gap closes the visit.
            same = open_[k].visit.place == inside[k] && !open_[k].outsideSince;
        }
        if (same) {
            for (Open& open : open_) {
                open.visit.leave = point;
            }
            return;
        }
    }
    closing_.clear();
    std::vector<Open>& next = next_;
    next.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < open_.size() || j < inside.size()) {
        // This test comes before the matching, so a return after too long a gap starts a new
        // visit. With the first point outside at 110, a return at 229 continues the visit, while
        // one at 230 closes it and leaves inside[j] to open another.
        if (i < open_.size() && open_[i].outsideSince && point.seconds - *open_[i].outsideSince >= kVisitGapSeconds) {
            // Outside long enough: the visit ended at its last point inside.
            Close(open_[i++]);
            continue;
        }
        if (j == inside.size() || (i < open_.size() && open_[i].visit.place < inside[j])) {
            Open& open = open_[i++];
            // Only the first point outside sets the mark; moving it at later points would keep the
            // gap from ever being reached.
            if (!open.outsideSince) {
                open.outsideSince = point.seconds;
            }
            next.push_back(std::move(open));
        } else if (i == open_.size() || inside[j] < open_[i].visit.place) {
            Open open;
            open.visit.place = inside[j++];
            open.visit.arrive = point;
            open.visit.leave = point;
            next.push_back(std::move(open));
        } else {
            Open& open = open_[i++];
            ++j;
            open.visit.leave = point;
            open.outsideSince.reset();
            next.push_back(std::move(open));
        }
    }
    open_.swap(next);
    next.clear();
    if (!closing_.empty()) {
        // Visits closed at one point come out of the merge in place order, whereas ended_ is kept
        // in order of leaving.
        std::sort(closing_.begin(), closing_.end(), [](const Visit& a, const Visit& b) {
            return std::tie(a.leave.seconds, a.arrive.seconds, a.place) <
                   std::tie(b.leave.seconds, b.arrive.seconds, b.place);
        });
        ended_.insert(ended_.end(), closing_.begin(), closing_.end());
        closing_.clear();
    }
}

// The time spent outside before closing does not count, as the length runs to leave. A visit that
// is too short is dropped here and never reaches ended_.
void Watch::Close(Open& open) {
    Visit& visit = open.visit;
    visit.seconds = visit.leave.seconds - visit.arrive.seconds;
    if (visit.seconds >= settings_.visitSeconds) {
        closing_.push_back(std::move(visit));
    }
}

void Watch::HandOutVisits(bool all) {
    // Stopping at the first unsettled visit keeps the order, and is enough because ended_ ascends
    // by leave time.
    while (!ended_.empty() && (all || (settledUntil_ && ended_.front().leave.seconds <= *settledUntil_))) {
        Visit& visit = ended_.front();
        visit.stoppedSeconds = 0;
        for (const auto& [first, last] : stops_) {
            // Clips the stop to the visit: a visit from 100 to 400 and a stop from 50 to 250 share
            // 100 to 250, which adds 150 seconds.
            const std::int64_t from = std::max(first, visit.arrive.seconds);
            const std::int64_t to = std::min(last, visit.leave.seconds);
            if (to > from) {
                visit.stoppedSeconds += to - from;
            }
        }
        // The reference given to the listener is good only during the call, as the visit is popped
        // right after it.
        listener_.OnVisit(visit);
        ended_.pop_front();
    }
    // The stops that no visit open or to come can overlap.
    std::int64_t earliest = lastSeconds_;
    for (const Open& open : open_) {
        earliest = std::min(earliest, open.visit.arrive.seconds);
    }
    for (const Visit& visit : ended_) {
        earliest = std::min(earliest, visit.arrive.seconds);
    }
    while (!stops_.empty() && stops_.front().second < earliest) {
        stops_.pop_front();
    }
}

// The bound only moves forward, so a callback with an earlier time cannot withdraw what is already
// settled.
void Watch::Settled(std::int64_t seconds) {
    settledUntil_ = settledUntil_ ? std::max(*settledUntil_, seconds) : seconds;
}

void Watch::OnTrip(const Trip& trip) {
    Settled(trip.end.seconds);
    HandOutVisits(false);
}

// A stop still to come begins at `seconds` or later, where a visit that has
// left by then ends: it cannot overlap one.
void Watch::OnSettled(std::int64_t seconds) {
    Settled(seconds);
    if (!ended_.empty()) {
        HandOutVisits(false);
    }
}

void Watch::OnStop(const Stop& stop) {
    Settled(stop.last.seconds);
    // The stop must be stored before visits are handed out below, or those it has just settled
    // would miss its seconds. A stop of zero length would add nothing and is not stored.
    if (settings_.visits && stop.last.seconds > stop.first.seconds) {
        stops_.emplace_back(stop.first.seconds, stop.last.seconds);
    }
    HandOutVisits(false);
}

void Watch::Speeding(const Point& point, const std::vector<std::uint32_t>& inside) {
    std::uint32_t limit = settings_.speedLimit;
    if (places_.HasSpeedLimits()) {
        // The settings' limit is only a fallback: a place's own limit replaces it even when
        // higher. Inside places with 500 and 300, the limit is 300.
        std::optional<std::uint32_t> lowest;
        for (const std::uint32_t i : inside) {
            if (const std::optional<std::uint32_t> own = places_[i].speedLimit) {
                lowest = lowest ? std::min(*lowest, *own) : *own;
            }
        }
        limit = lowest.value_or(limit);
    }
    const std::uint32_t speed = point.record.speed();
    if (limit == 0) {
        // No limit here: only places have theirs.
        EndStretch();
        return;
    }
    // The stretch ends at its own last point, not at this one. If only the limit changed or the
    // gap was too long, and the speed is still above the limit, this same point starts the next
    // stretch. A gap of exactly 60 seconds does not break it.
    if (stretch_ && (speed <= limit || limit != stretch_->limit ||
                     point.seconds - stretch_->end.seconds > kStretchGapSeconds)) {
        EndStretch();
    }
    if (speed <= limit) {
        return;
    }
    if (!stretch_) {
        stretch_.emplace();
        stretch_->start = point;
        stretch_->limit = limit;
        stretchPath_ = PathLength{};
    }
    Stretch& stretch = *stretch_;
    stretch.end = point;
    ++stretch.points;
    stretch.speedSum += speed;
    // The strict comparison leaves top at the earliest of several points with equal speed.
    if (stretch.points == 1 || speed > stretch.maxSpeed) {
        stretch.maxSpeed = speed;
        stretch.top = point;
    }
    stretch.line.emplace_back(point.record.lat(), point.record.lng());
    stretchPath_.Add(point.record.lat(), point.record.lng());
}

// A stretch of a single point lasts 0 seconds, so with speedingSeconds at 1 or more it is dropped.
// Calling this with no stretch open does nothing.
void Watch::EndStretch() {
    if (!stretch_) {
        return;
    }
    Stretch& stretch = *stretch_;
    stretch.seconds = stretch.end.seconds - stretch.start.seconds;
    stretch.gpsKm = stretchPath_.Km();
    if (stretch.seconds >= settings_.speedingSeconds) {
        listener_.OnStretch(stretch);
    }
    stretch_.reset();
}

// Visits still open end at their last point inside, even if the vehicle had been outside for less
// than the gap. The journey must have finished first, since everything is handed out here with the
// stops known so far.
void Watch::Finish() {
    closing_.clear();
    for (Open& open : open_) {
        Close(open);
    }
    open_.clear();
    std::sort(closing_.begin(), closing_.end(), [](const Visit& a, const Visit& b) {
        return std::tie(a.leave.seconds, a.arrive.seconds, a.place) <
               std::tie(b.leave.seconds, b.arrive.seconds, b.place);
    });
    ended_.insert(ended_.end(), closing_.begin(), closing_.end());
    closing_.clear();
    HandOutVisits(true);
    EndStretch();
    stops_.clear();
    settledUntil_.reset();
    inside_.clear();
    // Forgetting the cell makes the next device fetch its filed places afresh. The last position
    // needs no reset, because havePoint_ being false already forces the lookup.
    cell_.reset();
    tight_ = false;
    clearance_ = Places::Clearance{};
    clock_ = Clock{};
    havePoint_ = false;
    lastSeconds_ = 0;
    index_ = 0;
}

// Visits closed but still waiting for their stops count as well as open ones. Files are compared
// by where a visit or stretch begins, not where it has got to.
std::optional<std::uint32_t> Watch::FirstOpenFile() const noexcept {
    std::optional<std::uint32_t> first;
    const auto consider = [&](std::uint32_t file) { first = first ? std::min(*first, file) : file; };
    for (const Open& open : open_) {
        consider(open.visit.arrive.file);
    }
    for (const Visit& visit : ended_) {
        consider(visit.arrive.file);
    }
    if (stretch_) {
        consider(stretch_->start.file);
    }
    return first;
}

}  // namespace journey
