// The thinning of long tracks for the report: the simplified line stays near
// every place, the reduced charts keep every bucket's extremes, and a day's
// records pass whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "report/ChartReducer.h"
#include "report/TrackSimplifier.h"

namespace report {
namespace {

// The index is not compared, so two places that differ only there count as the same. The tests
// here leave it at 0 and tell places apart by their time.
bool Same(const TrackPoint& a, const TrackPoint& b) {
    return a.t == b.t && a.lat == b.lat && a.lng == b.lng && a.speed == b.speed;
}

bool Same(const ChartSample& a, const ChartSample& b) {
    return a.t == b.t && a.speed == b.speed && a.fuel == b.fuel && a.mileage == b.mileage;
}

// A drive through a city: 10 s apart, heading wandering, GPS noise of a few metres.
std::vector<TrackPoint> NoisyDrive(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 3.0);  // metres
    std::vector<TrackPoint> points;
    double lat = 22.5e6, lng = 114.05e6, heading = 0.3;
    for (std::size_t i = 0; i < count; ++i) {
        // The sine has a period of about 232 places and sums to between 0 and about 74, so the
        // heading swings between 0.3 and about 4 radians: wide bends, no sharp corners.
        heading += 0.05 * std::sin(static_cast<double>(i) / 37.0);
        // Of each 300 places 240 move and 60 stand still, which is 40 minutes of driving and 10 of
        // parking.
        const double step = (i % 300) < 240 ? 120.0 : 0.0;  // metres per 10 s, then parked
        lat += step * std::cos(heading) / 0.111;              // millionths of a degree per metre, about
        lng += step * std::sin(heading) / 0.103;
        // The noise goes into the stored place and not into lat and lng, so it does not add up
        // along the drive, and parked places scatter around one spot. The speed fits the step: 120
        // m in 10 s is 43.2 km/h, stored as 120 * 3.6 = 432 tenths.
        points.push_back({1'577'000'000 + static_cast<std::int64_t>(i) * 10,
                          static_cast<std::int32_t>(std::lround(lat + noise(random) / 0.111)),
                          static_cast<std::int32_t>(std::lround(lng + noise(random) / 0.103)),
                          static_cast<std::uint16_t>(step * 3.6)});
    }
    return points;
}

// The steps are whole millionths of a degree, so the places lie exactly on one line with no
// rounding to disturb it. Times are 10 s apart, which makes each place distinct.
std::vector<TrackPoint> Line(std::size_t count, std::int32_t dLat, std::int32_t dLng) {
    std::vector<TrackPoint> points;
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        points.push_back({static_cast<std::int64_t>(i) * 10, 22'500'000 + k * dLat, 114'000'000 + k * dLng, 300});
    }
    return points;
}

std::vector<TrackPoint> Simplified(const std::vector<TrackPoint>& points, const TrackSimplifier::Limits& limits,
                                   double* tolerance = nullptr) {
    TrackSimplifier simplifier(limits);
    for (const TrackPoint& point : points) {
        simplifier.Add(point);
    }
    // Copied, because Finish returns a reference to the simplifier's own vector, which goes when
    // this function returns.
    std::vector<TrackPoint> kept = simplifier.Finish();
    // Read after Finish, which may judge the last pending places and double the tolerance once
    // more.
    if (tolerance != nullptr) {
        *tolerance = simplifier.Tolerance();
    }
    return kept;
}

// Where each kept point stands among the given ones; empty when the kept
// points are not a subsequence of them.
std::vector<std::size_t> Positions(const std::vector<TrackPoint>& given, const std::vector<TrackPoint>& kept) {
    std::vector<std::size_t> at;
    std::size_t i = 0;
    for (const TrackPoint& point : kept) {
        // Takes the first match at or after the last one found. That is enough to decide whether
        // the kept points are a subsequence.
        while (i < given.size() && !Same(given[i], point)) {
            ++i;
        }
        // An empty result differs in size from a kept list that is not empty, and the callers
        // check for just that.
        if (i == given.size()) {
            return {};
        }
        // Stepping past the match means that a point kept twice needs two given points.
        at.push_back(i++);
    }
    return at;
}

