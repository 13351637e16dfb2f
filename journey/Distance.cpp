#include "journey/Distance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace journey {

namespace {

// The sine and the arcsine of the small angles between nearby places by
// their series, which reach the double's precision below a thousandth of a
// radian (6 km) in three terms; larger angles by the library's functions.
constexpr double kSmallAngle = 1e-3;

double Sine(double x) noexcept {
    if (std::abs(x) < kSmallAngle) {
        const double x2 = x * x;
        return x * (1 - x2 / 6 * (1 - x2 / 20));
    }
    return std::sin(x);
}

double ArcSine(double y) noexcept {
    if (y < kSmallAngle) {
        const double y2 = y * y;
        return y * (1 + y2 / 6 * (1 + y2 * 9 / 20));
    }
    return std::asin(y);
}

// Bounds on the cosine from its series, whose partial sums lie in turn above
// and below it for every angle: up to x^4 above, up to x^6 below.
double CosineAbove(double x) noexcept {
    const double x2 = x * x;
    return std::min(1 - x2 / 2 * (1 - x2 / 12), 1.0);
}

double CosineBelow(double x) noexcept {
    const double x2 = x * x;
    return std::max(1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30)), 0.0);
}

// The haversine of the angle between two places: the square of half the
// chord between them on the unit sphere.
double HalfChord(std::int32_t fromLat, std::int32_t fromLon, double cosFromLat, std::int32_t toLat,
                 std::int32_t toLon, double cosToLat) noexcept {
    const double halfLat = (toLat - static_cast<double>(fromLat)) * kRadiansPerMillionth / 2;
    const double halfLon = (toLon - static_cast<double>(fromLon)) * kRadiansPerMillionth / 2;
    const double sinLat = Sine(halfLat);
    const double sinLon = Sine(halfLon);
    return std::min(sinLat * sinLat + cosFromLat * cosToLat * sinLon * sinLon, 1.0);
}

double Haversine(std::int32_t fromLat, std::int32_t fromLon, double cosFromLat, std::int32_t toLat,
                 std::int32_t toLon) noexcept {
    const double h = HalfChord(fromLat, fromLon, cosFromLat, toLat, toLon, std::cos(toLat * kRadiansPerMillionth));
    return 2 * kEarthRadiusKm * ArcSine(std::sqrt(h));
}

}  // namespace

double GreatCircleKm(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) noexcept {
    return Haversine(fromLat, fromLon, std::cos(fromLat * kRadiansPerMillionth), toLat, toLon);
}

Spot Spot::Of(std::int32_t lat, std::int32_t lon) noexcept {
    return Spot{lat, lon, std::cos(lat * kRadiansPerMillionth)};
}

double GreatCircleKm(const Spot& from, const Spot& to) noexcept {
    if (from.lat == to.lat && from.lon == to.lon) {
        return 0;
    }
    return 2 * kEarthRadiusKm * ArcSine(std::sqrt(HalfChord(from.lat, from.lon, from.cosLat, to.lat, to.lon, to.cosLat)));
}

// Two doubles worked on lane by lane: each lane's add, multiply, divide and
// square root is the one IEEE operation that the same step on one double is,
// so a lane's result is the same to the last bit. (GCC and Clang.)
using Pair = double __attribute__((vector_size(2 * sizeof(double))));

