// Visits of places and speeding stretches: small tracks worked out by hand,
// then the rules' invariants on random fleets of tracks and places.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "journey/Distance.h"
#include "journey/Journey.h"
#include "journey/tests/Records.h"
#include "journey/Place.h"
#include "journey/Places.h"
#include "journey/Watch.h"

namespace journey {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 6371008.8 * kPi / 180;   // of latitude
constexpr double kOriginLat = 22.5;
constexpr double kOriginLng = 114.0;

using test::Packed;
using test::PutWord;

double LatOf(double north) { return kOriginLat + north / kMetresPerDegree; }
double LngOf(double east) { return kOriginLng + east / kMetresPerDegree / std::cos(kOriginLat * kPi / 180); }

// A record `north` and `east` metres from the origin, at `kmh`.
track::TrackRecord At(std::int64_t seconds, double north, double east, double kmh = 0) {
    track::TrackRecord record;
    PutWord(record, 0, Packed(seconds));
    PutWord(record, 4, static_cast<std::uint32_t>(std::lround(kmh * 10)));
    PutWord(record, 40, static_cast<std::uint32_t>(std::lround(LngOf(east) * 1e6)));
    PutWord(record, 44, static_cast<std::uint32_t>(std::lround(LatOf(north) * 1e6)));
    return record;
}

Place Circle(std::string name, double north, double east, double radius, std::optional<double> limit = {}) {
    Place place;
    place.name = std::move(name);
    place.lat = LatOf(north);
    place.lng = LngOf(east);
    place.radiusMetres = radius;
    if (limit) place.speedLimit = SpeedLimitTenths(*limit);
    return place;
}

// A rectangle from south-west to north-east corner, in metres, with holes.
std::vector<Vertex> Rectangle(double south, double west, double north, double east) {
    return {{LngOf(west), LatOf(south)}, {LngOf(east), LatOf(south)}, {LngOf(east), LatOf(north)},
            {LngOf(west), LatOf(north)}};
}

std::string When(const Point& point) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u %02u:%02u:%02u", point.record.day(), point.record.hour(),
                  point.record.minute(), point.record.second());
    return text;
}

constexpr std::int64_t H(int hours, int minutes = 0, int seconds = 0) { return hours * 3600 + minutes * 60 + seconds; }

struct Outcome {
    std::vector<Visit> visits;
    std::vector<std::uint64_t> visitsFed;   // for each visit: the records the journey had been fed when it came
    std::vector<Stretch> stretches;
    std::vector<std::string> lines;   // as written by hand below
    std::vector<Stop> stops;          // the journey's
    std::uint64_t fed = 0;            // records fed to the journey before its Finish
};

