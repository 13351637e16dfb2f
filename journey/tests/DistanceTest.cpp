// Great circles between places, and the length of a path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "journey/Distance.h"

namespace journey {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Distance, GreatCirclesWorkedOutByHand) {
    const double degree = kEarthRadiusKm * kPi / 180;  // 111.19508 km
    struct Case {
        std::int32_t fromLat, fromLon, toLat, toLon;
        double km;
    };
    const Case cases[] = {
        {0, 0, 1'000'000, 0, degree},                         // along a meridian
        {0, 10'000'000, 0, 11'000'000, degree},               // along the equator
        {0, 179'950'000, 0, -179'950'000, degree / 10},       // across the antimeridian, the short way
        {60'000'000, 0, 60'000'000, 180'000'000, 60 * degree}, // over the pole
        {89'000'000, 0, -89'000'000, 0, 178 * degree},
        {22'543'123, 114'057'865, 22'543'123, 114'057'865, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GreatCircleKm(c.fromLat, c.fromLon, c.toLat, c.toLon), c.km, 1e-6)
            << c.fromLat << ',' << c.fromLon << " to " << c.toLat << ',' << c.toLon;
        EXPECT_NEAR(GreatCircleKm(c.toLat, c.toLon, c.fromLat, c.fromLon), c.km, 1e-6) << "backwards";
    }
    // Shenzhen to Guangzhou's centre, about 104 km.
    EXPECT_NEAR(GreatCircleKm(22'543'123, 114'057'865, 23'128'668, 113'264'992), 104.1, 0.5);
}

// A path's length is the sum of its legs, however often a place repeats and
// however the latitudes change between legs.
TEST(Distance, PathLengthIsTheSumOfItsLegs) {
    const std::int32_t places[][2] = {
        {22'543'123, 114'057'865}, {22'543'123, 114'057'865}, {22'553'123, 114'057'865},
        {22'553'123, 114'067'865}, {22'553'123, 114'067'865}, {-33'868'800, 151'209'300},
        {-33'868'800, 151'209'301}, {22'543'123, 114'057'865},
    };
    PathLength path;
    EXPECT_EQ(path.Km(), 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < std::size(places); ++i) {
        path.Add(places[i][0], places[i][1]);
        if (i > 0) {
            sum += GreatCircleKm(places[i - 1][0], places[i - 1][1], places[i][0], places[i][1]);
        }
        EXPECT_NEAR(path.Km(), sum, 1e-9) << "after place " << i;
    }
    EXPECT_GT(path.Km(), 2 * 7000.0);  // to Sydney and back
}

// The quicker ways to the same figures give them to the last bit: the legs
// measured together, the kept cosines, and a path fed many places at once,
// on places that repeat, jitter, drive and jump across the globe.
TEST(Distance, LegsTogetherAreTheLegsOneByOne) {
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> lat(-90'000'000, 90'000'000);
    std::uniform_int_distribution<std::int32_t> lon(-180'000'000, 180'000'000);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<Spot> places;
    std::vector<PathLength::Position> positions;
    Cosines cosines;
    std::int32_t la = 22'543'123, lo = 114'057'865;
    for (int i = 0; i < 5000; ++i) {
        switch (kind(random)) {
        case 0: la = lat(random), lo = lon(random); break;                          // far away
        case 1: case 2: break;                                                       // the same place
        case 3: case 4: la += kind(random) - 5; break;                               // jitter on one axis
        default: la = std::clamp(la + kind(random) * 50 - 225, -90'000'000, 90'000'000);
                 lo = std::clamp(lo + kind(random) * 50 - 225, -180'000'000, 180'000'000);
        }
        const Spot spot = cosines.Of(la, lo);
        ASSERT_EQ(spot.cosLat, Spot::Of(la, lo).cosLat) << la;
        places.push_back(spot);
        positions.push_back({la, lo});
    }
    std::vector<double> legs(places.size() - 1);
    GreatCircleLegs(places, legs);
    PathLength one, many;
    for (std::size_t i = 0; i < places.size(); ++i) {
        one.Add(places[i].lat, places[i].lon);
        if (i > 0) {
            ASSERT_EQ(legs[i - 1], GreatCircleKm(places[i - 1], places[i])) << "leg " << i;
        }
    }
    for (std::size_t at = 0; at < positions.size();) {
        const std::size_t count = std::min<std::size_t>(1 + at % PathLength::kMostPlaces, positions.size() - at);
        many.Add(std::span(positions).subspan(at, count));
        at += count;
    }
    many.Add(std::span<const PathLength::Position>());
    EXPECT_EQ(many.Km(), one.Km());
    EXPECT_GT(one.Km(), 1000.0);
}