void GreatCircleLegs(std::span<const Spot> places, std::span<double> legs) noexcept {
    // GreatCircleKm's arithmetic, step for step: two legs at a time by the
    // series while all their angles are small (nearly every leg), one at a
    // time otherwise. A leg between one place twice comes out 0 without the
    // test: every term is then 0.
    const auto one = [](const Spot& from, const Spot& to) {
        return 2 * kEarthRadiusKm *
               ArcSine(std::sqrt(HalfChord(from.lat, from.lon, from.cosLat, to.lat, to.lon, to.cosLat)));
    };
    std::size_t i = 0;
    for (; i + 2 <= legs.size(); i += 2) {
        const Spot& a = places[i];
        const Spot& b = places[i + 1];
        const Spot& c = places[i + 2];
        const Pair halfLat = Pair{b.lat - static_cast<double>(a.lat), c.lat - static_cast<double>(b.lat)} *
                             kRadiansPerMillionth / 2;
        const Pair halfLon = Pair{b.lon - static_cast<double>(a.lon), c.lon - static_cast<double>(b.lon)} *
                             kRadiansPerMillionth / 2;
        const Pair cosines = Pair{a.cosLat, b.cosLat} * Pair{b.cosLat, c.cosLat};
        const bool small = std::abs(halfLat[0]) < kSmallAngle && std::abs(halfLat[1]) < kSmallAngle &&
                           std::abs(halfLon[0]) < kSmallAngle && std::abs(halfLon[1]) < kSmallAngle;
        if (small) {
            const Pair lat2 = halfLat * halfLat;
            const Pair lon2 = halfLon * halfLon;
            const Pair sinLat = halfLat * (1 - lat2 / 6 * (1 - lat2 / 20));
            const Pair sinLon = halfLon * (1 - lon2 / 6 * (1 - lon2 / 20));
            const Pair h = sinLat * sinLat + cosines * sinLon * sinLon;   // below 1: the angles are small
            const Pair y = {std::sqrt(h[0]), std::sqrt(h[1])};
            if (y[0] < kSmallAngle && y[1] < kSmallAngle) {
                const Pair y2 = y * y;
                const Pair km = 2 * kEarthRadiusKm * (y * (1 + y2 / 6 * (1 + y2 * 9 / 20)));
                legs[i] = km[0];
                legs[i + 1] = km[1];
                continue;
            }
        }
        legs[i] = one(a, b);
        legs[i + 1] = one(b, c);
    }
    for (; i < legs.size(); ++i) {
        legs[i] = one(places[i], places[i + 1]);
    }
}

Radius::Radius(double km) noexcept {
    const double halfAngle = km / kEarthRadiusKm / 2;
    if (!(halfAngle < 3.14159265358979323846 / 2)) {
        haversine_ = 1;  // half the circumference or more: every place
    } else {
        const double s = std::sin(halfAngle);
        haversine_ = s * s;
    }
}

bool Radius::Holds(const Spot& from, const Spot& to) const noexcept {
    // sin(a) <= a for every a >= 0, so the sum with the half angles
    // themselves is never below the haversine; and while a is small,
    // sin(a)^2 >= a^2 (1 - a^2 / 3), so it is never far above.
    const double halfLat = (to.lat - static_cast<double>(from.lat)) * kRadiansPerMillionth / 2;
    const double halfLon = (to.lon - static_cast<double>(from.lon)) * kRadiansPerMillionth / 2;
    const double above = halfLat * halfLat + from.cosLat * to.cosLat * halfLon * halfLon;
    if (above <= haversine_) {
        return true;
    }
    constexpr double kSmall = 0.01;  // radians
    if (std::abs(halfLat) <= kSmall && std::abs(halfLon) <= kSmall && above * (1 - kSmall * kSmall / 3) > haversine_) {
        return false;
    }
    return HalfChord(from.lat, from.lon, from.cosLat, to.lat, to.lon, to.cosLat) <= haversine_;
}