TEST(TrackSimplifier, KeepsEveryPlaceOfADay) {
    // 8'640 places at 10 s make 24 hours. That is below the default keepAll of 20'000, so Add
    // stores each place directly and the tolerance stays 0.
    const std::vector<TrackPoint> day = NoisyDrive(8'640, 1);
    // Starts at a value the simplifier does not report, so the check for 0 below shows that it was
    // really written.
    double tolerance = -1;
    const std::vector<TrackPoint> kept = Simplified(day, {}, &tolerance);
    ASSERT_EQ(kept.size(), day.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), day.begin(), [](auto& a, auto& b) { return Same(a, b); }));
    EXPECT_EQ(tolerance, 0);
}

struct Shape {
    std::string name;
    std::vector<TrackPoint> points;
};

// Every place lies near the kept line, which is made of given places in
// their order, from the first to the last, within the budget.
TEST(TrackSimplifier, StaysNearEveryPlaceWithinTheBudget) {
    // Shifts the places 0, 7'919, 15'838 and 23'757 by three degrees, over 300 km. The first place
    // of the track is one of them, so an end that has to stay is itself a far jump.
    std::vector<TrackPoint> jumps = Line(30'000, 2, 3);
    for (std::size_t i = 0; i < jumps.size(); i += 7'919) {
        jumps[i].lat += 3'000'000;  // a wrong fix far away, and back
    }
    std::vector<TrackPoint> zigzag = Line(30'000, 0, 10);
    for (std::size_t i = 0; i < zigzag.size(); ++i) {
        // Odd places sit 90 * 0.111 = 10 m north of the even ones. A long straight stretch leaves
        // some place at least 5 m away, more than the first tolerance of 2 m, so the places do not
        // simply collapse.
        zigzag[i].lat += (i % 2 == 0) ? 0 : 90;  // 10 m across, every place
    }
    const std::vector<Shape> shapes = {
        {"noisy drives", NoisyDrive(60'000, 2)},
        {"a straight road", Line(30'000, 2, 3)},
        {"a road with far jumps", jumps},
        {"a zigzag wider than the budget allows", zigzag},
    };
    // In order: keepAll, budget, firstTolerance and run. With inputs of 30'000 places or more
    // these small values take the simplifier out of its keep-all stage at the 501st place and
    // through many runs of 64.
    const TrackSimplifier::Limits limits{500, 4'000, 2.0, 64};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        double tolerance = 0;
        const std::vector<TrackPoint> kept = Simplified(shape.points, limits, &tolerance);
        const std::vector<std::size_t> at = Positions(shape.points, kept);
        ASSERT_EQ(at.size(), kept.size()) << "a kept point that was not given, or out of order";
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(at.front(), 0u);
        EXPECT_EQ(at.back(), shape.points.size() - 1);
        // Holds after Finish too, since SimplifyPending tightens to half the budget as soon as the
        // kept places exceed it.
        EXPECT_LE(kept.size(), limits.budget);
        EXPECT_GT(tolerance, 0);
        double worst = 0;
        for (std::size_t k = 0; k + 1 < at.size(); ++k) {
            // Only the places left out between two kept neighbours are measured, against the
            // segment that now stands for them.
            for (std::size_t i = at[k] + 1; i < at[k + 1]; ++i) {
                worst = std::max(worst, MetresFromSegment(shape.points[i], kept[k], kept[k + 1]));
            }
        }
        // A place can be left out at one tolerance and its line moved again at each later
        // doubling. Those errors add up to less than twice the last one: with 16 m reached from 2
        // m, 2 + 4 + 8 + 16 = 30, under 32. The centimetre allows for the simplifier using one
        // flat map per run, while MetresFromSegment centres its own on each segment's start.
        EXPECT_LE(worst, 2 * tolerance + 0.01);
    }
}

TEST(TrackSimplifier, AStraightRoadNeedsFewPlacesAndATurnKeepsItsCorner) {
    std::vector<TrackPoint> road = Line(25'000, 0, 20);
    // Only the size of this vector is used; it counts the northward places.
    const std::vector<TrackPoint> north(25'000);
    for (std::size_t i = 0; i < north.size(); ++i) {
        // The new place is built in full from road.back() before push_back can move the storage,
        // so reading the old last element here is sound.
        road.push_back({road.back().t + 10, road.back().lat + 20, road.back().lng, 300});
    }
    // The last of the 25'000 eastward places, after which only the latitude changes.
    const TrackPoint corner = road[24'999];
    const std::vector<TrackPoint> kept = Simplified(road, {});
    // Each run keeps its last place, so a straight road still keeps one place per run. With 50'000
    // places and runs of 1'024 that is about fifty, plus the corner.
    EXPECT_LE(kept.size(), 100u);
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const TrackPoint& p) { return Same(p, corner); }));
}

TEST(TrackSimplifier, MeasuresInMetres) {
    const TrackPoint a{0, 0, 0, 0}, b{0, 0, 1'000'000, 0};  // a degree along the equator
    // The place is abreast of the segment's middle, so the distance is purely northward: 0.001 of
    // a degree of about 111'195 m.
    EXPECT_NEAR(MetresFromSegment({0, 1'000, 500'000, 0}, a, b), 111.195, 0.01);  // a thousandth of a degree north
    // The projection falls at twice the segment's length and is clamped to its end, leaving one
    // whole degree from b.
    EXPECT_NEAR(MetresFromSegment({0, 0, 2'000'000, 0}, a, b), 111'195.0, 1.0);  // beyond the end: from b
    const TrackPoint east{0, 60'000'000, 179'999'000, 0}, west{0, 60'000'000, -179'999'000, 0};
    // A segment of no length gives the plain distance to its one place. The longitudes differ by
    // -359'998'000, which wraps to 2'000 millionths; at 60 degrees north a degree is half as wide,
    // so that is about 111 m.
    EXPECT_LT(MetresFromSegment(west, east, east), 120.0) << "the short way across the antimeridian";
}

std::vector<ChartSample> Reduced(const std::vector<ChartSample>& samples, const ChartReducer::Limits& limits,
                                 std::int64_t* width = nullptr) {
    ChartReducer reducer(limits);
    for (const ChartSample& sample : samples) {
        reducer.Add(sample);
    }
    if (width != nullptr) {
        *width = reducer.BucketSeconds();
    }
    return reducer.Finish();
}

std::vector<ChartSample> RandomSeries(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<ChartSample> samples;
    std::int64_t t = 1'546'300'800;
    std::uint32_t mileage = 1'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        // A step of 0 is possible, so several records can share one second, but time does not run
        // backwards. The single gap of 200 days leaves a long stretch with no records at all.
        t += (i == count / 3) ? 200LL * 86'400 : static_cast<std::int64_t>(random() % 20);  // a long gap once
        mileage += (random() % 50 == 0) ? 0 : static_cast<std::uint32_t>(random() % 300);
        if (random() % 10'000 == 0) {
            // The drop is limited to the present value, so the unsigned mileage stops at 0 instead
            // of wrapping to a huge number.
            mileage -= std::min<std::uint32_t>(mileage, 5'000);  // an odometer reset now and then
        }
        // About one record in seven has fuel 0, which the tests below treat as no reading; the
        // others lie between 1'000 and 5'999.
        const auto fuel = static_cast<std::uint32_t>((random() % 7 == 0) ? 0 : 1'000 + random() % 5'000);
        samples.push_back({t, static_cast<std::uint16_t>(random() % 1'300), fuel, mileage});
    }
    return samples;
}

TEST(ChartReducer, KeepsEveryRecordOfADay) {
    std::vector<ChartSample> day;
    for (std::int64_t i = 0; i < 8'640; ++i) {
        day.push_back({1'577'232'000 + i * 10, static_cast<std::uint16_t>(i % 900), static_cast<std::uint32_t>(i % 7),
                       static_cast<std::uint32_t>(i * 3)});
    }
    std::int64_t width = -1;
    const std::vector<ChartSample> kept = Reduced(day, {}, &width);
    ASSERT_EQ(kept.size(), day.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), day.begin(), [](auto& a, auto& b) { return Same(a, b); }));
    // A width of 0 tells that no buckets were formed.
    EXPECT_EQ(width, 0);
}

// Each bucket's least and greatest speed, fuel (readings only) and mileage
// stay, whatever the buckets' width became while the records came in.
TEST(ChartReducer, KeepsTheExtremesOfEveryBucket) {
    struct Case {
        std::string name;
        std::vector<ChartSample> samples;
        ChartReducer::Limits limits;
    };
    std::vector<ChartSample> steady;
    // 157'680 records at 200 s cover 31'536'000 s, which is 365 days. Fuel runs from 50'000 down
    // to 10'001 and starts over, so it is never 0, and the mileage only rises.
    for (std::int64_t i = 0; i < 3'153'600 / 20; ++i) {
        steady.push_back({1'546'300'800 + i * 200, static_cast<std::uint16_t>((i * 7) % 1'200),
                          static_cast<std::uint32_t>(50'000 - i % 40'000), static_cast<std::uint32_t>(i * 1'000)});
    }
    const std::vector<Case> cases = {
        {"random records with a long gap", RandomSeries(200'000, 3), {1'000, 64}},
        {"the same, an odd number of buckets", RandomSeries(50'000, 4), {10, 9}},
        {"a year's steady records", steady, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t width = 0;
        const std::vector<ChartSample> kept = Reduced(c.samples, c.limits, &width);
        // Has to stop the test here, because bucketOf below divides by the width.
        ASSERT_GT(width, 0);
        const std::vector<ChartSample>& given = c.samples;
        // In order and each one given.
        std::size_t i = 0;
        for (const ChartSample& sample : kept) {
            while (i < given.size() && !Same(given[i], sample)) {
                ++i;
            }
            ASSERT_LT(i, given.size()) << "a kept record not given, or out of order";
            // Moves past the match, so a record kept twice must also have been given twice.
            ++i;
        }
        const std::int64_t first = given.front().t;
        // Buckets are counted from the first record's time: with a first time of 100 and a width
        // of 20, a record at 139 is in bucket 39 / 20 = 1. Since the given times do not fall,
        // neither do the bucket numbers.
        auto bucketOf = [&](const ChartSample& s) { return (s.t - first) / width; };
        std::vector<std::int64_t> buckets;
        for (const ChartSample& s : kept) {
            // Bucket numbers do not fall, so comparing with the last one is enough to count each
            // once. Buckets without records, as in the long gap, are not counted.
            if (buckets.empty() || buckets.back() != bucketOf(s)) {
                buckets.push_back(bucketOf(s));
            }
        }
        // An odd limit is rounded up to the next even number, so 9 allows 10 buckets while 64
        // stays 64.
        EXPECT_LE(buckets.size(), std::max<std::size_t>(2, c.limits.buckets + c.limits.buckets % 2));
        // Six is the least and the greatest of three series. One record may serve several of them,
        // so fewer is fine.
        EXPECT_LE(kept.size(), 6 * buckets.size());
        // The extremes by brute force, bucket by bucket.
        using Value = std::function<std::uint32_t(const ChartSample&)>;
        const std::vector<std::pair<const char*, Value>> series = {
            {"speed", [](const ChartSample& s) { return std::uint32_t{s.speed}; }},
            {"fuel", [](const ChartSample& s) { return s.fuel; }},
            {"mileage", [](const ChartSample& s) { return s.mileage; }},
        };
        for (const auto& [name, value] : series) {
            SCOPED_TRACE(name);
            // Two positions move through the given and the kept records together, one bucket per
            // round.
            std::size_t from = 0;
            std::size_t keptFrom = 0;
            while (from < given.size()) {
                const std::int64_t bucket = bucketOf(given[from]);
                std::size_t to = from;
                std::uint32_t least = UINT32_MAX, greatest = 0;
                bool any = false;
                for (; to < given.size() && bucketOf(given[to]) == bucket; ++to) {
                    const std::uint32_t v = value(given[to]);
                    // A fuel of 0 would otherwise be the least of nearly any bucket and hide the
                    // lowest real reading.
                    if (std::string(name) == "fuel" && v == 0) {
                        continue;
                    }
                    any = true;
                    least = std::min(least, v);
                    greatest = std::max(greatest, v);
                }
                std::size_t keptTo = keptFrom;
                bool hasLeast = false, hasGreatest = false;
                for (; keptTo < kept.size() && bucketOf(kept[keptTo]) == bucket; ++keptTo) {
                    hasLeast = hasLeast || value(kept[keptTo]) == least;
                    hasGreatest = hasGreatest || value(kept[keptTo]) == greatest;
                }
                // Checked for each bucket that was given records, also when none of them has a
                // fuel reading.
                ASSERT_GT(keptTo, keptFrom) << "bucket " << bucket << " lost all its records";
                // Without a reading, least is still UINT32_MAX and greatest 0, so there is nothing
                // to look for among the kept records.
                if (any) {
                    ASSERT_TRUE(hasLeast && hasGreatest) << "bucket " << bucket;
                }
                from = to;
                keptFrom = keptTo;
            }
        }
    }
}

TEST(ChartReducer, LeavesOutARecordEarlierThanTheOneBefore) {
    // The record at 105 falls behind 110 and is left out. The second 110 only equals a time
    // already seen and stays, so the third one kept is the one with speed 4.
    const std::vector<ChartSample> samples = {{100, 1, 1, 1}, {110, 2, 2, 2}, {105, 3, 3, 3}, {110, 4, 4, 4}};
    const std::vector<ChartSample> kept = Reduced(samples, {});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].speed, 4);
}

// A fleet's share: a track thinned to a number of places keeps places given,
// in order, its two ends, and no more than asked; one short enough is kept.
TEST(ThinTrack, KeepsTheEndsAndNoMoreThanItsShare) {
    const std::vector<TrackPoint> month = Simplified(NoisyDrive(60'000, 5), {});
    // Sides of one degree, ending where it began, so the first split measures from a segment of no
    // length.
    const std::vector<TrackPoint> square = {
        {0, 0, 0, 0}, {10, 0, 1'000'000, 0}, {20, 1'000'000, 1'000'000, 0}, {30, 1'000'000, 0, 0}, {40, 0, 0, 0}};
    struct Case {
        std::string name;
        // A reference, so the track must outlive the case; month and square are declared outside
        // the loop for that.
        const std::vector<TrackPoint>& points;
        std::size_t most;
    };
    // Asking for 0 is treated as asking for 2. The square with 4 allowed ends with 3: its side
    // corners lie about 78.6 km from the diagonal and go together when the tolerance doubles from
    // 40'960 to 81'920 m, while the opposite corner at about 157 km stays.
    for (const Case& c : {Case{"a month, 300 places", month, 300}, Case{"a month, 2", month, 2},
                          Case{"a month, asked for 0", month, 0}, Case{"a square of 5, 5", square, 5},
                          Case{"a square of 5, 4", square, 4}}) {
        SCOPED_TRACE(c.name);
        const std::vector<TrackPoint> kept = ThinTrack(c.points, c.most);
        const std::vector<std::size_t> at = Positions(c.points, kept);
        ASSERT_EQ(at.size(), kept.size()) << "a kept place that was not given, or out of order";
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(at.front(), 0u);
        EXPECT_EQ(at.back(), c.points.size() - 1);
        EXPECT_LE(kept.size(), std::max<std::size_t>(2, c.most));
        if (c.points.size() <= c.most) {
            EXPECT_EQ(kept.size(), c.points.size());
        } else {
            // Doubling can overshoot the share, as it drops many places in one step, but not
            // without bound: for 300 places asked, more than 37 must stay.
            EXPECT_GT(kept.size(), std::max<std::size_t>(2, c.most) / 8) << "thinned far beyond its share";
        }
    }
}

// Thinning a track in one pass keeps exactly what Douglas–Peucker run again
// at each doubled tolerance keeps.
TEST(ThinTrack, KeepsWhatEachDoubledToleranceKeeps) {
    // The plain way to the same answer: a complete Douglas–Peucker run for each tolerance, where
    // ThinTrack computes the reach once and only compares it.
    const auto byDoubling = [](const std::vector<TrackPoint>& points, std::size_t most) {
        std::vector<bool> keep;
        // The start, the doubling and the stop at 4e7 repeat those in ThinTrack and have to change
        // along with them, or the two would settle on different tolerances.
        for (double tolerance = 5.0;; tolerance *= 2) {
            MarkDouglasPeucker(points.data(), points.size(), tolerance, keep);
            if (static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true)) <= most || tolerance > 4e7) {
                break;
            }
        }
        std::vector<TrackPoint> kept;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (keep[i]) {
                kept.push_back(points[i]);
            }
        }
        return kept;
    };
    // Parked: a few metres of noise around one place, now and then a step.
    std::mt19937 random(9);
    // In millionths of a degree: 40 is about 4.4 m of latitude, so many distances fall close to
    // the first tolerance of 5 m, where keeping or dropping is a near thing.
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<TrackPoint> parked;
    for (std::int64_t i = 0; i < 20'000; ++i) {
        // The step of 900 is about 100 m and comes at the places 0, 5'000, 10'000 and 15'000. The
        // braces fix the order of the two noise calls, latitude first.
        parked.push_back({i * 10, 22'500'000 + static_cast<std::int32_t>(noise(random)) + (i % 5000 == 0 ? 900 : 0),
                          114'000'000 + static_cast<std::int32_t>(noise(random)), 0});
    }
    const std::vector<TrackPoint> drive = NoisyDrive(60'000, 11);
    const std::vector<TrackPoint> month = Simplified(NoisyDrive(60'000, 5), {});
    const std::vector<const std::vector<TrackPoint>*> tracks = {&drive, &month, &parked};
    for (const std::vector<TrackPoint>* points : tracks) {
        for (const std::size_t most : {2u, 250u, 1'200u, 4'096u, 30'000u}) {
            SCOPED_TRACE(std::to_string(points->size()) + " places, " + std::to_string(most));
            const std::vector<TrackPoint> kept = ThinTrack(*points, most);
            // ThinTrack returns a track that already fits unchanged, whereas byDoubling would
            // still drop places at 5 m. The 20'000 parked places with 30'000 allowed are such a
            // case.
            const std::vector<TrackPoint> expected = most >= points->size() ? *points : byDoubling(*points, most);
            // Must come before the comparison, which reads as many expected places as there are
            // kept ones.
            ASSERT_EQ(kept.size(), expected.size());
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), expected.begin(),
                                   [](const TrackPoint& a, const TrackPoint& b) { return Same(a, b); }));
        }
    }
}

// Thinned chart records are records given, in order, no more than asked, and
// the greatest speed and the least fuel of them all stay.
TEST(ThinChart, KeepsTheExtremesWithinItsShare) {
    const std::vector<ChartSample> month = RandomSeries(60'000, 6);
    // The last share exceeds the 60'000 records, so it covers the case in which nothing needs
    // thinning.
    for (const std::size_t most : {std::size_t{12}, std::size_t{300}, std::size_t{5'000}, std::size_t{100'000}}) {
        SCOPED_TRACE(most);
        const std::vector<ChartSample> kept = ThinChart(month, most);
        EXPECT_LE(kept.size(), most);
        if (month.size() <= most) {
            EXPECT_EQ(kept.size(), month.size());
        }
        std::size_t i = 0;
        for (const ChartSample& sample : kept) {
            while (i < month.size() && !Same(month[i], sample)) {
                ++i;
            }
            ASSERT_LT(i, month.size()) << "a kept record not given, or out of order";
            ++i;
        }
        auto fastest = [](const ChartSample& a, const ChartSample& b) { return a.speed < b.speed; };
        auto emptiest = [](const ChartSample& a, const ChartSample& b) {
            // A fuel of 0 ranks as the largest value, so a record without a reading is not picked
            // as the emptiest while there is a real one.
            return (a.fuel == 0 ? UINT32_MAX : a.fuel) < (b.fuel == 0 ? UINT32_MAX : b.fuel);
        };
        // Compares the values and not the records, because several records can share the greatest
        // speed or the least fuel.
        EXPECT_EQ(std::max_element(kept.begin(), kept.end(), fastest)->speed,
                  std::max_element(month.begin(), month.end(), fastest)->speed);
        EXPECT_EQ(std::min_element(kept.begin(), kept.end(), emptiest)->fuel,
                  std::min_element(month.begin(), month.end(), emptiest)->fuel);
    }
}

}  // namespace
}  // namespace report
