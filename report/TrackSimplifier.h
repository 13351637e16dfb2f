#pragma once
// The places of a long track, thinned for drawing: a day keeps every place;
// beyond that the line is simplified (Douglas–Peucker) a run of places at a
// time, so that memory stays small however long the track is.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace report {

struct TrackPoint {
    std::int64_t t = 0;       // seconds since 1970 of the device's clock
    std::int32_t lat = 0;     // millionths of a degree
    std::int32_t lng = 0;
    std::uint16_t speed = 0;  // tenths of km/h
    std::uint64_t index = 0;  // the caller's number of the place, for finding it again
};

class TrackSimplifier {
public:
    struct Limits {
        std::size_t keepAll = 20'000;   // up to this many places every one is kept
        std::size_t budget = 50'000;    // beyond it the tolerance doubles
        double firstTolerance = 2.0;    // metres, once places are left out
        std::size_t run = 1'024;        // places simplified together
    };

    TrackSimplifier() : TrackSimplifier(Limits{}) {}
    explicit TrackSimplifier(const Limits& limits) : limits_(limits) {}

    // Places in time order.
    void Add(const TrackPoint& point);

    // The places kept, in the order given: the first and the last always.
    // Every place given lies within twice Tolerance() of the line through
    // the kept ones that surround it.
    const std::vector<TrackPoint>& Finish();

    // 0 while every place is kept.
    double Tolerance() const noexcept { return tolerance_; }

private:
    void SimplifyPending();
    void Tighten();

    Limits limits_;
    double tolerance_ = 0;
    std::vector<TrackPoint> kept_;
    std::vector<TrackPoint> pending_;  // given after kept_.back(), not judged yet
};

// The places of a simplified track thinned to at most `most` (2 or more):
// Douglas–Peucker again, its tolerance doubled from 5 m until few enough
// stay. The first and the last always stay.
std::vector<TrackPoint> ThinTrack(const std::vector<TrackPoint>& points, std::size_t most);

// Douglas–Peucker over points[0..n): marks in `keep` the points that stay,
// the first and the last always. Distances in metres, on a flat map of the
// earth around the first point.
void MarkDouglasPeucker(const TrackPoint* points, std::size_t n, double tolerance, std::vector<bool>& keep);

// The same for every tolerance of at least `least` at once: Douglas–Peucker
// with a tolerance t >= least keeps points[i] when reach[i] > t (the first
// and the last always, at infinity). The splits are the same whatever the
// tolerance, and a larger one stops sooner, so a point stays while its own
// distance and that of every split above it are larger than the tolerance.
void ReachOfDouglasPeucker(const TrackPoint* points, std::size_t n, double least, std::vector<double>& reach);

// The distance in metres from `p` to the segment from `a` to `b`.
double MetresFromSegment(const TrackPoint& p, const TrackPoint& a, const TrackPoint& b) noexcept;

}  // namespace report