std::optional<bool> Radius::HoldsWithoutCosinesFar(std::int32_t fromLat, std::int32_t toLat, double halfLat,
                                                   double halfLon) const noexcept {
    // The two tests of Holds before its haversine, with the product of the
    // cosines replaced by a bound above it (the sum is then never below
    // Holds' own) and below it (never above). The margin is far wider than
    // the rounding of these sums, so that an answer given here is the one
    // Holds gives. The first, with cosines of 1, is HoldsWithoutCosines'.
    const double lat2 = halfLat * halfLat;
    const double lon2 = halfLon * halfLon;
    const double fromAngle = fromLat * kRadiansPerMillionth;
    const double toAngle = toLat * kRadiansPerMillionth;
    if ((lat2 + CosineAbove(fromAngle) * CosineAbove(toAngle) * lon2) * (1 + kMargin) <= haversine_) {
        return true;
    }
    constexpr double kSmall = 0.01;  // radians, as in Holds
    if (std::abs(halfLat) <= kSmall && std::abs(halfLon) <= kSmall &&
        (lat2 + CosineBelow(fromAngle) * CosineBelow(toAngle) * lon2) * (1 - kSmall * kSmall / 3) >
            haversine_ * (1 + kMargin)) {
        return false;
    }
    return std::nullopt;
}

bool Radius::HoldsBox(std::int32_t fromLat, std::int32_t fromLon, std::int32_t minLat, std::int32_t maxLat,
                      std::int32_t minLon, std::int32_t maxLon) const noexcept {
    // HoldsWithoutCosines' second test for the box's farthest latitude and
    // longitude from `from` and the cosine of its latitude nearest the
    // equator: each term is at least that of any place in the box, and the
    // slack covers the last bits of rounding.
    constexpr double kSlack = 1e-12;
    const double from = fromLat;
    const double lonFrom = fromLon;
    const double dLat = std::max(std::abs(maxLat - from), std::abs(minLat - from));
    const double dLon = std::max(std::abs(maxLon - lonFrom), std::abs(minLon - lonFrom));
    const double halfLat = dLat * kRadiansPerMillionth / 2;
    const double halfLon = dLon * kRadiansPerMillionth / 2;
    const std::int32_t nearest = minLat <= 0 && maxLat >= 0 ? 0 : std::min(std::abs(minLat), std::abs(maxLat));
    const double cosines = CosineAbove(fromLat * kRadiansPerMillionth) * CosineAbove(nearest * kRadiansPerMillionth);
    return (halfLat * halfLat + cosines * (halfLon * halfLon)) * (1 + kMargin) * (1 + kSlack) <= haversine_;
}

void PathLength::Add(std::span<const Position> places) noexcept {
    std::array<double, kMostPlaces> legs;
    places = places.first(std::min(places.size(), kMostPlaces));
    Add(places, std::span(legs).first(places.size()));
}

void PathLength::Add(std::span<const Position> places, std::span<double> placeLegs) noexcept {
    // The places after the last one, each with its cosine, then the legs
    // between them all at once, summed in order as Add sums them. The path's
    // first place has no leg.
    if (places.empty()) {
        return;
    }
    std::array<Spot, kMostPlaces + 1> spots;
    std::size_t count = 0;
    if (havePlace_) {
        spots[count++] = Spot{lat_, lon_, cosLat_};
    } else {
        placeLegs[0] = std::numeric_limits<double>::quiet_NaN();
        placeLegs = placeLegs.subspan(1);
    }
    for (const Position& place : places) {
        spots[count++] = cosines_.Of(place.lat, place.lon);
    }
    const std::span<double> legs = placeLegs.first(count - 1);
    GreatCircleLegs(std::span(spots).first(count), legs);
    for (const double leg : legs) {
        km_ += leg;
    }
    havePlace_ = true;
    lat_ = spots[count - 1].lat;
    lon_ = spots[count - 1].lon;
    cosLat_ = spots[count - 1].cosLat;
}

void PathLength::Add(std::int32_t lat, std::int32_t lon) noexcept {
    if (havePlace_ && (lat != lat_ || lon != lon_)) {
        km_ += Haversine(lat_, lon_, cosLat_, lat, lon);
    }
    if (!havePlace_ || lat != lat_) {
        cosLat_ = std::cos(lat * kRadiansPerMillionth);
    }
    havePlace_ = true;
    lat_ = lat;
    lon_ = lon;
}

}  // namespace journey
