// Trips, stops and fuel events on small tracks worked out by hand, and the
// rules' invariants on random tracks checked against a plain quadratic
// reading of the stop rule; then the days of a journey, by hand and on the
// same random tracks (the days add up to the trips).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "journey/Days.h"
#include "journey/Fuel.h"
#include "journey/Items.h"
#include "journey/Journey.h"
#include "journey/tests/Records.h"

namespace journey {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerMillionth = 6371008.8 * kPi / 180 / 1e6;  // of latitude
constexpr std::int32_t kOriginLat = 22'500'000;
constexpr std::int32_t kOriginLon = 114'000'000;

using test::Packed;
using test::PutWord;

track::TrackRecord Record(std::uint32_t packedTime, std::int32_t lat, std::int32_t lon, std::uint32_t speed,
                          std::uint32_t mileage, std::uint32_t fuel) {
    track::TrackRecord record;
    PutWord(record, 0, packedTime);
    PutWord(record, 4, speed | fuel << 14);
    PutWord(record, 8, mileage);
    PutWord(record, 40, static_cast<std::uint32_t>(lon));
    PutWord(record, 44, static_cast<std::uint32_t>(lat));
    return record;
}

// "25 08:30:00": the day of the month and the time of a point.
std::string When(const Point& point) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u %02u:%02u:%02u", point.record.day(), point.record.hour(),
                  point.record.minute(), point.record.second());
    return text;
}

std::string Level(std::uint32_t hundredths) {
    return std::to_string(hundredths / 100) + "." + std::to_string(hundredths / 10 % 10) +
           std::to_string(hundredths % 10);
}

// A vehicle that moves north (and east) in metres from the origin and writes
// a record every `step` seconds.
struct Vehicle {
    std::vector<track::TrackRecord> records;
    double north = 0;
    double east = 0;
    std::int64_t clock = 0;        // seconds from 2019-12-25 00:00:00
    double odometer = 100'000;     // metres
    std::uint32_t fuel = 5000;     // hundredths
    std::int64_t step = 10;

    std::int32_t Lat() const { return kOriginLat + static_cast<std::int32_t>(std::lround(north / kMetresPerMillionth)); }
    std::int32_t Lon() const {
        const double cosLat = std::cos(kOriginLat * kPi / 180e6);
        return kOriginLon + static_cast<std::int32_t>(std::lround(east / kMetresPerMillionth / cosLat));
    }
    void Write(std::uint32_t speedTenths = 0) {
        records.push_back(Record(Packed(clock), Lat(), Lon(), speedTenths,
                                 static_cast<std::uint32_t>(std::lround(odometer)), fuel));
    }
    // A record every step after the last one, up to `until` (seconds from
    // day 0's midnight), each that far further north.
    void Drive(std::int64_t until, double metresPerSecond, std::uint32_t burnPerRecord = 0) {
        while (clock + step <= until) {
            clock += step;
            north += metresPerSecond * static_cast<double>(step);
            odometer += metresPerSecond * static_cast<double>(step);
            fuel -= burnPerRecord;
            Write(static_cast<std::uint32_t>(std::lround(metresPerSecond * 36)));
        }
    }
    void Park(std::int64_t until) { Drive(until, 0); }
};

constexpr std::int64_t H(int hours, int minutes = 0, int seconds = 0) {
    return hours * 3600 + minutes * 60 + seconds;
}

// Writes every item down as a line of text, and checks the order rules that
// hold for every track.
struct Recorder final : Listener {
    std::vector<std::string> items;   // trips, stops and fuel events
    std::vector<Trip> trips;
    std::vector<Stop> stops;
    std::vector<FuelEvent> events;
    std::vector<std::vector<Point>> tripPlaces{{}};   // the places before each OnTrip
    std::vector<std::string> order;                   // "trip", "stop", "fuel" as handed out

    void OnTripPlace(const Point& point) override { tripPlaces.back().push_back(point); }
    void OnTrip(const Trip& trip) override {
        items.push_back("trip " + When(trip.start) + " " + When(trip.end));
        trips.push_back(trip);
        tripPlaces.emplace_back();
        order.push_back("trip");
    }
    void OnStop(const Stop& stop) override {
        items.push_back("stop " + When(stop.first) + " " + When(stop.last));
        stops.push_back(stop);
        order.push_back("stop");
    }
    void OnFuelEvent(const FuelEvent& event) override {
        items.push_back(std::string(event.kind == FuelKind::kFill ? "fill " : "drain ") + When(event.start) + " " +
                        When(event.end) + " " + Level(event.before) + " " + Level(event.after));
        events.push_back(event);
        order.push_back("fuel");
    }
};

struct Outcome {
    Recorder recorder;
    Counts counts;
};

// The records of each file fed in turn to one journey, then Finish.
Outcome Feed(const std::vector<std::vector<track::TrackRecord>>& files, const Settings& settings = {}) {
    Outcome run;
    Journey journey(settings, run.recorder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        journey.Add(files[i], static_cast<std::uint32_t>(i));
    }
    run.counts = journey.counts();
    journey.Finish();
    return run;
}

Outcome Feed(const std::vector<track::TrackRecord>& records, const Settings& settings = {}) {
    return Feed(std::vector<std::vector<track::TrackRecord>>{records}, settings);
}

// --- The hand-worked tracks -------------------------------------------------
// Vehicles drive at 25 m/s: 250 m between records, beyond the 200 m radius,
// so that a stop begins exactly where the vehicle parked.

struct Case {
    const char* name;
    std::vector<std::vector<track::TrackRecord>> files;
    std::vector<std::string> items;   // trips and stops, then fuel events, each in time order
};

std::vector<std::string> TripsAndStopsThenEvents(const Recorder& recorder) {
    std::vector<std::string> lines;
    for (const std::string& item : recorder.items) {
        if (item.starts_with("trip") || item.starts_with("stop")) lines.push_back(item);
    }
    for (const std::string& item : recorder.items) {
        if (item.starts_with("fill") || item.starts_with("drain")) lines.push_back(item);
    }
    return lines;
}

