#include "journey/Journey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "journey/Fuel.h"

namespace journey {

namespace {

constexpr double kEarthRadiusKm = 6371.0088;  // the mean radius (IUGG)
constexpr double kRadiansPerMillionth = 3.14159265358979323846 / 180e6;

bool IsLeapYear(unsigned year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The record's date and time in seconds since 1970 when it names an instant
// of the Gregorian calendar.
std::optional<std::int64_t> SecondsOf(const track::TrackRecord& record) noexcept {
    static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned year = record.year();
    const unsigned month = record.month();
    const unsigned day = record.day();
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && IsLeapYear(year)) ||
        record.hour() > 23 || record.minute() > 59 || record.second() > 59) {
        return std::nullopt;
    }
    // Days from 1970-01-01, counting years from March so that a leap day ends its year.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    const std::int64_t era = y / 400;  // record years are 2000 to 2063
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t days = era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    return days * 86400 + record.hour() * 3600 + record.minute() * 60 + record.second();
}

// A place: on the earth, and not exactly 0,0 (what a tracker without a fix writes).
bool IsPlace(std::int32_t lat, std::int32_t lon) noexcept {
    return lat >= -90'000'000 && lat <= 90'000'000 && lon >= -180'000'000 && lon <= 180'000'000 &&
           (lat != 0 || lon != 0);
}

}  // namespace

// A point with what the rules work out from it.
struct Entry {
    Point point;
    double legKm = 0;       // from the point before
    double cosLat = 1;
};

struct Journey::State {
    State(const Settings& settings_, Listener& listener_)
        : settings(settings_),
          listener(listener_),
          radiusHalfChord(RadiusHalfChord(settings_.stopRadiusMetres / 1000)),
          fuel(settings_) {}

    // The haversine of the radius' angle; a radius of half the earth's
    // circumference or more holds every place.
    static double RadiusHalfChord(double km) noexcept {
        const double halfAngle = km / kEarthRadiusKm / 2;
        if (halfAngle >= 3.14159265358979323846 / 2) {
            return 1;
        }
        const double s = std::sin(halfAngle);
        return s * s;
    }

    const Settings settings;
    Listener& listener;
    const double radiusHalfChord;
    Counts counts;

    // The last point taken.
    bool havePoint = false;
    std::int64_t lastSeconds = 0;
    std::int32_t lastLat = 0;
    std::int32_t lastLon = 0;
    double lastCos = 1;

    // Points waiting for the readings after them (the median is centred).
    std::array<Entry, 3> waiting;
    std::size_t waitingCount = 0;
    std::array<std::uint32_t, 2> readingsBefore{};  // raw readings of the two points before waiting[0]
    std::size_t pointsBefore = 0;                    // how many of those there are (0 to 2)

    enum class Mode { kNone, kMoving, kStopped };
    Mode mode = Mode::kNone;
    // Moving: the points not yet known to be moving or stopped, all within the
    // radius of the first, spanning less than the stop time.
    std::deque<Entry> window;
    Entry tripStart;
    bool tripPlacesSent = false;
    double tripKm = 0;
    std::uint32_t tripMaxSpeed = 0;
    // Stopped.
    Entry stopFirst;
    Entry stopLast;
    double stopKm = 0;
    FuelEventFinder fuel;

    void Take(const track::TrackRecord& record, std::uint32_t file);
    void Smooth();
    void Place(Entry& entry);
    void Settle();
    void TripTakes(const Entry& entry);
    void Confirm();
    void EndTrip(const Entry& end);
    void EndStop();
    void Finish();

    // Whether the entry lies within the radius of the anchor: the haversine
    // compared as it stands, before its arcsine.
    //
    // Most answers need no sine: sin(a) <= a for every a >= 0, and
    // sin(a) >= a (1 - a^2 / 6) while a is small, so the haversine lies just
    // below the same sum with the half angles themselves; only near the
    // radius, or for far places, is it worked out.
    bool Within(const Entry& anchor, const Entry& entry) const noexcept {
        const std::int32_t lat1 = anchor.point.record.lat();
        const std::int32_t lon1 = anchor.point.record.lng();
        const std::int32_t lat2 = entry.point.record.lat();
        const std::int32_t lon2 = entry.point.record.lng();
        const double halfLat = (lat2 - static_cast<double>(lat1)) * kRadiansPerMillionth / 2;
        const double halfLon = (lon2 - static_cast<double>(lon1)) * kRadiansPerMillionth / 2;
        const double cosines = anchor.cosLat * entry.cosLat;
        const double above = halfLat * halfLat + cosines * halfLon * halfLon;   // >= the haversine
        if (above <= radiusHalfChord) {
            return true;
        }
        constexpr double kSmall = 0.01;   // radians: then sin(a)^2 >= a^2 (1 - 0.01^2 / 3)
        if (std::abs(halfLat) <= kSmall && std::abs(halfLon) <= kSmall &&
            above * (1 - kSmall * kSmall / 3) > radiusHalfChord) {
            return false;
        }
        return HalfChord(lat1, lon1, anchor.cosLat, lat2, lon2, entry.cosLat) <= radiusHalfChord;
    }