// The haversine with the library's sine and arcsine, in the same steps: the
// yardstick for the series that short legs are measured with.
double LibraryKm(std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2) {
    const double rad = kPi / 180e6;
    const double a = std::sin((lat2 - static_cast<double>(lat1)) * rad / 2);
    const double b = std::sin((lon2 - static_cast<double>(lon1)) * rad / 2);
    const double h = a * a + std::cos(lat1 * rad) * std::cos(lat2 * rad) * b * b;
    return 2 * kEarthRadiusKm * std::asin(std::sqrt(std::min(h, 1.0)));
}

// Short legs (half angles below a thousandth of a radian, 12 km: the series)
// and long ones (the library) alike are the haversine to the double's
// precision (a few units in the last place), from either end, by either
// call.
TEST(Distance, SpotsMeasureAsTheHaversineDoes) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> lat(-90'000'000, 90'000'000);
    std::uniform_int_distribution<std::int32_t> lon(-180'000'000, 180'000'000);
    for (const std::int32_t reach : {1, 30, 1'000, 27'000, 80'000, 114'000, 2'000'000, 400'000'000}) {
        std::uniform_int_distribution<std::int32_t> step(-reach, reach);
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t lat1 = lat(random), lon1 = lon(random);
            const std::int32_t lat2 = std::clamp(lat1 + step(random), -90'000'000, 90'000'000);
            const std::int32_t lon2 = std::clamp(lon1 + step(random), -180'000'000, 180'000'000);
            const double expected = LibraryKm(lat1, lon1, lat2, lon2);
            const double km = GreatCircleKm(Spot::Of(lat1, lon1), Spot::Of(lat2, lon2));
            ASSERT_NEAR(km, expected, 1e-15 * expected) << lat1 << ',' << lon1 << " to " << lat2 << ',' << lon2;
            ASSERT_EQ(km, GreatCircleKm(lat1, lon1, lat2, lon2));
            ASSERT_NEAR(GreatCircleKm(Spot::Of(lat2, lon2), Spot::Of(lat1, lon1)), km, 1e-12 * km);
        }
    }
}