std::vector<Case> HandWorkedCases() {
    std::vector<Case> cases;
    {
        // Drive for half an hour, park until noon, drive 20 minutes more.
        Vehicle v;
        v.clock = H(8);
        v.Write();
        v.Drive(H(8, 30), 25, 2);
        v.Park(H(12));
        v.Drive(H(12, 20), 25, 2);
        cases.push_back({"drive, park, drive", {v.records},
                         {"trip 25 08:00:00 25 08:30:00", "stop 25 08:30:00 25 12:00:00",
                          "trip 25 12:00:00 25 12:20:00"}});
    }
    {
        // Parked for an hour, the fix wandering up to 50 m either way.
        Vehicle v;
        v.clock = H(10);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-50, 50);
        while (v.clock <= H(11)) {
            v.north = jitter(random);
            v.east = jitter(random);
            v.Write();
            v.clock += 10;
        }
        cases.push_back({"parked jitter of 50 m", {v.records}, {"stop 25 10:00:00 25 11:00:00"}});
    }
    {
        // Parked at six in the evening, the tracker asleep from 18:01 to 02:00.
        Vehicle v;
        v.clock = H(17, 30);
        v.Write();
        v.Drive(H(18), 25);
        v.Park(H(18, 1));
        v.clock = H(24 + 2);
        v.Write();
        v.Park(H(24 + 2, 10));
        v.Drive(H(24 + 2, 30), 25);
        cases.push_back({"tracker asleep while parked", {v.records},
                         {"trip 25 17:30:00 25 18:00:00", "stop 25 18:00:00 26 02:10:00",
                          "trip 26 02:10:00 26 02:30:00"}});
    }
    {
        // Parked, moved 150 m across the car park in a minute, parked again.
        Vehicle v;
        v.clock = H(9);
        v.Write();
        v.Park(H(9, 30));
        v.Drive(H(9, 31), 2.5);
        v.Park(H(10));
        cases.push_back({"150 m inside a car park", {v.records}, {"stop 25 09:00:00 25 10:00:00"}});
    }
    {
        // Stopped at a station: 20.00 for three minutes, 60.00 a minute later.
        Vehicle v;
        v.clock = H(7, 40);
        v.fuel = 2600;
        v.Write();
        v.Drive(H(7, 50), 25, 10);   // 20.00 on arrival
        v.Park(H(7, 53));
        for (std::uint32_t level : {2667u, 3333u, 4000u, 4667u, 5333u}) {
            v.clock += 10;
            v.fuel = level;
            v.Write();
        }
        v.fuel = 6000;
        v.Park(H(8, 0));
        v.Drive(H(8, 10), 25, 2);
        cases.push_back({"a fill of 40 at a station", {v.records},
                         {"trip 25 07:40:00 25 07:50:00", "stop 25 07:50:00 25 08:00:00",
                          "trip 25 08:00:00 25 08:10:00", "fill 25 07:53:00 25 07:54:00 20.00 60.00"}});
    }
    {
        // Parked all night; at two 25.00 go in four minutes, evenly.
        Vehicle v;
        v.clock = H(1);
        v.Write();
        v.Park(H(2));
        for (int k = 1; k <= 24; ++k) {
            v.clock += 10;
            v.fuel = static_cast<std::uint32_t>(5000 - std::lround(2500.0 * k / 24));
            v.Write();
        }
        v.Park(H(3));
        cases.push_back({"a slow drain of 25 at night", {v.records},
                         {"stop 25 01:00:00 25 03:00:00", "drain 25 02:00:00 25 02:04:00 50.00 25.00"}});
    }
    {
        // Fuel sloshing while driving: noise of 0.5 and a dip of 8.00 for a
        // minute on a hill; the median keeps the dip. Moving, so no event.
        Vehicle v;
        v.clock = H(14);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> noise(-50, 50);
        for (; v.clock <= H(14, 20); v.clock += 10) {
            v.north += 250;
            const bool hill = v.clock >= H(14, 10) && v.clock < H(14, 11);
            v.fuel = static_cast<std::uint32_t>(4000 + noise(random) - (hill ? 800 : 0));
            v.Write(900);
        }
        cases.push_back({"fuel slosh while driving", {v.records}, {"trip 25 14:00:00 25 14:20:00"}});
    }
    {
        // A day split over two files: parked from 23:30 to 07:00.
        Vehicle v;
        v.clock = H(23);
        v.Write();
        v.Drive(H(23, 30), 25);
        v.Park(H(23, 59, 50));
        std::vector<track::TrackRecord> first = v.records;
        v.records.clear();
        v.Park(H(24 + 7));
        v.Drive(H(24 + 7, 30), 25);
        cases.push_back({"a stop across midnight in two files", {first, v.records},
                         {"trip 25 23:00:00 25 23:30:00", "stop 25 23:30:00 26 07:00:00",
                          "trip 26 07:00:00 26 07:30:00"}});
    }
    return cases;
}

TEST(Journey, HandWorkedTracks) {
    for (const Case& c : HandWorkedCases()) {
        SCOPED_TRACE(c.name);
        const Outcome run = Feed(c.files);
        EXPECT_EQ(TripsAndStopsThenEvents(run.recorder), c.items);
    }
}

