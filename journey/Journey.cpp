#include "journey/Journey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>

#include "journey/Distance.h"
#include "journey/Fuel.h"
#include "journey/Instant.h"
#include "journey/Place.h"
#include "journey/Ring.h"

namespace journey {

// A point with what the rules work out from it.
struct Entry {
    Point point;            // with its leg from the point before
    // Its place; the cosine of its latitude is worked out when a question
    // of the radius needs it, or at once when legs are measured.
    mutable Spot spot;
    mutable bool haveCosine = false;

    const Spot& Measured() const noexcept {
        if (!haveCosine) {
            spot = Spot::Of(spot.lat, spot.lon);
            haveCosine = true;
        }
        return spot;
    }
};

struct Journey::State {
    State(const Settings& settings_, Listener& listener_)
        : settings(settings_), listener(listener_), radius(settings_.stopRadiusMetres / 1000), fuel(settings_) {}

    const Settings settings;
    Listener& listener;
    const Radius radius;
    Counts counts;

    // The last point taken (its place only while legs are measured).
    bool havePoint = false;
    std::int64_t lastSeconds = 0;
    Spot last;
    Cosines cosines;
    // The points of the records being taken (see Take).
    static constexpr std::size_t kPiece = 256;
    struct Picked {
        const track::TrackRecord* record;
        std::int64_t seconds;
        double leg;   // from the point before, when known (else NaN)
    };
    // Whether a record that is a place has been left out since the last
    // point: a place before a record in its file is then not that point.
    bool placeLeftOut = false;
    std::array<Picked, kPiece> piece;
    std::array<Spot, kPiece + 1> spots;
    std::array<double, kPiece> legs;

    // Points waiting for the readings after them (the median is centred).
    std::array<Entry, 4> waiting;   // a ring: the first at waitingHead
    std::size_t waitingHead = 0;
    std::size_t waitingCount = 0;
    Clock clock;
    std::array<std::uint32_t, 2> readingsBefore{};  // raw readings of the two points before waiting[0]
    std::size_t pointsBefore = 0;                    // how many of those there are (0 to 2)

    enum class Mode { kNone, kMoving, kStopped };
    Mode mode = Mode::kNone;
    // Moving: the points not yet known to be moving or stopped, all within the
    // radius of the first, spanning less than the stop time.
    Ring<Entry> window;
    // The window's box: the points with the least and largest latitude and
    // longitude, each list in window order, for an answer for the whole
    // window at once (a burst of points near each other, many a second).
    struct Extreme {
        std::uint64_t index;
        std::int32_t value;
    };
    std::array<std::deque<Extreme>, 4> extremes;   // least lat, largest lat, least lon, largest lon
    Entry tripStart;
    bool tripPlacesSent = false;
    double tripKm = 0;
    std::uint32_t tripMaxSpeed = 0;
    // Stopped.
    Entry stopFirst;
    Entry stopLast;
    double stopKm = 0;
    FuelEventFinder fuel;
    // The last time OnSettled gave.
    std::optional<std::int64_t> settled;

    // Up to kPiece records, with their legs from the file's place before
    // (or none).
    void Take(std::span<const track::TrackRecord> records, std::uint32_t file, std::span<const double> placeLegs);
    void Smooth();
    Entry& Waiting(std::size_t i) noexcept { return waiting[(waitingHead + i) % waiting.size()]; }
    void Place(Entry& entry);
    void Settle();
    void TripTakes(const Entry& entry);
    void Confirm();
    void EndTrip(const Entry& end);
    void EndStop();
    void Finish();
    void TellSettled();

    void Push(const Entry& entry);
    bool AllWithin();

