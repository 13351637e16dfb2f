#pragma once
// The fuel rules of a journey (see Journey.h): the smoothed level of a point,
// and the fills and drains found among the points of one stop.

#include <cstdint>
#include <optional>
#include <span>

#include "journey/Journey.h"
#include "journey/Ring.h"

namespace journey {

// The median of the readings that are not 0 (0 is no reading); with an even
// count, the mean of the middle two rounded down. None without a reading.
// At most five readings.
std::optional<std::uint32_t> MedianLevel(std::span<const std::uint32_t> readings) noexcept;

// Finds the fills and drains of one stop at a time: Add every point of the
// stop in order (points without a level are passed over), then End. The same
// finder serves the next stop after End.
class FuelEventFinder {
public:
    explicit FuelEventFinder(const Settings& settings) noexcept
        : change_(settings.fuelChange), noise_(settings.fuelChange / 10), windowSeconds_(settings.fuelWindowSeconds) {}

    void Add(const Point& point, Listener& listener);
    void End(Listener& listener);

private:
    struct Open {
        FuelKind kind;
        Point start;
        Point end;
    };

    void Close(Listener& listener);
    const Point& LastNear(const Ring<Point>& extremes, bool lows) const noexcept;
    // Forgets the samples before `point` (the end of an event that closed).
    void ForgetBefore(const Point& point) noexcept;

    std::uint32_t change_;
    std::uint32_t noise_;   // a tenth of change_: less neither begins nor lengthens an event
    std::int64_t windowSeconds_;
    // The samples of the last windowSeconds_: lowest levels (rising from the
    // front, the latest of equal ones kept) and highest levels (falling).
    Ring<Point> lows_;
    Ring<Point> highs_;
    std::optional<Open> open_;
};

}  // namespace journey