TEST(Journey, DriveParkDriveFigures) {
    const Case c = HandWorkedCases()[0];
    const Outcome run = Feed(c.files);
    ASSERT_EQ(run.recorder.trips.size(), 2u);
    const Trip& trip = run.recorder.trips[0];
    // 180 legs of 250 m; the odometer counts the same metres.
    EXPECT_NEAR(trip.gpsKm, 45.0, 0.002);
    EXPECT_EQ(trip.mileage, 45'000u);
    EXPECT_EQ(trip.seconds, 1800);
    EXPECT_EQ(trip.maxSpeed, 900u);
    ASSERT_TRUE(trip.averageKmh);
    EXPECT_NEAR(*trip.averageKmh, 90.0, 0.01);
    // 2.00 burnt each record from 50.00: 180 records later 46.40.
    EXPECT_EQ(trip.start.fuel, 5000u);
    EXPECT_EQ(trip.end.fuel, 4640u);
    EXPECT_EQ(trip.fuelUsed, 360);
    const Stop& stop = run.recorder.stops.at(0);
    EXPECT_EQ(stop.seconds, H(3, 30));
    EXPECT_EQ(stop.first.fuel, 4640u);
    EXPECT_EQ(stop.last.fuel, 4640u);
    EXPECT_EQ(stop.gpsKm, 0);
    // The second trip leaves from the stop's last point.
    EXPECT_EQ(run.recorder.trips[1].start.index, stop.last.index);
    EXPECT_TRUE(run.recorder.events.empty());
}

TEST(Journey, StopAcrossMidnightBelongsToTheFileItBeganIn) {
    const Case c = HandWorkedCases()[7];
    Recorder recorder;
    Journey journey({}, recorder);
    journey.Add(c.files[0], 0);
    // The stop that began in file 0 is still open.
    EXPECT_EQ(journey.FirstOpenFile(), 0u);
    EXPECT_TRUE(recorder.stops.empty());
    journey.Add(c.files[1], 1);
    EXPECT_EQ(journey.FirstOpenFile(), 1u);   // the last trip began in file 1
    journey.Finish();
    EXPECT_EQ(journey.FirstOpenFile(), std::nullopt);
    ASSERT_EQ(recorder.stops.size(), 1u);
    EXPECT_EQ(recorder.stops[0].first.file, 0u);
    EXPECT_EQ(recorder.stops[0].last.file, 1u);
    ASSERT_EQ(recorder.trips.size(), 2u);
    EXPECT_EQ(recorder.trips[0].start.file, 0u);
    EXPECT_EQ(recorder.trips[1].start.file, 1u);
}

TEST(Journey, NoFixMidTripMakesNoLegToTheGulfOfGuinea) {
    Vehicle v;
    v.clock = H(8);
    v.Write();
    v.Drive(H(8, 10), 25);
    v.records.insert(v.records.begin() + 30, Record(Packed(H(8, 5)), 0, 0, 0, 0, 0));
    const Outcome run = Feed(v.records);
    ASSERT_EQ(run.recorder.trips.size(), 1u);
    EXPECT_NEAR(run.recorder.trips[0].gpsKm, 15.0, 0.002);   // 60 legs of 250 m
    EXPECT_EQ(run.counts.notPlaces, 1u);
    EXPECT_EQ(run.counts.points, 61u);
}

TEST(Journey, TimeGoingBackwardsIsLeftOutAndEqualTimesKept) {
    Vehicle v;
    v.clock = H(8);
    v.Write();
    v.Drive(H(8, 10), 25);
    // Five minutes back and 5 km east: taken, it would add 10 km.
    v.records.insert(v.records.begin() + 40, Record(Packed(H(8, 1)), v.Lat(), v.Lon() + 50'000, 0, 0, 0));
    // The same time twice, a record later: kept.
    v.records.insert(v.records.begin() + 20, v.records[19]);
    const Outcome run = Feed(v.records);
    ASSERT_EQ(run.recorder.trips.size(), 1u);
    EXPECT_NEAR(run.recorder.trips[0].gpsKm, 15.0, 0.002);
    EXPECT_EQ(run.counts.backwards, 1u);
    EXPECT_EQ(run.counts.points, 62u);
    EXPECT_EQ(run.counts.records, 63u);
}

TEST(Journey, UnrealDatesAndPositionsOffTheEarthAreNoPoints) {
    Vehicle v;
    v.clock = H(8);
    v.Write();
    v.Drive(H(8, 1), 25);
    v.records.push_back(Record(19u | 13u << 6 | 1u << 10, v.Lat(), v.Lon(), 0, 0, 0));   // month 13
    v.records.push_back(Record(Packed(H(8, 2)), 91'000'000, 0, 0, 0, 0));
    v.records.push_back(Record(Packed(H(8, 2)), 0, -181'000'000, 0, 0, 0));
    const Outcome run = Feed(v.records);
    EXPECT_EQ(run.counts.unrealDates, 1u);
    EXPECT_EQ(run.counts.notPlaces, 2u);
    EXPECT_EQ(run.counts.points, 7u);
}

TEST(Journey, SettingsChangeTheAnswers) {
    // The car park move of 150 m is a trip with a 90 m radius (the second
    // stop begins at 100 m, within 90 m of where the vehicle parks); the hour of
    // parking is no stop when a stop must last two hours.
    const Case park = HandWorkedCases()[3];
    Settings narrow;
    narrow.stopRadiusMetres = 90;
    EXPECT_EQ(TripsAndStopsThenEvents(Feed(park.files, narrow).recorder),
              (std::vector<std::string>{"stop 25 09:00:00 25 09:30:30", "trip 25 09:30:30 25 09:30:40",
                                        "stop 25 09:30:40 25 10:00:00"}));
    Settings patient;
    patient.stopSeconds = H(2);
    EXPECT_EQ(TripsAndStopsThenEvents(Feed(park.files, patient).recorder),
              (std::vector<std::string>{"trip 25 09:00:00 25 10:00:00"}));
    // The fill of 40 is no event when it takes 50.00 to count.
    Settings deaf;
    deaf.fuelChange = 5000;
    EXPECT_TRUE(Feed(HandWorkedCases()[4].files, deaf).recorder.events.empty());
}

TEST(Journey, SingleAndNoPoints) {
    EXPECT_TRUE(Feed(std::vector<track::TrackRecord>{}).recorder.items.empty());
    Vehicle v;
    v.Write();
    EXPECT_TRUE(Feed(v.records).recorder.items.empty());   // a trip of one point is no trip
    v.clock = 60;
    v.Write();
    EXPECT_EQ(Feed(v.records).recorder.items, (std::vector<std::string>{"trip 25 00:00:00 25 00:01:00"}));
}

TEST(Journey, BurstOfOneInstantKeepsTheWindowBounded) {
    // A million records with one time and place, then the vehicle stays: the
    // window is capped (the older half of a full window is taken as moving,
    // in trips of no time), and the track still ends in a stop.
    struct Counter final : Listener {
        std::uint64_t places = 0;
        std::vector<Trip> trips;
        std::vector<Stop> stops;
        void OnTripPlace(const Point&) override { ++places; }
        void OnTrip(const Trip& trip) override { trips.push_back(trip); }
        void OnStop(const Stop& stop) override { stops.push_back(stop); }
    } counter;
    Vehicle v;
    v.clock = H(6);
    v.Write();
    const std::vector<track::TrackRecord> burst(1'000'000, v.records.front());
    Journey journey({}, counter);
    journey.Add(burst, 0);
    v.records.clear();
    v.Park(H(6, 10));
    journey.Add(v.records, 0);
    journey.Finish();
    ASSERT_EQ(counter.stops.size(), 1u);
    EXPECT_EQ(When(counter.stops.back().last), "25 06:10:00");
    ASSERT_EQ(counter.trips.size(), 1u);
    EXPECT_EQ(counter.trips[0].seconds, 0);
    EXPECT_EQ(counter.trips[0].end.index, counter.stops[0].first.index);
    // At most a window's worth of the burst was still waiting when it ended.
    EXPECT_GE(counter.trips[0].end.index, 1'000'000 - kMaxPendingPoints);
    EXPECT_EQ(counter.places, counter.trips[0].end.index + 1);
}

// --- Fuel -------------------------------------------------------------------

TEST(Fuel, MedianOfTheReadings) {
    struct Row {
        std::vector<std::uint32_t> readings;
        std::optional<std::uint32_t> median;
    };
    const Row rows[] = {
        {{4000, 4010, 9000, 3990, 4005}, 4005u},   // one spike gone
        {{4000, 0, 4010, 0, 0}, 4005u},            // 0 is no reading; the middle two meaned
        {{4000, 4001}, 4000u},                     // rounded down
        {{0, 0, 0, 0, 0}, std::nullopt},
        {{}, std::nullopt},
        {{7}, 7u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MedianLevel(row.readings), row.median) << ::testing::PrintToString(row.readings);
    }
}

// One stop's levels, one a minute unless given, to the finder alone.
std::vector<std::string> EventsOf(const std::vector<std::pair<std::int64_t, std::uint32_t>>& levels) {
    Recorder recorder;
    FuelEventFinder finder{Settings{}};
    std::uint64_t index = 0;
    for (const auto& [seconds, level] : levels) {
        Point point;
        point.record = Record(Packed(seconds), kOriginLat, kOriginLon, 0, 0, level);
        point.seconds = seconds;
        point.index = index++;
        if (level != 0) point.fuel = level;
        finder.Add(point, recorder);
    }
    finder.End(recorder);
    return recorder.items;
}

TEST(Fuel, EventsWithinAStop) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::int64_t, std::uint32_t>> levels;
        std::vector<std::string> events;
    };
    const Row rows[] = {
        {"a rise of 4.99 is no fill", {{0, 1000}, {60, 1499}, {120, 1499}}, {}},
        {"a rise of 5.00 is one", {{0, 1000}, {60, 1500}, {120, 1500}}, {"fill 25 00:00:00 25 00:01:00 10.00 15.00"}},
        {"a rise spread over more than ten minutes is none",
         {{0, 1000}, {360, 1300}, {720, 1600}, {1080, 1900}}, {}},
        {"two fills five minutes apart are one",
         {{0, 1000}, {60, 2000}, {120, 2000}, {420, 2000}, {480, 3000}, {540, 3000}},
         {"fill 25 00:00:00 25 00:08:00 10.00 30.00"}},
        {"two fills fifteen minutes apart are two",
         {{0, 1000}, {60, 2000}, {120, 2000}, {960, 2000}, {1020, 3000}},
         {"fill 25 00:00:00 25 00:01:00 10.00 20.00", "fill 25 00:16:00 25 00:17:00 20.00 30.00"}},
        {"a drain right after a fill is its own event",
         {{0, 1000}, {60, 4000}, {120, 4000}, {180, 2000}, {240, 2000}},
         {"fill 25 00:00:00 25 00:01:00 10.00 40.00", "drain 25 00:02:00 25 00:03:00 40.00 20.00"}},
        {"the fill begins at the latest lowest level",
         {{0, 1000}, {60, 1000}, {120, 1000}, {180, 1800}},
         {"fill 25 00:02:00 25 00:03:00 10.00 18.00"}},
        {"noise around a fill neither moves its start nor lengthens it",
         {{0, 1000}, {60, 1030}, {120, 990}, {180, 1020}, {240, 3000}, {300, 3020}, {360, 2990}, {420, 3040}},
         {"fill 25 00:03:00 25 00:04:00 10.20 30.00"}},
        {"a slow fill goes on while it rises beyond the noise",
         {{0, 1000}, {60, 1400}, {120, 1800}, {180, 2200}, {240, 2240}, {300, 2300}},
         {"fill 25 00:00:00 25 00:05:00 10.00 23.00"}},
        {"points without a level are passed over",
         {{0, 3000}, {60, 0}, {120, 2400}, {180, 0}},
         {"drain 25 00:00:00 25 00:02:00 30.00 24.00"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EventsOf(row.levels), row.events) << row.name;
    }
}

// --- Random tracks ------------------------------------------------------------

// The stop rule read plainly: from each point, scan ahead while the points
// stay within the radius; a long enough stay is a stop, and the search goes
// on after it; otherwise it goes on from the next point. Returns the first
// and last index of each stop.
std::vector<std::pair<std::size_t, std::size_t>> ReferenceStops(const std::vector<Point>& points,
                                                                const Settings& settings) {
    const auto distanceMetres = [](const Point& a, const Point& b) {
        const double rad = kPi / 180e6;
        const double lat1 = a.record.lat() * rad, lat2 = b.record.lat() * rad;
        const double dLat = lat2 - lat1, dLon = (b.record.lng() - a.record.lng()) * rad;
        const double h = std::pow(std::sin(dLat / 2), 2) +
                         std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLon / 2), 2);
        return 2 * 6371008.8 * std::asin(std::sqrt(h));
    };
    std::vector<std::pair<std::size_t, std::size_t>> stops;
    std::size_t i = 0;
    while (i < points.size()) {
        std::size_t j = i + 1;
        while (j < points.size() && distanceMetres(points[i], points[j]) <= settings.stopRadiusMetres) ++j;
        if (points[j - 1].seconds - points[i].seconds >= settings.stopSeconds) {
            stops.emplace_back(i, j - 1);
            i = j;
        } else {
            ++i;
        }
    }
    return stops;
}

