// Which positions are places.

#include <gtest/gtest.h>

#include <cstdint>

#include "journey/Place.h"

namespace journey {
namespace {

TEST(Place, OnTheEarthAndNotTheZeroOfNoFix) {
    struct Case {
        std::int32_t lat, lon;
        bool onTheEarth, place;
    };
    const Case cases[] = {
        {22'543'123, 114'057'865, true, true},
        {90'000'000, 180'000'000, true, true},     // the corners are on the earth
        {-90'000'000, -180'000'000, true, true},
        {90'000'001, 0, false, false},
        {-90'000'001, 1, false, false},
        {1, 180'000'001, false, false},
        {1, -180'000'001, false, false},
        {0, 0, true, false},                       // what a tracker writes without a fix
        {0, 1, true, true},                        // the equator and the meridian are places
        {1, 0, true, true},
        {0, -1, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOnTheEarth(c.lat, c.lon), c.onTheEarth) << c.lat << ',' << c.lon;
        EXPECT_EQ(IsPlace(c.lat, c.lon), c.place) << c.lat << ',' << c.lon;
    }
}

}  // namespace
}  // namespace journey
