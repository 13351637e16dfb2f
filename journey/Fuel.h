#pragma once
// The fuel rules of a journey (see Journey.h): the smoothed level of a point,
// and the fills and drains found among the points of one stop.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "journey/Journey.h"
#include "journey/Ring.h"

namespace journey {

// The median of the readings that are not 0 (0 is no reading); with an even
// count, the mean of the middle two rounded down. None without a reading.
// At most five readings. (Inline: it is asked for every point, and an
// optional handed back from a call is slow to read back.)
inline std::optional<std::uint32_t> MedianLevel(std::span<const std::uint32_t> readings) noexcept {
    if (readings.size() == 5 && readings[0] != 0 && readings[1] != 0 && readings[2] != 0 && readings[3] != 0 &&
        readings[4] != 0) {
        // Five readings, the usual case: a sorting network of nine exchanges.
        std::array<std::uint32_t, 5> v{readings[0], readings[1], readings[2], readings[3], readings[4]};
        // Without branches: readings go up and down at random, and a branch
        // on their order would be mispredicted half the time.
        const auto exchange = [&v](std::size_t i, std::size_t j) {
            const std::uint32_t swap = (v[i] ^ v[j]) & (0u - static_cast<std::uint32_t>(v[j] < v[i]));
            v[i] ^= swap;
            v[j] ^= swap;
        };
        exchange(0, 1);
        exchange(3, 4);
        exchange(2, 4);
        exchange(2, 3);
        exchange(0, 3);
        exchange(0, 2);
        exchange(1, 4);
        exchange(1, 3);
        exchange(1, 2);
        return v[2];
    }
    std::array<std::uint32_t, 5> levels{};
    std::size_t count = 0;
    for (const std::uint32_t reading : readings) {
        if (reading == 0 || count == levels.size()) {
            continue;
        }
        // Insertion into the sorted levels: at most five.
        std::size_t at = count++;
        for (; at > 0 && levels[at - 1] > reading; --at) {
            levels[at] = levels[at - 1];
        }
        levels[at] = reading;
    }
    if (count == 0) {
        return std::nullopt;
    }
    if (count % 2 == 1) {
        return levels[count / 2];
    }
    return (levels[count / 2 - 1] + levels[count / 2]) / 2;
}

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