// Records of a random day: drives, parking with jitter, a sleeping tracker,
// records without a fix, repeated times; and the points among them.
struct RandomTrack {
    std::vector<track::TrackRecord> records;
    std::vector<Point> points;   // seconds and record only
};

RandomTrack MakeRandomTrack(std::mt19937& random) {
    RandomTrack track;
    Vehicle v;
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> unit(0, 1);
    v.clock = std::uniform_int_distribution<int>(0, 3600)(random);
    const int legs = std::uniform_int_distribution<int>(1, 12)(random);
    for (int leg = 0; leg < legs; ++leg) {
        // Parked, creeping through traffic, or driving; turning as it goes.
        const int pace = percent(random);
        const bool parked = pace < 35;
        const std::int64_t length = std::uniform_int_distribution<int>(10, 1200)(random);
        const double speed = parked ? 0 : pace < 70 ? 4 * unit(random) : 30 * unit(random);
        double heading = 2 * kPi * unit(random);
        const std::int64_t end = v.clock + length;
        while (v.clock < end && v.clock < 6 * 86400) {
            heading += unit(random) - 0.5;
            v.north += speed * std::cos(heading) * static_cast<double>(v.step) + (parked ? 60 * (unit(random) - 0.5) : 0);
            v.east += speed * std::sin(heading) * static_cast<double>(v.step) + (parked ? 60 * (unit(random) - 0.5) : 0);
            v.fuel = static_cast<std::uint32_t>(std::max(0, static_cast<int>(v.fuel) + (percent(random) < 3 ? 1500 : 0) - 3));
            const int kind = percent(random);
            if (kind < 2) {
                v.records.push_back(Record(Packed(v.clock), 0, 0, 0, 0, v.fuel));   // no fix
            } else if (kind < 4 && !v.records.empty()) {
                v.records.push_back(Record(Packed(std::max<std::int64_t>(0, v.clock - 500)), v.Lat(), v.Lon(), 0, 0, 0));
            } else {
                v.Write(static_cast<std::uint32_t>(speed * 36));
            }
            const int gap = percent(random);
            v.clock += gap < 5 ? 0 : gap < 8 ? std::uniform_int_distribution<int>(600, 20000)(random)
                                             : std::uniform_int_distribution<int>(1, 60)(random);
        }
    }
    // The points, as the rules choose them.
    std::optional<std::int64_t> last;
    for (const track::TrackRecord& record : v.records) {
        const auto packed = record.packedTime();
        Point point;
        point.record = record;
        const std::int64_t day = record.day() - 25;
        point.seconds = day * 86400 + record.hour() * 3600 + record.minute() * 60 + record.second();
        (void)packed;
        if ((record.lat() == 0 && record.lng() == 0) || (last && point.seconds < *last)) continue;
        last = point.seconds;
        track.points.push_back(point);
    }
    track.records = std::move(v.records);
    return track;
}

