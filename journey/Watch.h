#pragma once
// What a device did at the places watched (visits) and how fast it drove
// (speeding stretches), worked out in one pass over its records beside its
// Journey.
//
// Feed a Watch the same records as the device's Journey, each block before
// the journey gets it, and hand it the journey's trips and stops (make it
// the journey's listener, or relay them); after the journey's Finish, call
// Finish. Only the journey's points count (Journey.h: a real date and time,
// a position that is a place, not earlier than the point before).
//
// Visits. A visit of a place begins at a point inside it (arrive) and ends
// at its last point inside (leave) before the vehicle is outside for
// kVisitGapSeconds or more (from its first point outside to its next point
// inside), or before the points end. A visit shorter than visitSeconds is
// left out. Places that overlap are visited each on its own. stoppedSeconds
// is the part of arrive to leave within the journey's stops. Visits are
// handed out once the journey has handed out every stop that can overlap
// them (it says so with its stops and OnSettled, also while the vehicle
// drives): per device in the order they end (leave, then arrive, then place).
//
// Speeding. The limit in force at a point is the lowest speedLimit of the
// places holding it, or the settings' limit where none has one. A stretch is
// a run of consecutive points whose Speed is above the limit in force, with
// no gap of more than kStretchGapSeconds between them and the same limit in
// force throughout; it counts when it lasts at least speedingSeconds.
// Stretches are handed out when they end, in time order.
//
// Memory: the visits open (one per place the vehicle is in or near), the
// stops of their time, and the positions of the stretch being driven.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "journey/Distance.h"
#include "journey/Instant.h"
#include "journey/Journey.h"
#include "journey/Places.h"
#include "track/TrackRecord.h"

namespace journey {

inline constexpr std::int64_t kVisitGapSeconds = 120;
inline constexpr std::int64_t kStretchGapSeconds = 60;

struct WatchSettings {
    bool visits = false;
    std::int64_t visitSeconds = 60;      // >= 0
    bool speeding = false;
    std::uint32_t speedLimit = 0;        // tenths of km/h; 0: none but the places' own
    std::int64_t speedingSeconds = 10;   // >= 1
};

struct Visit {
    std::uint32_t place = 0;            // its number in the Places
    Point arrive;                       // the first point inside
    Point leave;                        // the last
    std::int64_t seconds = 0;           // leave.seconds - arrive.seconds
    std::int64_t stoppedSeconds = 0;    // the part of them within the journey's stops
};

struct Stretch {
    Point start;
    Point end;
    std::int64_t seconds = 0;           // end.seconds - start.seconds
    std::uint32_t limit = 0;            // tenths of km/h, in force throughout
    Point top;                          // the first point with the largest Speed
    std::uint32_t maxSpeed = 0;         // tenths of km/h
    std::uint64_t points = 0;
    std::uint64_t speedSum = 0;         // tenths of km/h, of every point
    double gpsKm = 0;                   // along its points
    std::vector<std::pair<std::int32_t, std::int32_t>> line;   // its positions: lat, lon in millionths

    // The mean Speed of its points, tenths of km/h.
    double AverageSpeed() const noexcept {
        return points == 0 ? 0 : static_cast<double>(speedSum) / static_cast<double>(points);
    }
};

class WatchListener {
public:
    virtual ~WatchListener() = default;
    virtual void OnVisit(const Visit& visit) { (void)visit; }
    virtual void OnStretch(const Stretch& stretch) { (void)stretch; }

protected:
    WatchListener() = default;
    WatchListener(const WatchListener&) = default;
    WatchListener& operator=(const WatchListener&) = default;
};

class Watch final : public Listener {
public:
    // The places and the listener must outlive the watch.
    Watch(const Places& places, const WatchSettings& settings, WatchListener& listener);

    // The next records of the device, in file order, all from file `file`.
    void Add(std::span<const track::TrackRecord> records, std::uint32_t file);

    void OnTrip(const Trip& trip) override;
    void OnStop(const Stop& stop) override;
    void OnSettled(std::int64_t seconds) override;

    // After the journey's Finish: hands out what is open. The watch is then
    // empty again, ready for another device.
    void Finish();

    // The smallest file number that a visit or stretch not yet handed out
    // begins in; none when nothing is open.
    std::optional<std::uint32_t> FirstOpenFile() const noexcept;

private:
    struct Open {
        Visit visit;
        std::optional<std::int64_t> outsideSince;   // the first point outside since leave
    };

    void Take(const Point& point);
    void Visits(const Point& point, const std::vector<std::uint32_t>& inside);
    void Speeding(const Point& point, const std::vector<std::uint32_t>& inside);
    void Close(Open& open);
    void EndStretch();
    void HandOutVisits(bool all);
    void Settled(std::int64_t seconds);

    const Places& places_;
    const WatchSettings settings_;
    WatchListener& listener_;
    const bool lookUp_;   // whether points are looked up among the places

    Clock clock_;
    bool havePoint_ = false;
    std::int64_t lastSeconds_ = 0;
    std::uint64_t index_ = 0;
    std::int32_t lastLat_ = 0;
    std::int32_t lastLon_ = 0;
    std::vector<std::uint32_t> inside_;   // the places of the last point
    std::optional<std::uint64_t> cell_;   // the cell of the last lookup
    const std::vector<Places::Filing>* filed_ = nullptr;   // and the places filed under it
    std::int32_t lookedLat_ = 0;          // the position last looked up
    std::int32_t lookedLon_ = 0;
    Places::Clearance clearance_;         // and how far from it the answer holds
    // A clearance below kTightMetres was last worked out here: none is
    // worked out again within kTightMillionths of it.
    static constexpr double kTightMetres = 10;
    static constexpr std::int32_t kTightMillionths = 200;
    bool tight_ = false;
    std::int32_t tightLat_ = 0;
    std::int32_t tightLon_ = 0;

    std::vector<Open> open_;              // ascending place numbers
    std::vector<Open> next_;              // open_ being made again, kept for its room
    std::vector<Visit> closing_;          // closed at the present point
    std::deque<Visit> ended_;             // closed, waiting for the stops, in order
    std::deque<std::pair<std::int64_t, std::int64_t>> stops_;   // first and last seconds
    std::optional<std::int64_t> settledUntil_;   // no stop to come overlaps a visit that leaves by then

    std::optional<Stretch> stretch_;
    PathLength stretchPath_;
};

}  // namespace journey