// The files fed to a journey and a watch of one device, as a program feeds
// them: each file whole, or in blocks of `block` records as they are read.
Outcome Watched(const Places& places, const WatchSettings& settings,
            const std::vector<std::vector<track::TrackRecord>>& files, std::size_t block = 0) {
    struct Collect final : WatchListener {
        Outcome* outcome = nullptr;
        const Places* places = nullptr;
        void OnVisit(const Visit& visit) override {
            outcome->visits.push_back(visit);
            outcome->visitsFed.push_back(outcome->fed);
            outcome->lines.push_back("visit " + (*places)[visit.place].name + " " + When(visit.arrive) + " " +
                                     When(visit.leave) + " " + std::to_string(visit.seconds) + " " +
                                     std::to_string(visit.stoppedSeconds) + " file " +
                                     std::to_string(visit.arrive.file));
        }
        void OnStretch(const Stretch& stretch) override {
            outcome->stretches.push_back(stretch);
            char numbers[96];
            std::snprintf(numbers, sizeof numbers, "%lld limit %u max %u avg %.1f", 
                          static_cast<long long>(stretch.seconds), stretch.limit, stretch.maxSpeed,
                          stretch.AverageSpeed());
            outcome->lines.push_back("speeding " + When(stretch.start) + " " + When(stretch.end) + " " + numbers +
                                     " top " + When(stretch.top));
        }
    };
    Outcome outcome;
    Collect collect;
    collect.outcome = &outcome;
    collect.places = &places;
    Watch watch(places, settings, collect);
    // The journey's items go to the watch, its stops also to the outcome.
    struct Relay final : Listener {
        Watch* watch = nullptr;
        Outcome* outcome = nullptr;
        void OnTrip(const Trip& trip) override { watch->OnTrip(trip); }
        void OnStop(const Stop& stop) override {
            outcome->stops.push_back(stop);
            watch->OnStop(stop);
        }
        void OnSettled(std::int64_t seconds) override { watch->OnSettled(seconds); }
    };
    Relay relay;
    relay.watch = &watch;
    relay.outcome = &outcome;
    Journey journey(Settings{}, relay);
    for (std::uint32_t file = 0; file < files.size(); ++file) {
        std::span<const track::TrackRecord> records(files[file]);
        while (!records.empty()) {
            const std::span<const track::TrackRecord> next = records.first(block == 0 ? records.size() : std::min(block, records.size()));
            watch.Add(next, file);
            journey.Add(next, file);
            outcome.fed += next.size();
            records = records.subspan(next.size());
        }
    }
    journey.Finish();
    watch.Finish();
    return outcome;
}

// Records every `step` seconds from `from` to `to`, moving in a straight line
// between two places (metres north and east), at the speed that takes.
void Line(std::vector<track::TrackRecord>& records, std::int64_t from, std::int64_t to, double north0, double east0,
          double north1, double east1, std::int64_t step = 10, std::optional<double> kmh = {}) {
    const double metres = std::hypot(north1 - north0, east1 - east0);
    const double speed = kmh.value_or(to > from ? metres / static_cast<double>(to - from) * 3.6 : 0);
    for (std::int64_t t = from; t <= to; t += step) {
        const double f = to > from ? static_cast<double>(t - from) / static_cast<double>(to - from) : 0;
        records.push_back(At(t, north0 + f * (north1 - north0), east0 + f * (east1 - east0), speed));
    }
}