TEST(Journey, RandomTracksKeepTheRules) {
    std::mt19937 random(2024);
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const RandomTrack track = MakeRandomTrack(random);
        Settings settings;
        settings.stopRadiusMetres = std::uniform_real_distribution<double>(50, 400)(random);
        settings.stopSeconds = std::uniform_int_distribution<int>(30, 900)(random);
        const Outcome run = Feed(track.records, settings);
        const Recorder& r = run.recorder;
        ASSERT_EQ(run.counts.points, track.points.size());

        // Without measuring their length, the same items.
        Settings unmeasured = settings;
        unmeasured.measureKm = false;
        const Outcome bare = Feed(track.records, unmeasured);
        ASSERT_EQ(bare.recorder.items, r.items);
        ASSERT_EQ(bare.recorder.order, r.order);
        ASSERT_EQ(bare.recorder.trips.size(), r.trips.size());
        for (std::size_t k = 0; k < r.trips.size(); ++k) {
            const Trip& t = bare.recorder.trips[k];
            EXPECT_EQ(t.start.index, r.trips[k].start.index);
            EXPECT_EQ(t.end.index, r.trips[k].end.index);
            EXPECT_EQ(t.maxSpeed, r.trips[k].maxSpeed);
            EXPECT_EQ(t.fuelUsed, r.trips[k].fuelUsed);
            EXPECT_EQ(t.gpsKm, 0);
            EXPECT_FALSE(t.averageKmh);
        }
        for (std::size_t k = 0; k < r.stops.size(); ++k) {
            EXPECT_EQ(bare.recorder.stops[k].first.index, r.stops[k].first.index);
            EXPECT_EQ(bare.recorder.stops[k].last.index, r.stops[k].last.index);
        }
        if (track.points.size() < 2) continue;

        // Trips and stops alternate, each beginning where the one before
        // ended, from the first point to the last.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;   // first and last point index
        std::vector<bool> isStop;
        std::size_t trip = 0, stop = 0;
        for (const std::string& kind : r.order) {
            if (kind == "trip") {
                spans.emplace_back(r.trips[trip].start.index, r.trips[trip].end.index);
                ++trip;
                isStop.push_back(false);
            } else if (kind == "stop") {
                spans.emplace_back(r.stops[stop].first.index, r.stops[stop].last.index);
                ++stop;
                isStop.push_back(true);
            }
        }
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans.front().first, 0u);
        EXPECT_EQ(spans.back().second, track.points.size() - 1);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            EXPECT_LE(spans[k].first, spans[k].second);
            if (k > 0) {
                EXPECT_EQ(spans[k].first, spans[k - 1].second) << "item " << k;
                EXPECT_NE(isStop[k], isStop[k - 1]) << "item " << k;
            }
        }

        // Stops exactly as the plain reading finds them.
        std::vector<std::pair<std::size_t, std::size_t>> stops;
        for (const Stop& s : r.stops) stops.emplace_back(s.first.index, s.last.index);
        EXPECT_EQ(stops, ReferenceStops(track.points, settings));

        // Every place of each trip, in order, and the legs add up.
        ASSERT_EQ(r.tripPlaces.size(), r.trips.size() + 1);
        double km = 0;
        for (std::size_t k = 0; k < r.trips.size(); ++k) {
            const std::vector<Point>& places = r.tripPlaces[k];
            ASSERT_EQ(places.size(), r.trips[k].end.index - r.trips[k].start.index + 1);
            for (std::size_t p = 0; p < places.size(); ++p) {
                EXPECT_EQ(places[p].index, r.trips[k].start.index + p);
            }
            km += r.trips[k].gpsKm;
        }
        EXPECT_TRUE(r.tripPlaces.back().empty());
        for (const Stop& s : r.stops) km += s.gpsKm;
        double trackKm = 0;
        for (std::size_t p = 1; p < track.points.size(); ++p) {
            const Point& a = track.points[p - 1];
            const Point& b = track.points[p];
            const double rad = kPi / 180e6;
            const double h = std::pow(std::sin((b.record.lat() - a.record.lat()) * rad / 2), 2) +
                             std::cos(a.record.lat() * rad) * std::cos(b.record.lat() * rad) *
                                 std::pow(std::sin((b.record.lng() - a.record.lng()) * rad / 2), 2);
            trackKm += 2 * 6371.0088 * std::asin(std::sqrt(h));
        }
        EXPECT_NEAR(km, trackKm, 1e-9 * std::max(1.0, trackKm));

        // Fuel events lie inside stops, in order, without overlap, and come
        // before the stop they lie in.
        std::size_t nextStop = 0;
        std::uint64_t lastEnd = 0;
        std::size_t event = 0;
        for (const std::string& kind : r.order) {
            if (kind == "stop") {
                ++nextStop;
                continue;
            }
            if (kind != "fuel") continue;
            const FuelEvent& e = r.events[event++];
            ASSERT_LT(nextStop, r.stops.size());
            EXPECT_GE(e.start.index, r.stops[nextStop].first.index);
            EXPECT_LE(e.end.index, r.stops[nextStop].last.index);
            EXPECT_LT(e.start.index, e.end.index);
            EXPECT_GE(e.start.index, lastEnd);
            lastEnd = e.end.index;
            EXPECT_GE(std::abs(e.change), static_cast<int>(settings.fuelChange));
        }
    }
}