// A radius holds exactly the places that GreatCircleKm puts within it: near
// its edge, far beyond it, across the antimeridian and near the poles.
TEST(Distance, RadiusHoldsWhatTheDistanceSays) {
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> lat(-90'000'000, 90'000'000);
    std::uniform_int_distribution<std::int32_t> lon(-180'000'000, 180'000'000);
    for (const double radiusKm : {0.05, 0.2, 1.0, 150.0, 20'000.0}) {
        const Radius radius(radiusKm);
        const auto reach = static_cast<std::int32_t>(radiusKm / 0.000111195 * 3);   // millionths, a few radii
        std::uniform_int_distribution<std::int32_t> step(-reach, reach);
        for (int i = 0; i < 20000; ++i) {
            std::int32_t lat1 = lat(random), lon1 = lon(random);
            if (i % 4 == 0) lon1 = 179'999'000;     // by the antimeridian
            if (i % 4 == 1) lat1 = 89'999'000;      // by the pole
            const std::int32_t lat2 = std::clamp(lat1 + step(random), -90'000'000, 90'000'000);
            std::int32_t lon2 = lon1 + step(random);
            if (lon2 > 180'000'000) lon2 -= 360'000'000;
            lon2 = std::clamp(lon2, -180'000'000, 180'000'000);
            const Spot a = Spot::Of(lat1, lon1);
            const Spot b = Spot::Of(lat2, lon2);
            const double km = GreatCircleKm(a, b);
            if (std::abs(km - radiusKm) < 1e-9 * radiusKm) continue;   // on the edge: either answer
            ASSERT_EQ(radius.Holds(a, b), km <= radiusKm)
                << radiusKm << " km: " << lat1 << ',' << lon1 << " to " << lat2 << ',' << lon2 << " is " << km;
        }
    }
    EXPECT_TRUE(Radius(30'000).Holds(Spot::Of(90'000'000, 0), Spot::Of(-90'000'000, 0)));   // beyond half the earth
}

// Where the bounds on the cosines give an answer, it is Holds' answer, also
// for places a hair inside or outside the radius, near the poles and across
// the antimeridian; and they do give one for places plainly inside or outside.
TEST(Distance, RadiusWithoutCosinesAnswersAsHolds) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> lat(-90'000'000, 90'000'000);
    std::uniform_int_distribution<std::int32_t> lon(-180'000'000, 180'000'000);
    std::uniform_real_distribution<double> angle(0, 2 * kPi);
    std::uniform_real_distribution<double> scale(0.9, 1.1);
    std::size_t answered = 0;
    std::size_t asked = 0;
    for (const double radiusKm : {0.05, 0.2, 1.0, 150.0, 20'000.0}) {
        const Radius radius(radiusKm);
        for (int i = 0; i < 20000; ++i) {
            std::int32_t lat1 = lat(random), lon1 = lon(random);
            if (i % 4 == 0) lon1 = 179'999'000;     // by the antimeridian
            if (i % 4 == 1) lat1 = 89'999'000;      // by the pole
            if (i % 4 == 2) lat1 = 22'543'123;      // where the examples drive
            // A step of about the radius in any direction: on a flat map,
            // with the longitude stretched by the latitude.
            const double reach = radiusKm / 0.000111195 * (i % 8 < 4 ? scale(random) : 1 + (i % 3 - 1) * 1e-7);
            const double a = angle(random);
            const double stretch = std::max(std::cos(lat1 * kPi / 180e6), 1e-3);
            const auto lat2 = static_cast<std::int32_t>(
                std::clamp(lat1 + reach * std::sin(a), -90'000'000.0, 90'000'000.0));
            double lon2 = lon1 + reach * std::cos(a) / stretch;
            while (lon2 > 180'000'000) lon2 -= 360'000'000;
            while (lon2 < -180'000'000) lon2 += 360'000'000;
            const auto lon2i = static_cast<std::int32_t>(lon2);
            const bool holds = radius.Holds(Spot::Of(lat1, lon1), Spot::Of(lat2, lon2i));
            const std::optional<bool> bound = radius.HoldsWithoutCosines(lat1, lon1, lat2, lon2i);
            ++asked;
            if (bound) {
                ++answered;
                ASSERT_EQ(*bound, holds) << radiusKm << " km: " << lat1 << ',' << lon1 << " to " << lat2 << ','
                                         << lon2i;
            }
        }
    }
    EXPECT_GT(answered, asked / 2);

    struct Plain {
        const char* name;
        double radiusKm;
        std::int32_t lat1, lon1, lat2, lon2;
        bool holds;
    };
    const Plain plain[] = {
        {"half the radius north", 0.2, 22'543'123, 114'057'865, 22'544'023, 114'057'865, true},
        {"half the radius east", 0.2, 22'543'123, 114'057'865, 22'543'123, 114'058'840, true},
        {"twice the radius east", 0.2, 22'543'123, 114'057'865, 22'543'123, 114'061'765, false},
        {"twice the radius south-west", 0.2, 22'543'123, 114'057'865, 22'540'600, 114'055'100, false},
    };
    for (const Plain& c : plain) {
        const Radius radius(c.radiusKm);
        EXPECT_EQ(radius.Holds(Spot::Of(c.lat1, c.lon1), Spot::Of(c.lat2, c.lon2)), c.holds) << c.name;
        EXPECT_EQ(radius.HoldsWithoutCosines(c.lat1, c.lon1, c.lat2, c.lon2), std::optional<bool>(c.holds))
            << c.name;
    }
}

// A box that the radius holds by its bound holds each place in it, corners
// and all, by HoldsWithoutCosines; and a box plainly inside is held.
TEST(Distance, RadiusOverABoxHoldsEachPlaceInIt) {
    std::mt19937 random(29);
    std::uniform_int_distribution<std::int32_t> lat(-89'000'000, 89'000'000);
    std::uniform_int_distribution<std::int32_t> lon(-179'000'000, 179'000'000);
    std::uniform_int_distribution<std::int32_t> side(0, 4'000);   // up to about 450 m
    std::size_t held = 0;
    for (const double radiusKm : {0.05, 0.2, 1.0}) {
        const Radius radius(radiusKm);
        for (int i = 0; i < 20000; ++i) {
            const std::int32_t lat1 = i % 3 == 0 ? side(random) - 2'000 : lat(random);   // across the equator too
            const std::int32_t lon1 = lon(random);
            const std::int32_t minLat = lat1 - side(random), maxLat = lat1 + side(random);
            const std::int32_t minLon = lon1 - side(random), maxLon = lon1 + side(random);
            if (!radius.HoldsBox(lat1, lon1, minLat, maxLat, minLon, maxLon)) {
                continue;
            }
            ++held;
            std::uniform_int_distribution<std::int32_t> inLat(minLat, maxLat), inLon(minLon, maxLon);
            const std::int32_t places[][2] = {{minLat, minLon}, {minLat, maxLon}, {maxLat, minLon}, {maxLat, maxLon},
                                             {inLat(random), inLon(random)}, {lat1 < 0 && maxLat > 0 ? 0 : minLat, maxLon}};
            for (const auto& place : places) {
                ASSERT_EQ(radius.HoldsWithoutCosines(lat1, lon1, place[0], place[1]), std::optional<bool>(true))
                    << radiusKm << " km: " << lat1 << ',' << lon1 << " to " << place[0] << ',' << place[1];
            }
        }
    }
    EXPECT_GT(held, 1000u);
    EXPECT_TRUE(Radius(0.2).HoldsBox(22'543'123, 114'057'865, 22'542'500, 22'543'800, 114'057'000, 114'058'500));
    EXPECT_FALSE(Radius(0.2).HoldsBox(22'543'123, 114'057'865, 22'542'500, 22'543'800, 114'057'000, 114'060'000));
}

}  // namespace
}  // namespace journey
