#include "report/TrackSimplifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace report {

namespace {

constexpr double kEarthRadiusMetres = 6'371'008.8;
constexpr double kMicroDegree = 3.14159265358979323846 / 180.0 / 1e6;  // radians

}  // namespace

double MetresFromSegment(const TrackPoint& p, const TrackPoint& a, const TrackPoint& b) noexcept {
    // East and north of `a` in metres; a jump across the antimeridian is
    // measured the short way round.
    const double scale = std::cos(static_cast<double>(a.lat) * kMicroDegree) * kEarthRadiusMetres * kMicroDegree;
    auto east = [&](std::int32_t lng) {
        double d = static_cast<double>(lng) - static_cast<double>(a.lng);
        if (d > 180e6) {
            d -= 360e6;
        } else if (d < -180e6) {
            d += 360e6;
        }
        return d * scale;
    };
    auto north = [&](std::int32_t lat) {
        return (static_cast<double>(lat) - static_cast<double>(a.lat)) * kEarthRadiusMetres * kMicroDegree;
    };
    const double bx = east(b.lng), by = north(b.lat);
    const double px = east(p.lng), py = north(p.lat);
    const double length2 = bx * bx + by * by;
    double along = length2 > 0 ? (px * bx + py * by) / length2 : 0.0;
    along = std::clamp(along, 0.0, 1.0);
    return std::hypot(px - along * bx, py - along * by);
}

namespace {

struct Flat {
    double x = 0;  // metres east and north of the run's first place
    double y = 0;
};

// The distance from p to the segment from a to b on the flat map.
double FlatDistance(const Flat& p, const Flat& a, const Flat& b) noexcept {
    const double bx = b.x - a.x, by = b.y - a.y;
    const double px = p.x - a.x, py = p.y - a.y;
    const double length2 = bx * bx + by * by;
    double along = length2 > 0 ? (px * bx + py * by) / length2 : 0.0;
    along = std::clamp(along, 0.0, 1.0);
    const double dx = px - along * bx, dy = py - along * by;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void ReachOfDouglasPeucker(const TrackPoint* points, std::size_t n, double least, std::vector<double>& reach) {
    constexpr double kAlways = std::numeric_limits<double>::infinity();
    reach.assign(n, -1.0);
    if (n == 0) {
        return;
    }
    reach[0] = kAlways;
    reach[n - 1] = kAlways;
    if (n <= 2) {
        return;
    }
    // One flat map for the run, centred on its first place: a run is a few
    // kilometres, where a flat map errs by far less than the tolerance.
    std::vector<Flat> flat(n);
    const double north = kEarthRadiusMetres * kMicroDegree;
    const double east = std::cos(static_cast<double>(points[0].lat) * kMicroDegree) * north;
    for (std::size_t i = 0; i < n; ++i) {
        double dLng = static_cast<double>(points[i].lng) - static_cast<double>(points[0].lng);
        if (dLng > 180e6) {  // across the antimeridian, the short way round
            dLng -= 360e6;
        } else if (dLng < -180e6) {
            dLng += 360e6;
        }
        flat[i] = {dLng * east, (static_cast<double>(points[i].lat) - static_cast<double>(points[0].lat)) * north};
    }
    // A span, and the least distance of the splits that led to it: a point
    // that splits it is kept below the lesser of that and its own distance.
    struct Span {
        std::size_t first;
        std::size_t last;
        double bound;
    };
    std::vector<Span> spans;
    spans.push_back({0, n - 1, kAlways});
    while (!spans.empty()) {
        const Span span = spans.back();
        spans.pop_back();
        double farthest = -1;
        std::size_t at = span.first;
        for (std::size_t i = span.first + 1; i < span.last; ++i) {
            const double d = FlatDistance(flat[i], flat[span.first], flat[span.last]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        if (farthest > least) {
            const double bound = std::min(span.bound, farthest);
            reach[at] = bound;
            if (at - span.first > 1) {
                spans.push_back({span.first, at, bound});
            }
            if (span.last - at > 1) {
                spans.push_back({at, span.last, bound});
            }
        }
    }
}

void MarkDouglasPeucker(const TrackPoint* points, std::size_t n, double tolerance, std::vector<bool>& keep) {
    std::vector<double> reach;
    ReachOfDouglasPeucker(points, n, tolerance, reach);
    keep.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        keep[i] = reach[i] > tolerance;
    }
}

void TrackSimplifier::Add(const TrackPoint& point) {
    if (tolerance_ == 0) {
        kept_.push_back(point);
        if (kept_.size() > limits_.keepAll) {
            tolerance_ = limits_.firstTolerance;
            Tighten();
        }
        return;
    }
    pending_.push_back(point);
    if (pending_.size() >= limits_.run) {
        SimplifyPending();
    }
}

const std::vector<TrackPoint>& TrackSimplifier::Finish() {
    if (!pending_.empty()) {
        SimplifyPending();
    }
    return kept_;
}

// Judges the pending places together with the last one kept before them.
void TrackSimplifier::SimplifyPending() {
    pending_.insert(pending_.begin(), kept_.back());
    std::vector<bool> keep;
    MarkDouglasPeucker(pending_.data(), pending_.size(), tolerance_, keep);
    for (std::size_t i = 1; i < pending_.size(); ++i) {
        if (keep[i]) {
            kept_.push_back(pending_[i]);
        }
    }
    pending_.clear();
    if (kept_.size() > limits_.budget) {
        tolerance_ *= 2;
        Tighten();
    }
}

// Simplifies what is kept, run by run, until it is well within the budget
// (half of it), doubling the tolerance as often as that takes.
void TrackSimplifier::Tighten() {
    std::vector<bool> keep;
    for (;;) {
        std::size_t to = 1;
        for (std::size_t from = 0; from + 1 < kept_.size();) {
            const std::size_t last = std::min(from + limits_.run, kept_.size() - 1);
            MarkDouglasPeucker(kept_.data() + from, last - from + 1, tolerance_, keep);
            for (std::size_t i = 1; i <= last - from; ++i) {
                if (keep[i]) {
                    kept_[to++] = kept_[from + i];
                }
            }
            from = last;
        }
        kept_.resize(std::min(to, kept_.size()));
        if (kept_.size() <= limits_.budget / 2) {
            return;
        }
        tolerance_ *= 2;
    }
}

std::vector<TrackPoint> ThinTrack(const std::vector<TrackPoint>& points, std::size_t most) {
    most = std::max<std::size_t>(2, most);
    if (points.size() <= most) {
        return points;
    }
    // One pass finds what every tolerance from the first keeps.
    constexpr double kFirstTolerance = 5.0;
    std::vector<double> reach;
    ReachOfDouglasPeucker(points.data(), points.size(), kFirstTolerance, reach);
    double tolerance = kFirstTolerance;
    for (;; tolerance *= 2) {
        const auto kept = std::count_if(reach.begin(), reach.end(), [&](double r) { return r > tolerance; });
        if (static_cast<std::size_t>(kept) <= most || tolerance > 4e7) {
            break;
        }
    }
    std::vector<TrackPoint> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (reach[i] > tolerance) {
            kept.push_back(points[i]);
        }
    }
    return kept;
}

}  // namespace report