// --- Days ---------------------------------------------------------------------

// Hands every item to the recorder and to the day book alike.
struct DaysRun {
    Recorder recorder;
    std::vector<Day> days;
    Counts counts;
};

DaysRun FeedDays(const std::vector<std::vector<track::TrackRecord>>& files, const Settings& settings = {}) {
    struct Tee final : Listener {
        Recorder& recorder;
        DayBook& book;
        Tee(Recorder& r, DayBook& b) : recorder(r), book(b) {}
        void OnTripPlace(const Point& point) override { recorder.OnTripPlace(point), book.OnTripPlace(point); }
        void OnTrip(const Trip& trip) override { recorder.OnTrip(trip), book.OnTrip(trip); }
        void OnStop(const Stop& stop) override { recorder.OnStop(stop), book.OnStop(stop); }
        void OnFuelEvent(const FuelEvent& event) override { recorder.OnFuelEvent(event), book.OnFuelEvent(event); }
    };
    DaysRun run;
    DayBook book;
    Tee tee(run.recorder, book);
    Journey journey(settings, tee);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // In blocks, as the export reads them.
        for (std::size_t at = 0; at < files[i].size(); at += 100) {
            const std::span<const track::TrackRecord> block =
                std::span(files[i]).subspan(at, std::min<std::size_t>(100, files[i].size() - at));
            book.Add(block);
            journey.Add(block, static_cast<std::uint32_t>(i));
        }
    }
    run.counts = journey.counts();
    journey.Finish();
    run.days = book.Close();
    return run;
}

// "2019-12-25": a day's date.
std::string DateOf(const Day& day) {
    const DateTime date = day.Date();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The figures of a day that are whole numbers, in one line, for a table of
// expected days: date records moving stopped trips fuelUsed fills filled drains drained.
std::string Figures(const Day& day) {
    return DateOf(day) + " records " + std::to_string(day.records) + " moving " +
           std::to_string(day.movingSeconds) + " stopped " + std::to_string(day.stoppedSeconds) + " trips " +
           std::to_string(day.trips) + " fuel " + std::to_string(day.fuelUsed) + " fills " +
           std::to_string(day.fills) + "/" + std::to_string(day.fuelFilled) + " drains " +
           std::to_string(day.drains) + "/" + std::to_string(day.fuelDrained);
}

struct DaysCase {
    const char* name;
    std::vector<std::vector<track::TrackRecord>> files;
    std::vector<std::string> days;    // Figures of each day
    std::vector<double> driveKm;      // of each day, to the metre
};

std::vector<DaysCase> HandWorkedDays() {
    std::vector<DaysCase> cases;
    {
        // A whole day parked, the fix wandering up to 50 m either way: no
        // kilometre, no trip, stopped from the first record to the last.
        Vehicle v;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> jitter(-50, 50);
        for (v.clock = 0; v.clock < 86400; v.clock += 10) {
            v.north = jitter(random);
            v.east = jitter(random);
            v.Write();
        }
        cases.push_back({"a day parked with jitter", {v.records},
                         {"2019-12-25 records 8640 moving 0 stopped 86390 trips 0 fuel 0 fills 0/0 drains 0/0"},
                         {0}});
    }
    {
        // Parked from 23:40, away at 23:50 at 25 m/s burning 0.02 a record,
        // parked again at 00:10 until 00:20. The legs that end by 23:59:50
        // (59 of 250 m) are the first day's, the 61 from 00:00:00 on the
        // second's; the trip's 20 minutes split at midnight.
        Vehicle v;
        v.clock = H(23, 40);
        v.Write();
        v.Park(H(23, 50));
        v.Drive(H(24, 10), 25, 2);
        v.Park(H(24, 20));
        cases.push_back({"a trip across midnight", {v.records},
                         {"2019-12-25 records 120 moving 600 stopped 600 trips 1 fuel 118 fills 0/0 drains 0/0",
                          "2019-12-26 records 121 moving 600 stopped 600 trips 0 fuel 122 fills 0/0 drains 0/0"},
                         {14.75, 15.25}});
    }
    {
        // Parked on Friday the 27th at 18:00, the tracker asleep from 18:10
        // until Monday 06:50; away at 07:00 for ten minutes. Saturday and
        // Sunday have no point and no row; Friday keeps its six hours of
        // the stop, Monday its seven.
        Vehicle v;
        v.clock = H(48 + 17, 50);
        v.Write();
        v.Drive(H(48 + 18), 25);
        v.Park(H(48 + 18, 10));
        v.clock = H(72 + 48 + 6, 50);
        v.Write();
        v.Park(H(72 + 48 + 7));
        v.Drive(H(72 + 48 + 7, 10), 25);
        cases.push_back({"a weekend parked, the tracker asleep", {v.records},
                         {"2019-12-27 records 121 moving 600 stopped 21600 trips 1 fuel 0 fills 0/0 drains 0/0",
                          "2019-12-30 records 121 moving 600 stopped 25200 trips 1 fuel 0 fills 0/0 drains 0/0"},
                         {15, 15}});
    }
    {
        // Parked all day at one place: 40.00 filled at ten, 25.00 drained at
        // two in the afternoon.
        Vehicle v;
        v.clock = H(8);
        v.fuel = 2000;
        v.Write();
        v.Park(H(10));
        for (std::uint32_t level : {2667u, 3333u, 4000u, 4667u, 5333u, 6000u}) {
            v.clock += 10;
            v.fuel = level;
            v.Write();
        }
        v.Park(H(14));
        for (int k = 1; k <= 24; ++k) {
            v.clock += 10;
            v.fuel = static_cast<std::uint32_t>(6000 - std::lround(2500.0 * k / 24));
            v.Write();
        }
        v.Park(H(16));
        cases.push_back({"a fill and a drain on one day", {v.records},
                         {"2019-12-25 records 2881 moving 0 stopped 28800 trips 0 fuel 0 fills 1/4000 drains 1/2500"},
                         {0}});
    }
    {
        // The same day over two files, split at noon: one journey, one day.
        Vehicle v;
        v.clock = H(8);
        v.Write();
        v.Drive(H(8, 30), 25, 2);
        v.Park(H(11, 59, 50));
        std::vector<track::TrackRecord> morning = v.records;
        v.records.clear();
        v.Park(H(12));
        v.Drive(H(12, 20), 25, 2);
        cases.push_back({"one day in two files", {morning, v.records},
                         {"2019-12-25 records 1561 moving 3000 stopped 12600 trips 2 fuel 600 fills 0/0 drains 0/0"},
                         {75}});
    }
    return cases;
}

// However the records arrive (one at a time, in blocks of any size, whole),
// the journey hands out the same items with the same figures to the last
// bit: the blocks are taken in pieces, with the legs of a piece measured
// together.
TEST(Journey, BlocksOfAnySizeGiveTheSameItems) {
    std::mt19937 random(77);
    std::size_t longest = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<track::TrackRecord> records;
        for (int part = 0; part < 8; ++part) {   // long enough to cross the pieces
            const RandomTrack track = MakeRandomTrack(random);
            records.insert(records.end(), track.records.begin(), track.records.end());
        }
        longest = std::max(longest, records.size());
        const Outcome whole = Feed(records);
        for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{255}, std::size_t{257}, std::size_t{0}}) {
            Recorder recorder;
            Journey journey(Settings{}, recorder);
            std::uniform_int_distribution<std::size_t> size(1, most == 0 ? 1000 : most);
            for (std::size_t at = 0; at < records.size();) {
                const std::size_t count = std::min(most == 0 ? size(random) : most, records.size() - at);
                journey.Add(std::span(records).subspan(at, count), 0);
                at += count;
            }
            const Counts counts = journey.counts();
            journey.Finish();
            ASSERT_EQ(counts.points, whole.counts.points);
            ASSERT_EQ(counts.backwards, whole.counts.backwards);
            ASSERT_EQ(recorder.items, whole.recorder.items) << "blocks of " << most;
            ASSERT_EQ(recorder.trips.size(), whole.recorder.trips.size());
            for (std::size_t k = 0; k < recorder.trips.size(); ++k) {
                EXPECT_EQ(recorder.trips[k].gpsKm, whole.recorder.trips[k].gpsKm);
                EXPECT_EQ(recorder.trips[k].averageKmh, whole.recorder.trips[k].averageKmh);
            }
            for (std::size_t k = 0; k < recorder.stops.size(); ++k) {
                EXPECT_EQ(recorder.stops[k].gpsKm, whole.recorder.stops[k].gpsKm);
            }
            for (std::size_t k = 0; k < recorder.tripPlaces.size(); ++k) {
                for (std::size_t p = 0; p < recorder.tripPlaces[k].size(); ++p) {
                    EXPECT_EQ(recorder.tripPlaces[k][p].legKm, whole.recorder.tripPlaces[k][p].legKm);
                }
            }
        }
    }
    EXPECT_GT(longest, 1000u);
}