    bool Within(const Entry& anchor, const Entry& entry) const noexcept {
        if (const std::optional<bool> answer =
                radius.HoldsWithoutCosines(anchor.spot.lat, anchor.spot.lon, entry.spot.lat, entry.spot.lon)) {
            return *answer;
        }
        return radius.Holds(anchor.Measured(), entry.Measured());
    }
};

// Takes records a piece at a time: first which of them are points, then the
// legs between those points all at once (their arithmetic then overlaps),
// or only those not given, then each point in turn.
void Journey::State::Take(std::span<const track::TrackRecord> records, std::uint32_t file,
                          std::span<const double> placeLegs) {
    const bool hadPoint = havePoint;
    std::size_t count = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const track::TrackRecord& record = records[r];
        ++counts.records;
        const std::optional<std::int64_t> seconds = clock.SecondsOf(record);
        if (!seconds) {
            ++counts.unrealDates;
            placeLeftOut = placeLeftOut || IsPlace(record.lat(), record.lng());
            continue;
        }
        if (!IsPlace(record.lat(), record.lng())) {
            ++counts.notPlaces;
            continue;
        }
        if (havePoint && *seconds < lastSeconds) {
            ++counts.backwards;
            placeLeftOut = true;
            continue;
        }
        // The file's place before this one is the last point unless a place
        // was left out between them, or the last point lies in another file
        // (the leg given is then NaN, or a place was left out).
        const double leg = !placeLegs.empty() && havePoint && !placeLeftOut ? placeLegs[r]
                                                                          : std::numeric_limits<double>::quiet_NaN();
        placeLeftOut = false;
        havePoint = true;
        lastSeconds = *seconds;
        piece[count++] = Picked{&record, *seconds, leg};
    }
    if (count == 0) {
        return;
    }
    // spots[0] is the point before the piece's first (none for the
    // journey's first point), legs[i] the leg to piece[i].
    if (settings.measureKm) {
        spots[0] = last;
        for (std::size_t i = 0; i < count; ++i) {
            spots[i + 1] = cosines.Of(piece[i].record->lat(), piece[i].record->lng());
        }
        if (placeLegs.empty()) {
            GreatCircleLegs(std::span(spots).first(count + 1), std::span(legs).first(count));
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const double leg = piece[i].leg;
                legs[i] = std::isnan(leg) ? GreatCircleKm(spots[i], spots[i + 1]) : leg;
            }
        }
        if (!hadPoint) {
            legs[0] = 0;
        }
        last = spots[count];
    }
    for (std::size_t i = 0; i < count; ++i) {
        const track::TrackRecord& record = *piece[i].record;
        Entry& entry = Waiting(waitingCount++);
        entry.point.record = record;
        entry.point.seconds = piece[i].seconds;
        entry.point.file = file;
        entry.point.index = counts.points++;
        entry.point.fuel.reset();
        if (settings.measureKm) {
            entry.spot = spots[i + 1];
            entry.haveCosine = true;
            entry.point.legKm = legs[i];
        } else {
            entry.spot = Spot{record.lat(), record.lng(), 1};
            entry.haveCosine = false;
            entry.point.legKm = 0;
        }
        if (waitingCount == 3) {
            Smooth();
        }
    }
}

// Gives waiting[0] its level, from the readings around it, and places it.
// At the ends of the track the five shrink alike on both sides, so that a
// level that only falls or only rises is kept as read.
void Journey::State::Smooth() {
    const std::size_t reach = std::min({pointsBefore, waitingCount - 1, std::size_t{2}});
    std::array<std::uint32_t, 5> readings{};
    std::size_t count = 0;
    for (std::size_t i = 2 - reach; i < 2; ++i) {
        readings[count++] = readingsBefore[i];
    }
    for (std::size_t i = 0; i <= reach; ++i) {
        readings[count++] = Waiting(i).point.record.fuel();
    }
    Entry& entry = Waiting(0);
    entry.point.fuel = MedianLevel(std::span(readings).first(count));
    readingsBefore = {readingsBefore[1], entry.point.record.fuel()};
    pointsBefore = std::min<std::size_t>(pointsBefore + 1, 2);
    waitingHead = (waitingHead + 1) % waiting.size();
    --waitingCount;
    Place(entry);   // its slot is taken again only by the next record
}