TEST(Visits, HandWorked) {
    const WatchSettings visits{.visits = true};
    struct Case {
        const char* name;
        std::vector<Place> circles;
        std::vector<std::vector<track::TrackRecord>> files;
        WatchSettings settings;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    {
        // Parked 40 minutes at a customer's: one visit, all of it stopped.
        std::vector<track::TrackRecord> r;
        r.push_back(At(H(8), 1000, 0, 60));
        Line(r, H(8, 1), H(8, 41), 0, 0, 0, 0, 30);
        r.push_back(At(H(8, 42), -1000, 0, 60));
        r.push_back(At(H(8, 43), -2000, 0, 60));
        cases.push_back({"parked 40 minutes", {Circle("customer", 0, 0, 150)}, {r}, visits,
                         {"visit customer 25 08:01:00 25 08:41:00 2400 2400 file 0"}});
    }
    {
        // Through a circle at 50 km/h: one record inside, no visit at the
        // default; a visit of 0 s when every visit counts.
        std::vector<track::TrackRecord> r;
        Line(r, H(9), H(9, 3), -1250, 0, 1250, 0, 10, 50);
        cases.push_back({"drive-through", {Circle("shop", 0, 0, 100)}, {r}, visits, {}});
        WatchSettings every = visits;
        every.visitSeconds = 0;
        cases.push_back({"drive-through, every visit", {Circle("shop", 0, 0, 100)}, {r}, every,
                         {"visit shop 25 09:01:30 25 09:01:30 0 0 file 0"}});
    }
    {
        // Parked on the border, the fix drifting in and out: one visit.
        std::vector<track::TrackRecord> r;
        r.push_back(At(H(10), 2000, 0, 50));
        for (int i = 0; i < 60; ++i) {
            r.push_back(At(H(10, 1) + 10 * i, i % 3 == 0 ? 105 : 95, 0));
        }
        r.push_back(At(H(10, 12), 2000, 0, 50));
        cases.push_back({"jitter on the border", {Circle("gate", 0, 0, 100)}, {r}, visits,
                         {"visit gate 25 10:01:10 25 10:10:50 580 580 file 0"}});
    }
    {
        // Outside for exactly 2 minutes ends the visit; 1:50 does not.
        std::vector<track::TrackRecord> r;
        Line(r, H(11), H(11, 5), 0, 0, 0, 0, 30);
        r.push_back(At(H(11, 5, 10), 1000, 0, 40));
        r.push_back(At(H(11, 7), 0, 0));           // outside 1:50
        Line(r, H(11, 7, 30), H(11, 10), 0, 0, 0, 0, 30);
        r.push_back(At(H(11, 10, 10), 1000, 0, 40));
        r.push_back(At(H(11, 12, 10), 0, 0));      // outside 2:00
        Line(r, H(11, 12, 40), H(11, 15), 0, 0, 0, 0, 30);
        cases.push_back({"two minutes outside", {Circle("yard", 0, 0, 100)}, {r}, visits,
                         // Stopped: 11:00-11:05 and 11:07-11:10; the last 2:30 are too
                         // short for a stop.
                         {"visit yard 25 11:00:00 25 11:10:00 600 480 file 0",
                          "visit yard 25 11:12:10 25 11:14:40 150 0 file 0"}});
    }
    {
        // The tracker asleep inside all night: one visit; and across
        // midnight into a second file.
        std::vector<track::TrackRecord> a;
        std::vector<track::TrackRecord> b;
        a.push_back(At(H(22), 3000, 0, 50));
        Line(a, H(22, 5), H(22, 10), 0, 0, 0, 0, 60);
        Line(a, H(23, 55), H(23, 59), 10, 0, 10, 0, 60);
        Line(b, H(24, 0), H(24, 30), 10, 0, 10, 0, 60);
        b.push_back(At(H(24, 31), 3000, 0, 60));
        cases.push_back({"asleep inside, across midnight and files", {Circle("depot", 0, 0, 100)}, {a, b}, visits,
                         {"visit depot 25 22:05:00 26 00:30:00 8700 8700 file 0"}});
    }
    {
        // Two places that overlap: both visited.
        std::vector<track::TrackRecord> r;
        r.push_back(At(H(12), 2000, 0, 50));
        Line(r, H(12, 1), H(12, 11), 0, 0, 0, 0, 60);
        r.push_back(At(H(12, 12), 2000, 0, 50));
        cases.push_back({"overlapping places", {Circle("east", 0, 50, 100), Circle("west", 0, -50, 100)}, {r}, visits,
                         {"visit east 25 12:01:00 25 12:11:00 600 600 file 0",
                          "visit west 25 12:01:00 25 12:11:00 600 600 file 0"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Places places;
        for (const Place& place : c.circles) {
            ASSERT_FALSE(PlaceProblem(place)) << *PlaceProblem(place);
            places.Add(place);
        }
        EXPECT_EQ(Watched(places, c.settings, c.files).lines, c.expected);
    }
}

TEST(Visits, AreaWithAHole) {
    // A yard of 400 m by 400 m with a building of 200 m by 200 m in the
    // middle that is not part of it.
    Place yard;
    yard.name = "yard";
    yard.polygons.push_back(Polygon{{Rectangle(-200, -200, 200, 200), Rectangle(-100, -100, 100, 100)}});
    ASSERT_FALSE(PlaceProblem(yard));
    Places places;
    places.Add(yard);
    EXPECT_NEAR(places[0].lat, kOriginLat, 1e-9);
    EXPECT_NEAR(places[0].lng, kOriginLng, 1e-9);
    std::vector<track::TrackRecord> r;
    r.push_back(At(H(8), 2000, 0, 50));
    Line(r, H(8, 1), H(8, 11), 0, 0, 0, 0, 60);        // in the hole: not in the yard
    Line(r, H(8, 12), H(8, 22), 150, 0, 150, 0, 60);   // in the yard
    r.push_back(At(H(8, 23), 2000, 0, 50));
    EXPECT_EQ(Watched(places, WatchSettings{.visits = true}, {r}).lines,
              std::vector<std::string>{"visit yard 25 08:12:00 25 08:22:00 600 600 file 0"});
}

TEST(Speeding, HandWorked) {
    struct Case {
        const char* name;
        std::vector<Place> places;
        std::vector<track::TrackRecord> records;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    {
        // 60 s at 110 with one record at 118: one stretch.
        std::vector<track::TrackRecord> r;
        Line(r, H(8), H(8, 1), 0, 0, 1500, 0, 10, 90);
        Line(r, H(8, 1, 10), H(8, 2, 10), 1800, 0, 3600, 0, 10, 110);
        r[10] = At(H(8, 1, 30), 2400, 0, 118);
        Line(r, H(8, 2, 20), H(8, 3), 3900, 0, 5000, 0, 10, 90);
        cases.push_back({"a minute at 110", {}, r,
                         {"speeding 25 08:01:10 25 08:02:10 60 limit 1000 max 1180 avg 1111.4 top 25 08:01:30"}});
    }
    {
        // One record at 180 between records at 90: a spike, no stretch.
        std::vector<track::TrackRecord> r;
        Line(r, H(9), H(9, 1), 0, 0, 1500, 0, 10, 90);
        r[3] = At(H(9, 0, 30), 750, 0, 180);
        cases.push_back({"a spike", {}, r, {}});
    }
    {
        // A gap of 70 s between records above the limit: two stretches.
        std::vector<track::TrackRecord> r;
        r.push_back(At(H(10), 0, 0, 120));
        r.push_back(At(H(10, 0, 10), 330, 0, 120));
        r.push_back(At(H(10, 1, 20), 2700, 0, 120));
        r.push_back(At(H(10, 1, 30), 3030, 0, 120));
        cases.push_back({"a gap", {}, r,
                         {"speeding 25 10:00:00 25 10:00:10 10 limit 1000 max 1200 avg 1200.0 top 25 10:00:00",
                          "speeding 25 10:01:20 25 10:01:30 10 limit 1000 max 1200 avg 1200.0 top 25 10:01:20"}});
    }
    {
        // A depot limited to 20: 30 km/h inside is speeding, outside not;
        // entering it at 110 begins a new stretch under its limit.
        std::vector<track::TrackRecord> r;
        Line(r, H(11), H(11, 1), -2000, 0, -500, 0, 10, 110);
        Line(r, H(11, 1, 10), H(11, 2), -200, 0, 200, 0, 10, 30);
        Line(r, H(11, 2, 10), H(11, 3), 500, 0, 800, 0, 10, 30);
        cases.push_back({"a depot at 20", {Circle("depot", 0, 0, 300, 20.0)}, r,
                         {"speeding 25 11:00:00 25 11:01:00 60 limit 1000 max 1100 avg 1100.0 top 25 11:00:00",
                          "speeding 25 11:01:10 25 11:02:00 50 limit 200 max 300 avg 300.0 top 25 11:01:10"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Places places;
        for (const Place& place : c.places) places.Add(place);
        const WatchSettings settings{.speeding = true, .speedLimit = 1000};
        EXPECT_EQ(Watched(places, settings, {c.records}).lines, c.expected);
    }
}

TEST(Speeding, StretchMeasures) {
    // The stretch's length is along its points; its top is the first point
    // with the largest speed.
    std::vector<track::TrackRecord> r;
    Line(r, H(8), H(8, 1), 0, 0, 2000, 0, 10, 120);
    r[2] = At(H(8, 0, 20), 2000.0 / 3, 0, 130);
    r[4] = At(H(8, 0, 40), 4000.0 / 3, 0, 130);
    const Outcome outcome = Watched(Places{}, WatchSettings{.speeding = true, .speedLimit = 1000}, {r});
    ASSERT_EQ(outcome.stretches.size(), 1u);
    const Stretch& s = outcome.stretches[0];
    EXPECT_NEAR(s.gpsKm, 2.0, 0.002);
    EXPECT_EQ(s.top.index, 2u);
    EXPECT_EQ(s.top.record.lat(), r[2].lat());
    EXPECT_EQ(s.line.size(), 7u);
}

// A vehicle that never stops, through hundreds of places: each visit is
// handed out a few blocks after it ends, not held until the track ends.
TEST(Visits, NeverStoppingHandedOutOnTheWay) {
    Places places;
    for (int i = 1; i <= 300; ++i) {
        places.Add(Circle(std::to_string(i), 0, 2000.0 * i, 150));
    }
    std::vector<track::TrackRecord> r;
    Line(r, H(6), H(6) + 40000, 0, 0, 0, 40000 / 3.6 * 60, 10, 60);   // 60 km/h, a record every 10 s
    constexpr std::size_t kBlock = 100;
    const Outcome outcome = Watched(places, WatchSettings{.visits = true, .visitSeconds = 0}, {r}, kBlock);
    EXPECT_TRUE(outcome.stops.empty());
    ASSERT_EQ(outcome.visits.size(), 300u);
    for (std::size_t i = 0; i < outcome.visits.size(); ++i) {
        const Visit& visit = outcome.visits[i];
        EXPECT_EQ(visit.place, i);   // in the order they were driven through
        EXPECT_EQ(visit.stoppedSeconds, 0);
        // Ended 12 records after it left (120 s outside), then the journey's
        // window of less than the stop time and the points it waits for.
        EXPECT_LE(outcome.visitsFed[i], visit.leave.index + 1 + 2 * kBlock + 40) << "visit " << i;
        EXPECT_LT(outcome.visitsFed[i], outcome.fed);
    }
}

// Random fleets: every device's visits of one place never overlap, begin and
// end at points inside it, and every point inside is in one of them when
// every visit counts; every point of a stretch is above its limit.
TEST(Watch, RandomFleets) {
    std::mt19937 random(20261217);
    for (int fleet = 0; fleet < 60; ++fleet) {
        Places places;
        std::uniform_real_distribution<double> spot(-3000, 3000);
        std::uniform_real_distribution<double> size(50, 800);
        for (int i = 0; i < 12; ++i) {
            std::optional<double> limit;
            if (random() % 3 == 0) limit = 10.0 + static_cast<double>(random() % 60);
            if (random() % 2 == 0) {
                places.Add(Circle("c" + std::to_string(i), spot(random), spot(random), size(random), limit));
            } else {
                Place area;
                area.name = "a" + std::to_string(i);
                const double n = spot(random), e = spot(random), h = size(random);
                area.polygons.push_back(Polygon{{Rectangle(n - h, e - h, n + h, e + h)}});
                if (random() % 2 == 0) {
                    area.polygons.back().rings.push_back(Rectangle(n - h / 3, e - h / 3, n + h / 3, e + h / 3));
                }
                area.speedLimit = limit ? SpeedLimitTenths(*limit) : std::nullopt;
                ASSERT_FALSE(PlaceProblem(area));
                places.Add(area);
            }
        }
        for (int device = 0; device < 4; ++device) {
            std::vector<std::vector<track::TrackRecord>> files(1 + random() % 3);
            double north = spot(random), east = spot(random);
            std::int64_t t = H(6);
            for (auto& file : files) {
                const int count = 200 + static_cast<int>(random() % 400);
                for (int i = 0; i < count; ++i) {
                    t += 1 + static_cast<std::int64_t>(random() % 40) + (random() % 50 == 0 ? 600 : 0);
                    // Parked (the same place), parked with the fix drifting a few
                    // metres (the lookup's answer kept), or driving.
                    const auto how = random() % 8;
                    if (how >= 2) {
                        const int step = how < 5 ? 5 : 200;
                        north += static_cast<double>(static_cast<int>(random() % (2 * step + 1)) - step);
                        east += static_cast<double>(static_cast<int>(random() % (2 * step + 1)) - step);
                        north = std::clamp(north, -4000.0, 4000.0);
                        east = std::clamp(east, -4000.0, 4000.0);
                    }
                    // Standing (speed 0, where the lookup keeps its answer within
                    // its clearance) or driving.
                    const double kmh = how < 5 && random() % 4 != 0 ? 0 : static_cast<double>(random() % 1300) / 10;
                    track::TrackRecord record = At(t, north, east, kmh);
                    if (random() % 40 == 0) {
                        PutWord(record, 40, 0);   // no fix
                        PutWord(record, 44, 0);
                    }
                    file.push_back(record);
                }
            }
            std::vector<Point> points;
            for (std::uint32_t f = 0; f < files.size(); ++f) {
                for (const track::TrackRecord& record : files[f]) {
                    if (IsPlace(record.lat(), record.lng())) {
                        Point point;
                        point.record = record;
                        point.index = points.size();
                        point.file = f;
                        points.push_back(point);
                    }
                }
            }
            const WatchSettings settings{.visits = true, .visitSeconds = 0, .speeding = true, .speedLimit = 800};
            const Outcome outcome = Watched(places, settings, files, random() % 2 == 0 ? 0 : 1 + random() % 60);
            std::vector<std::vector<const Visit*>> byPlace(places.size());
            for (std::size_t i = 0; i < outcome.visits.size(); ++i) {
                const Visit& visit = outcome.visits[i];
                // In the order they end, each with the part of it within
                // every stop of the journey, however early it came.
                if (i > 0) {
                    const Visit& before = outcome.visits[i - 1];
                    EXPECT_LT(std::tie(before.leave.seconds, before.arrive.seconds, before.place),
                              std::tie(visit.leave.seconds, visit.arrive.seconds, visit.place));
                }
                std::int64_t stopped = 0;
                for (const Stop& stop : outcome.stops) {
                    stopped += std::max<std::int64_t>(0, std::min(stop.last.seconds, visit.leave.seconds) -
                                                             std::max(stop.first.seconds, visit.arrive.seconds));
                }
                EXPECT_EQ(visit.stoppedSeconds, stopped) << "fleet " << fleet << " device " << device;
            }
            for (const Visit& visit : outcome.visits) {
                byPlace[visit.place].push_back(&visit);
                EXPECT_TRUE(places.Holds(visit.place, visit.arrive.record.lat(), visit.arrive.record.lng()));
                EXPECT_TRUE(places.Holds(visit.place, visit.leave.record.lat(), visit.leave.record.lng()));
                EXPECT_EQ(visit.seconds, visit.leave.seconds - visit.arrive.seconds);
                EXPECT_GE(visit.stoppedSeconds, 0);
                EXPECT_LE(visit.stoppedSeconds, visit.seconds);
            }
            for (std::size_t p = 0; p < places.size(); ++p) {
                std::vector<const Visit*>& visits = byPlace[p];
                std::sort(visits.begin(), visits.end(),
                          [](const Visit* a, const Visit* b) { return a->arrive.index < b->arrive.index; });
                for (std::size_t i = 1; i < visits.size(); ++i) {
                    EXPECT_LT(visits[i - 1]->leave.index, visits[i]->arrive.index) << "visits of one place overlap";
                }
                // Every point inside is within one of them.
                std::size_t v = 0;
                for (const Point& point : points) {
                    if (!places.Holds(p, point.record.lat(), point.record.lng())) continue;
                    while (v < visits.size() && visits[v]->leave.index < point.index) ++v;
                    ASSERT_LT(v, visits.size());
                    EXPECT_LE(visits[v]->arrive.index, point.index);
                }
            }
            std::vector<std::uint32_t> inside;
            for (const Stretch& stretch : outcome.stretches) {
                EXPECT_GE(stretch.seconds, settings.speedingSeconds);
                EXPECT_EQ(stretch.line.size(), stretch.end.index - stretch.start.index + 1);
                for (std::uint64_t i = stretch.start.index; i <= stretch.end.index; ++i) {
                    const track::TrackRecord& record = points[i].record;
                    places.Containing(record.lat(), record.lng(), inside);
                    std::uint32_t limit = settings.speedLimit;
                    std::optional<std::uint32_t> lowest;
                    for (const std::uint32_t place : inside) {
                        if (places[place].speedLimit) {
                            lowest = std::min(lowest.value_or(~0u), *places[place].speedLimit);
                        }
                    }
                    limit = lowest.value_or(limit);
                    EXPECT_GT(record.speed(), limit);
                    EXPECT_EQ(limit, stretch.limit);
                }
            }
        }
    }
}

// The grid finds what a walk through every place finds.
TEST(Places, LookupAgreesWithEveryPlace) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spot(-50000, 50000);
    Places places;
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0) {
            places.Add(Circle("c", spot(random), spot(random), static_cast<double>(10 + random() % (i % 100 == 0 ? 30000 : 2000))));
        } else {
            Place area;
            area.name = "a";
            const double n = spot(random), e = spot(random), h = 10.0 + static_cast<double>(random() % 3000);
            area.polygons.push_back(Polygon{{{{LngOf(e), LatOf(n + h)}, {LngOf(e + h), LatOf(n - h)},
                                              {LngOf(e - h), LatOf(n - h / 2)}}}});
            places.Add(area);
        }
    }
    // The walk passes over a place whose band of latitude, widened by a
    // metre, misses the position: no great circle between two latitudes is
    // shorter than the meridian's arc between them, and no polygon holds a
    // position outside its vertices' latitudes. (The walk's full work, 40
    // million distances and polygon tests, is minutes in the emulated guest.)
    struct Band {
        double south, north;   // millionths of a degree
    };
    constexpr double kMillionthsPerMetre = 1e6 / kMetresPerDegree;
    std::vector<Band> bands;
    for (std::uint32_t p = 0; p < places.size(); ++p) {
        const Place& place = places[p];
        double south = place.lat * 1e6, north = south;
        if (place.IsCircle()) {
            south -= (place.radiusMetres + 1) * kMillionthsPerMetre;
            north += (place.radiusMetres + 1) * kMillionthsPerMetre;
        } else {
            for (const Polygon& polygon : place.polygons) {
                for (const Vertex& vertex : polygon.rings.front()) {
                    south = std::min(south, vertex.lat * 1e6 - kMillionthsPerMetre);
                    north = std::max(north, vertex.lat * 1e6 + kMillionthsPerMetre);
                }
            }
        }
        bands.push_back({south, north});
    }
    std::vector<std::uint32_t> found;
    for (int i = 0; i < 20000; ++i) {
        const auto lat = static_cast<std::int32_t>(std::lround(LatOf(spot(random)) * 1e6));
        const auto lon = static_cast<std::int32_t>(std::lround(LngOf(spot(random)) * 1e6));
        places.Containing(lat, lon, found);
        std::vector<std::uint32_t> all;
        for (std::uint32_t p = 0; p < places.size(); ++p) {
            if (lat < bands[p].south || lat > bands[p].north) continue;
            const Place& place = places[p];
            const bool holds = place.IsCircle()
                                   ? GreatCircleKm(Spot::Of(static_cast<std::int32_t>(std::lround(place.lat * 1e6)),
                                                            static_cast<std::int32_t>(std::lround(place.lng * 1e6))),
                                                   Spot::Of(lat, lon)) * 1000 <= place.radiusMetres
                                   : places.Holds(p, lat, lon);
            if (holds) all.push_back(p);
        }
        ASSERT_EQ(found, all);
        // Anywhere within its clearance the same places hold a position.
        const Places::Clearance clearance = places.ClearanceAt(lat, lon);
        if (clearance.metres > 0) {
            std::uniform_real_distribution<double> unit(-1, 1);
            for (int k = 0; k < 4; ++k) {
                double x = unit(random), y = unit(random);
                const double length = std::hypot(x, y);
                if (length == 0) continue;
                const double metres = clearance.metres * (k == 0 ? 0.999 : std::abs(unit(random)));
                x = x / length * metres;
                y = y / length * metres;
                const auto nearLat = static_cast<std::int32_t>(lat + std::trunc(y / Places::kMetresPerMillionth));
                const auto nearLon = static_cast<std::int32_t>(lon + std::trunc(x / clearance.east));
                std::vector<std::uint32_t> there;
                places.Containing(nearLat, nearLon, there);
                ASSERT_EQ(there, found) << "moved " << metres << " m of a clearance of " << clearance.metres;
            }
        }
    }
}

// A position a few metres from a circle's edge has a clearance of about
// those metres, and a move of almost all of it towards the edge, or away,
// changes nothing: the worst direction, from circles of 20 m to 40 km.
TEST(Places, ClearanceNearACirclesEdge) {
    const double radii[] = {20, 300, 5'000, 40'000};
    const double offsets[] = {-0.5, -5, -1.5, 1.5, 5, 200};   // metres from the edge; -0.5: half way in
    const double bearings[] = {0, 0.7, 1.57, 2.5, 3.9, 5.5};
    for (const double radius : radii) {
        Places places;
        places.Add(Circle("c", 0, 0, radius));
        for (const double offset : offsets) {
            for (const double bearing : bearings) {
                const double d = offset == -0.5 ? radius / 2 : radius + offset;
                const auto lat = static_cast<std::int32_t>(std::lround(LatOf(d * std::cos(bearing)) * 1e6));
                const auto lon = static_cast<std::int32_t>(std::lround(LngOf(d * std::sin(bearing)) * 1e6));
                std::vector<std::uint32_t> found;
                places.Containing(lat, lon, found);
                const Places::Clearance clearance = places.ClearanceAt(lat, lon);
                SCOPED_TRACE(testing::Message() << "radius " << radius << ", " << d << " m from the centre");
                const double edge = std::abs(GreatCircleKm(Spot::Of(static_cast<std::int32_t>(std::lround(LatOf(0) * 1e6)),
                                                                     static_cast<std::int32_t>(std::lround(LngOf(0) * 1e6))),
                                                            Spot::Of(lat, lon)) * 1000 - radius);
                // (Outside a wide circle its box, a little wider, may be nearer.)
                if (edge < 100 && (offset < 0 || radius <= 300)) {
                    EXPECT_GT(clearance.metres, edge * 0.9 - 1.2);
                }
                for (const double towards : {-1.0, 1.0}) {
                    const double move = clearance.metres * 0.999 * towards;
                    const auto nearLat = static_cast<std::int32_t>(
                        lat + std::trunc(move * std::cos(bearing) / Places::kMetresPerMillionth));
                    const auto nearLon = static_cast<std::int32_t>(lon + std::trunc(move * std::sin(bearing) / clearance.east));
                    std::vector<std::uint32_t> there;
                    places.Containing(nearLat, nearLon, there);
                    EXPECT_EQ(there, found) << "moved " << move << " m of a clearance of " << clearance.metres;
                }
            }
        }
    }
}

}  // namespace
}  // namespace journey