// The summary hands the journey the legs of each file's whole path: where a
// point's leg is the same pair of places the journey takes it, elsewhere (a
// file's first point, a place left out before it: no real date, time going
// backwards) it measures its own. Either way the items and every figure are
// those of the journey that measures every leg, to the last bit.
TEST(Journey, LegsOfTheFilesPathGiveTheSameItems) {
    std::mt19937 random(31);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::vector<track::TrackRecord>> files(1);
        for (int part = 0; part < 6; ++part) {
            for (track::TrackRecord record : MakeRandomTrack(random).records) {
                const int kind = percent(random);
                if (kind < 3) {
                    PutWord(record, 0, 0);   // a place without a real date
                } else if (kind < 4) {
                    files.emplace_back();    // the next file of the device
                }
                files.back().push_back(record);
            }
        }
        const Outcome separate = Feed(files);
        Recorder recorder;
        Journey journey(Settings{}, recorder);
        FileFigures figures;
        for (std::size_t file = 0; file < files.size(); ++file) {
            figures.Begin(FileInfo{TRACK_TEXT("7"), TRACK_TEXT("7.dat"), 0});
            const std::span<const track::TrackRecord> records = files[file];
            for (std::size_t at = 0; at < records.size();) {
                const std::size_t count =
                    std::min<std::size_t>(std::uniform_int_distribution<std::size_t>(1, 600)(random), records.size() - at);
                figures.Add(records.subspan(at, count));
                ASSERT_EQ(figures.Legs().size(), count);
                journey.Add(records.subspan(at, count), static_cast<std::uint32_t>(file), figures.Legs());
                at += count;
            }
        }
        const Counts counts = journey.counts();
        journey.Finish();
        ASSERT_EQ(counts.points, separate.counts.points);
        ASSERT_EQ(recorder.items, separate.recorder.items);
        for (std::size_t k = 0; k < recorder.trips.size(); ++k) {
            EXPECT_EQ(recorder.trips[k].gpsKm, separate.recorder.trips[k].gpsKm);
            EXPECT_EQ(recorder.trips[k].averageKmh, separate.recorder.trips[k].averageKmh);
            EXPECT_EQ(recorder.trips[k].end.legKm, separate.recorder.trips[k].end.legKm);
        }
        for (std::size_t k = 0; k < recorder.stops.size(); ++k) {
            EXPECT_EQ(recorder.stops[k].gpsKm, separate.recorder.stops[k].gpsKm);
        }
        ASSERT_EQ(recorder.tripPlaces.size(), separate.recorder.tripPlaces.size());
        for (std::size_t k = 0; k < recorder.tripPlaces.size(); ++k) {
            ASSERT_EQ(recorder.tripPlaces[k].size(), separate.recorder.tripPlaces[k].size());
            for (std::size_t p = 0; p < recorder.tripPlaces[k].size(); ++p) {
                EXPECT_EQ(recorder.tripPlaces[k][p].legKm, separate.recorder.tripPlaces[k][p].legKm);
            }
        }
    }
}

TEST(Days, HandWorkedDays) {
    for (const DaysCase& c : HandWorkedDays()) {
        SCOPED_TRACE(c.name);
        const DaysRun run = FeedDays(c.files);
        std::vector<std::string> days;
        for (const Day& day : run.days) {
            days.push_back(Figures(day));
            EXPECT_LE(day.movingSeconds + day.stoppedSeconds, 86400);
        }
        EXPECT_EQ(days, c.days);
        ASSERT_EQ(run.days.size(), c.driveKm.size());
        for (std::size_t i = 0; i < c.driveKm.size(); ++i) {
            EXPECT_NEAR(run.days[i].driveKm, c.driveKm[i], 0.002) << "day " << i;
        }
    }
}