void Journey::State::Place(Entry& entry) {
    switch (mode) {
    case Mode::kNone:
        tripStart = entry;
        tripPlacesSent = false;
        tripKm = 0;
        tripMaxSpeed = entry.point.record.speed();
        Push(entry);
        mode = Mode::kMoving;
        return;
    case Mode::kStopped:
        if (Within(stopFirst, entry)) {
            stopLast = entry;
            stopKm += entry.point.legKm;
            fuel.Add(entry.point, listener);
            return;
        }
        EndStop();
        tripStart = stopLast;
        tripPlacesSent = false;
        tripKm = 0;
        tripMaxSpeed = stopLast.point.record.speed();
        mode = Mode::kMoving;
        Push(entry);
        return;
    case Mode::kMoving:
        break;
    }
    if (!Within(window.front(), entry)) {
        Push(entry);
        Settle();
        return;
    }
    Push(entry);
    if (entry.point.seconds - window.front().point.seconds >= settings.stopSeconds) {
        Confirm();
    } else if (window.size() > kMaxPendingPoints) {
        // A burst of points within the stop time: take the older half as moving.
        for (std::size_t i = window.size() / 2; i > 0; --i) {
            TripTakes(window.front());
            window.pop_front();
        }
        Settle();
    }
}

// Drops first points of the window until the first one holds every other
// within the radius; that one is a stop once they span the stop time.
void Journey::State::Settle() {
    while (!window.empty()) {
        const Entry& anchor = window.front();
        // The newest points first: the one just placed is the one most
        // likely out of the radius.
        bool all = AllWithin();
        for (std::size_t i = window.size() - 1; !all && i > 0; --i) {
            if (!Within(anchor, window[i])) {
                break;
            }
            all = i == 1;
        }
        if (all || window.size() == 1) {
            if (window.back().point.seconds - anchor.point.seconds >= settings.stopSeconds) {
                Confirm();
            }
            return;
        }
        TripTakes(window.front());
        window.pop_front();
    }
}

// A point of the current trip, after its start.
void Journey::State::TripTakes(const Entry& entry) {
    if (entry.point.index == tripStart.point.index) {
        return;
    }
    if (!tripPlacesSent) {
        listener.OnTripPlace(tripStart.point);
        tripPlacesSent = true;
    }
    listener.OnTripPlace(entry.point);
    tripKm += entry.point.legKm;
    tripMaxSpeed = std::max(tripMaxSpeed, entry.point.record.speed());
}

void Journey::State::Push(const Entry& entry) {
    if (window.empty()) {
        for (std::deque<Extreme>& list : extremes) {
            list.clear();
        }
    }
    window.push_back(entry);
    const std::array<std::int32_t, 4> values{entry.spot.lat, entry.spot.lat, entry.spot.lon, entry.spot.lon};
    for (std::size_t i = 0; i < extremes.size(); ++i) {
        std::deque<Extreme>& list = extremes[i];
        const bool least = i % 2 == 0;
        // A point that the new one passes can be the window's extreme no more.
        while (!list.empty() && (least ? list.back().value >= values[i] : list.back().value <= values[i])) {
            list.pop_back();
        }
        list.push_back({entry.point.index, values[i]});
    }
}

// Whether the window's box lies within the radius of its first point, so
// that every point of it does (see Radius::HoldsBox).
bool Journey::State::AllWithin() {
    const std::uint64_t first = window.front().point.index;
    for (std::deque<Extreme>& list : extremes) {
        while (list.front().index < first) {   // left the window
            list.pop_front();
        }
    }
    const Entry& anchor = window.front();
    return radius.HoldsBox(anchor.spot.lat, anchor.spot.lon, extremes[0].front().value, extremes[1].front().value,
                           extremes[2].front().value, extremes[3].front().value);
}

