#include "journey/Fuel.h"

#include <algorithm>
#include <array>

namespace journey {

void FuelEventFinder::Add(const Point& point, Listener& listener) {
    if (!point.fuel) {
        return;
    }
    const std::uint32_t level = *point.fuel;
    const std::int64_t now = point.seconds;

    if (open_) {
        const std::uint32_t reached = *open_->end.fuel;
        const bool fill = open_->kind == FuelKind::kFill;
        if (now - open_->end.seconds >= windowSeconds_) {
            Close(listener);  // no new high (low) for a whole window
        } else if (fill ? level > reached + noise_ : level + noise_ < reached) {
            open_->end = point;
        } else if (fill ? level + change_ <= reached : level >= reached + change_) {
            Close(listener);  // it turned back
        }
    }

    // The window's samples, with this one.
    const std::int64_t oldest = now - windowSeconds_;
    while (!lows_.empty() && lows_.front().seconds < oldest) {
        lows_.pop_front();
    }
    while (!highs_.empty() && highs_.front().seconds < oldest) {
        highs_.pop_front();
    }
    while (!lows_.empty() && *lows_.back().fuel >= level) {
        lows_.pop_back();
    }
    while (!highs_.empty() && *highs_.back().fuel <= level) {
        highs_.pop_back();
    }
    lows_.push_back(point);
    highs_.push_back(point);
    // A burst of samples with one time would grow the window without end.
    if (lows_.size() > kMaxPendingPoints) {
        lows_.pop_front();
    }
    if (highs_.size() > kMaxPendingPoints) {
        highs_.pop_front();
    }

    if (!open_) {
        // From the last sample still at the window's lowest (highest) level,
        // give or take the noise.
        if (level >= *lows_.front().fuel + change_) {
            const Point& low = LastNear(lows_, true);
            if (level >= *low.fuel + change_) {
                open_ = Open{FuelKind::kFill, low, point};
            }
        } else if (level + change_ <= *highs_.front().fuel) {
            const Point& high = LastNear(highs_, false);
            if (level + change_ <= *high.fuel) {
                open_ = Open{FuelKind::kDrain, high, point};
            }
        }
    }
}

// The lows (highs) rise (fall) from the front, later samples behind: the
// last one within the noise of the front is the latest sample of the window
// that lies that near its lowest (highest) level.
const Point& FuelEventFinder::LastNear(const Ring<Point>& extremes, bool lows) const noexcept {
    const std::uint32_t front = *extremes.front().fuel;
    std::size_t last = 0;
    for (std::size_t i = 1; i < extremes.size(); ++i) {
        const std::uint32_t level = *extremes[i].fuel;
        if (lows ? level > front + noise_ : level + noise_ < front) {
            break;
        }
        last = i;
    }
    return extremes[last];
}

void FuelEventFinder::End(Listener& listener) {
    if (open_) {
        Close(listener);
    }
    lows_.clear();
    highs_.clear();
}

void FuelEventFinder::Close(Listener& listener) {
    FuelEvent event;
    event.kind = open_->kind;
    event.start = open_->start;
    event.end = open_->end;
    event.before = *event.start.fuel;
    event.after = *event.end.fuel;
    event.change = static_cast<std::int32_t>(event.after) - static_cast<std::int32_t>(event.before);
    ForgetBefore(open_->end);
    open_.reset();
    listener.OnFuelEvent(event);
}

void FuelEventFinder::ForgetBefore(const Point& point) noexcept {
    while (!lows_.empty() && lows_.front().index < point.index) {
        lows_.pop_front();
    }
    while (!highs_.empty() && highs_.front().index < point.index) {
        highs_.pop_front();
    }
}

}  // namespace journey
