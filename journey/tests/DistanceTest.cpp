// Great circles between places, and the length of a path.

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
}  // namespace journey