// The window's first point begins a stop.
void Journey::State::Confirm() {
    EndTrip(window.front());
    mode = Mode::kStopped;
    stopFirst = window.front();
    stopKm = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        if (i != 0) {
            stopKm += window[i].point.legKm;
        }
        fuel.Add(window[i].point, listener);
    }
    stopLast = window.back();
    window.clear();
}

void Journey::State::EndTrip(const Entry& end) {
    if (end.point.index == tripStart.point.index) {
        return;  // the track began in a stop
    }
    TripTakes(end);
    Trip trip;
    trip.start = tripStart.point;
    trip.end = end.point;
    trip.seconds = end.point.seconds - tripStart.point.seconds;
    trip.gpsKm = tripKm;
    const std::uint32_t from = tripStart.point.record.mileage();
    const std::uint32_t to = end.point.record.mileage();
    if (to >= from) {
        trip.mileage = to - from;
    }
    trip.maxSpeed = tripMaxSpeed;
    if (trip.seconds > 0 && settings.measureKm) {
        trip.averageKmh = tripKm * 3600 / static_cast<double>(trip.seconds);
    }
    if (trip.start.fuel && trip.end.fuel) {
        trip.fuelUsed = static_cast<std::int32_t>(*trip.start.fuel) - static_cast<std::int32_t>(*trip.end.fuel);
    }
    listener.OnTrip(trip);
}

void Journey::State::EndStop() {
    fuel.End(listener);
    Stop stop;
    stop.first = stopFirst.point;
    stop.last = stopLast.point;
    stop.seconds = stopLast.point.seconds - stopFirst.point.seconds;
    stop.gpsKm = stopKm;
    listener.OnStop(stop);
}

void Journey::State::Finish() {
    while (waitingCount > 0) {
        Smooth();
    }
    if (mode == Mode::kMoving) {
        const Entry end = window.back();
        window.pop_back();
        for (std::size_t i = 0; i < window.size(); ++i) {
            TripTakes(window[i]);
        }
        EndTrip(end);
    } else if (mode == Mode::kStopped) {
        EndStop();
    }
}

// The earliest point that a stop still to come can begin at: the first of
// the window while moving, the stop's own first point while stopped, the
// first point waiting before any is placed.
void Journey::State::TellSettled() {
    std::optional<std::int64_t> from;
    switch (mode) {
    case Mode::kNone:
        if (waitingCount > 0) {
            from = Waiting(0).point.seconds;
        }
        break;
    case Mode::kMoving:
        from = window.empty() ? tripStart.point.seconds : window.front().point.seconds;
        break;
    case Mode::kStopped:
        from = stopFirst.point.seconds;
        break;
    }
    if (from && (!settled || *from > *settled)) {
        settled = from;
        listener.OnSettled(*from);
    }
}

Journey::Journey(const Settings& settings, Listener& listener)
    : state_(std::make_unique<State>(settings, listener)) {}

Journey::~Journey() = default;

void Journey::Add(std::span<const track::TrackRecord> records, std::uint32_t file,
                  std::span<const double> placeLegs) {
    while (!records.empty()) {
        const std::size_t count = std::min(records.size(), State::kPiece);
        state_->Take(records.first(count), file, placeLegs.first(placeLegs.empty() ? 0 : count));
        records = records.subspan(count);
        if (!placeLegs.empty()) {
            placeLegs = placeLegs.subspan(count);
        }
        state_->TellSettled();
    }
}

void Journey::Finish() {
    state_->Finish();
    state_ = std::make_unique<State>(state_->settings, state_->listener);
}

std::optional<std::uint32_t> Journey::FirstOpenFile() const noexcept {
    switch (state_->mode) {
    case State::Mode::kNone:
        if (state_->waitingCount > 0) {
            return state_->Waiting(0).point.file;
        }
        return std::nullopt;
    case State::Mode::kMoving:
        return state_->tripStart.point.file;
    case State::Mode::kStopped:
        return state_->stopFirst.point.file;
    }
    return std::nullopt;
}

const Counts& Journey::counts() const noexcept { return state_->counts; }

}  // namespace journey