    // The haversine of the angle between two places, given the cosines of
    // their latitudes: the square of half the chord on the unit sphere.
    static double HalfChord(std::int32_t lat1, std::int32_t lon1, double cos1, std::int32_t lat2, std::int32_t lon2,
                            double cos2) noexcept {
        const double sinLat = std::sin((lat2 - static_cast<double>(lat1)) * kRadiansPerMillionth / 2);
        const double sinLon = std::sin((lon2 - static_cast<double>(lon1)) * kRadiansPerMillionth / 2);
        return std::min(sinLat * sinLat + cos1 * cos2 * sinLon * sinLon, 1.0);
    }

    // The great-circle distance between two places (haversine).
    static double Haversine(std::int32_t lat1, std::int32_t lon1, double cos1, std::int32_t lat2,
                            std::int32_t lon2, double cos2) noexcept {
        if (lat1 == lat2 && lon1 == lon2) {
            return 0;
        }
        return 2 * kEarthRadiusKm * std::asin(std::sqrt(HalfChord(lat1, lon1, cos1, lat2, lon2, cos2)));
    }
};

void Journey::State::Take(const track::TrackRecord& record, std::uint32_t file) {
    ++counts.records;
    const std::optional<std::int64_t> seconds = SecondsOf(record);
    if (!seconds) {
        ++counts.unrealDates;
        return;
    }
    const std::int32_t lat = record.lat();
    const std::int32_t lon = record.lng();
    if (!IsPlace(lat, lon)) {
        ++counts.notPlaces;
        return;
    }
    if (havePoint && *seconds < lastSeconds) {
        ++counts.backwards;
        return;
    }
    Entry& entry = waiting[waitingCount++];
    entry.point.record = record;
    entry.point.seconds = *seconds;
    entry.point.file = file;
    entry.point.index = counts.points++;
    entry.point.fuel.reset();
    entry.cosLat = havePoint && lat == lastLat ? lastCos : std::cos(lat * kRadiansPerMillionth);
    entry.legKm = havePoint ? Haversine(lastLat, lastLon, lastCos, lat, lon, entry.cosLat) : 0;
    havePoint = true;
    lastSeconds = *seconds;
    lastLat = lat;
    lastLon = lon;
    lastCos = entry.cosLat;
    if (waitingCount == waiting.size()) {
        Smooth();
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
        readings[count++] = waiting[i].point.record.fuel();
    }
    Entry entry = waiting[0];
    entry.point.fuel = MedianLevel(std::span(readings).first(count));
    readingsBefore = {readingsBefore[1], entry.point.record.fuel()};
    pointsBefore = std::min<std::size_t>(pointsBefore + 1, 2);
    std::move(waiting.begin() + 1, waiting.begin() + static_cast<std::ptrdiff_t>(waitingCount), waiting.begin());
    --waitingCount;
    Place(entry);
}

void Journey::State::Place(Entry& entry) {
    switch (mode) {
    case Mode::kNone:
        tripStart = entry;
        tripPlacesSent = false;
        tripKm = 0;
        tripMaxSpeed = entry.point.record.speed();
        window.push_back(entry);
        mode = Mode::kMoving;
        return;
    case Mode::kStopped:
        if (Within(stopFirst, entry)) {
            stopLast = entry;
            stopKm += entry.legKm;
            fuel.Add(entry.point, listener);
            return;
        }
        EndStop();
        tripStart = stopLast;
        tripPlacesSent = false;
        tripKm = 0;
        tripMaxSpeed = stopLast.point.record.speed();
        mode = Mode::kMoving;
        window.push_back(entry);
        return;
    case Mode::kMoving:
        break;
    }
    if (!Within(window.front(), entry)) {
        window.push_back(entry);
        Settle();
        return;
    }
    window.push_back(entry);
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
        const bool allWithin = std::all_of(window.begin() + 1, window.end(),
                                           [&](const Entry& entry) { return Within(anchor, entry); });
        if (allWithin) {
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
    tripKm += entry.legKm;
    tripMaxSpeed = std::max(tripMaxSpeed, entry.point.record.speed());
}

// The window's first point begins a stop.
void Journey::State::Confirm() {
    EndTrip(window.front());
    mode = Mode::kStopped;
    stopFirst = window.front();
    stopKm = 0;
    for (const Entry& entry : window) {
        if (entry.point.index != stopFirst.point.index) {
            stopKm += entry.legKm;
        }
        fuel.Add(entry.point, listener);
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
    if (trip.seconds > 0) {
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
        for (const Entry& entry : window) {
            TripTakes(entry);
        }
        EndTrip(end);
    } else if (mode == Mode::kStopped) {
        EndStop();
    }
}

Journey::Journey(const Settings& settings, Listener& listener)
    : state_(std::make_unique<State>(settings, listener)) {}

Journey::~Journey() = default;

void Journey::Add(std::span<const track::TrackRecord> records, std::uint32_t file) {
    for (const track::TrackRecord& record : records) {
        state_->Take(record, file);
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
            return state_->waiting[0].point.file;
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