TEST(Days, TripAcrossMidnightRecordsAndOdometer) {
    const DaysRun run = FeedDays(HandWorkedDays()[1].files);
    ASSERT_EQ(run.days.size(), 2u);
    const Day& first = run.days[0];
    const Day& second = run.days[1];
    const auto When = [](const track::TrackRecord& record) {
        Point point;
        point.record = record;
        return journey::When(point);
    };
    EXPECT_EQ(When(first.first), "25 23:40:00");
    EXPECT_EQ(When(first.last), "25 23:59:50");
    EXPECT_EQ(When(second.first), "26 00:00:00");
    EXPECT_EQ(When(second.last), "26 00:20:00");
    // Each day's odometer, last less first: the leg across midnight is in neither.
    EXPECT_EQ(first.Mileage(), 59 * 250u);
    EXPECT_EQ(second.Mileage(), 60 * 250u);
    EXPECT_EQ(first.maxSpeed, 900u);
    EXPECT_EQ(second.maxSpeed, 900u);
    // The trip itself, whole.
    ASSERT_EQ(run.recorder.trips.size(), 1u);
    EXPECT_EQ(run.recorder.trips[0].fuelUsed, 240);
    EXPECT_NEAR(run.recorder.trips[0].gpsKm, first.driveKm + second.driveKm, 1e-9);
}

TEST(Days, RecordsThatAreNoPointsAndOdometerGoingBack) {
    Vehicle v;
    v.clock = H(9);
    v.Write();
    v.Park(H(9, 10));
    // A record without a fix counts on its day; one whose date is not real on none.
    v.records.push_back(Record(Packed(H(9, 10, 5)), 0, 0, 1234, 0, 0));
    v.records.push_back(Record(19u | 13u << 6 | 1u << 10, v.Lat(), v.Lon(), 0, 0, 0));
    // A day with records but no point (no fix all along) has no row.
    v.records.push_back(Record(Packed(H(24 + 9)), 0, 0, 0, 0, 0));
    const DaysRun run = FeedDays({v.records});
    ASSERT_EQ(run.days.size(), 1u);
    EXPECT_EQ(run.days[0].records, 62u);
    EXPECT_EQ(run.days[0].points, 61u);
    EXPECT_EQ(run.days[0].maxSpeed, 1234u);
    EXPECT_EQ(run.days[0].Mileage(), std::nullopt);   // the last record's odometer reads 0
    EXPECT_TRUE(run.days[0].fuelReadings);
}

// The random tracks again, over several files: the days add up to the trips.
TEST(Days, RandomTracksAddUpToTheTrips) {
    std::mt19937 random(2026);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const RandomTrack track = MakeRandomTrack(random);
        Settings settings;
        settings.stopRadiusMetres = std::uniform_real_distribution<double>(50, 400)(random);
        settings.stopSeconds = std::uniform_int_distribution<int>(30, 900)(random);
        settings.fuelChange = std::uniform_int_distribution<std::uint32_t>(300, 2000)(random);
        // Cut into files at random places.
        std::vector<std::vector<track::TrackRecord>> files{{}};
        for (const track::TrackRecord& record : track.records) {
            if (std::uniform_int_distribution<int>(0, 199)(random) == 0) files.emplace_back();
            files.back().push_back(record);
        }
        const DaysRun run = FeedDays(files, settings);
        const Recorder& r = run.recorder;

        double tripKm = 0;
        std::int64_t tripFuel = 0;
        std::int64_t moving = 0;
        std::int64_t stopped = 0;
        for (const Trip& trip : r.trips) {
            tripKm += trip.gpsKm;
            tripFuel += trip.fuelUsed.value_or(0);
            moving += trip.seconds;
        }
        for (const Stop& stop : r.stops) stopped += stop.seconds;
        std::uint64_t fills = 0, drains = 0, filled = 0, drained = 0;
        for (const FuelEvent& e : r.events) {
            (e.kind == FuelKind::kFill ? fills : drains) += 1;
            (e.kind == FuelKind::kFill ? filled : drained) += static_cast<std::uint64_t>(std::abs(e.change));
        }

        double dayKm = 0;
        std::int64_t dayFuel = 0, dayMoving = 0, dayStopped = 0;
        std::uint64_t dayTrips = 0, dayPoints = 0, dayFills = 0, dayDrains = 0, dayFilled = 0, dayDrained = 0;
        bool everyDayHasAPoint = true;
        for (std::size_t i = 0; i < run.days.size(); ++i) {
            const Day& day = run.days[i];
            if (i > 0) {
                EXPECT_LT(run.days[i - 1].number, day.number);
                everyDayHasAPoint = everyDayHasAPoint && day.number == run.days[i - 1].number + 1;
            }
            EXPECT_GT(day.points, 0u);
            EXPECT_LE(day.points, day.records);
            EXPECT_GE(day.movingSeconds, 0);
            EXPECT_GE(day.stoppedSeconds, 0);
            EXPECT_LE(day.movingSeconds + day.stoppedSeconds, 86400);
            dayKm += day.driveKm;
            dayFuel += day.fuelUsed;
            dayMoving += day.movingSeconds;
            dayStopped += day.stoppedSeconds;
            dayTrips += day.trips;
            dayPoints += day.points;
            dayFills += day.fills;
            dayDrains += day.drains;
            dayFilled += day.fuelFilled;
            dayDrained += day.fuelDrained;
        }
        EXPECT_NEAR(dayKm, tripKm, 1e-9 * std::max(1.0, tripKm));
        EXPECT_EQ(dayFuel, tripFuel);
        EXPECT_EQ(dayTrips, r.trips.size());
        EXPECT_EQ(dayPoints, run.counts.points);
        EXPECT_EQ(dayFills, fills);
        EXPECT_EQ(dayDrains, drains);
        EXPECT_EQ(dayFilled, filled);
        EXPECT_EQ(dayDrained, drained);
        // Time on a day without a point is in no day; otherwise all of it is.
        EXPECT_LE(dayMoving, moving);
        EXPECT_LE(dayStopped, stopped);
        if (everyDayHasAPoint) {
            EXPECT_EQ(dayMoving, moving);
            EXPECT_EQ(dayStopped, stopped);
        }
    }
}

}  // namespace
}  // namespace journey
