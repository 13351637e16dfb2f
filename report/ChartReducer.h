#pragma once
// The records behind the charts of a long track, reduced: a day keeps every
// record; beyond that time is cut into a few thousand equal buckets and each
// bucket keeps only the records that hold its least and greatest speed, fuel
// and mileage, so every peak and dip stays on the chart.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace report {

struct ChartSample {
    std::int64_t t = 0;          // seconds since 1970 of the device's clock
    std::uint16_t speed = 0;     // tenths of km/h
    std::uint32_t fuel = 0;      // hundredths; 0 is no reading
    std::uint32_t mileage = 0;   // thousandths of a km
};

class ChartReducer {
public:
    struct Limits {
        std::size_t keepAll = 20'000;  // up to this many records every one is kept
        std::size_t buckets = 4'096;   // at most this many buckets, at least half as many
    };

    ChartReducer() : ChartReducer(Limits{}) {}
    explicit ChartReducer(const Limits& limits) : limits_(limits) {}

    // Records in time order; one earlier than the one before is left out.
    void Add(const ChartSample& sample);

    // The records kept, in the order given.
    std::vector<ChartSample> Finish() const;

    // The buckets' width in seconds, counted from the first record's time;
    // 0 while every record is kept.
    std::int64_t BucketSeconds() const noexcept { return width_; }

private:
    struct Slot {
        ChartSample sample;
        std::uint64_t order = 0;  // which record given
    };
    // The records with the least and the greatest of each series.
    struct Bucket {
        bool used = false;
        bool hasFuel = false;
        Slot minSpeed, maxSpeed, minFuel, maxFuel, minMileage, maxMileage;
    };

    void Put(const ChartSample& sample, std::uint64_t order);
    static void Merge(Bucket& into, const Bucket& from);

    Limits limits_;
    std::uint64_t given_ = 0;
    std::int64_t last_ = 0;
    std::vector<ChartSample> all_;  // while every record is kept
    std::int64_t first_ = 0;
    std::int64_t width_ = 0;
    std::vector<Bucket> buckets_;
};

// Chart records thinned to at most `most` (12 or more) the same way: the
// extremes of ever wider buckets.
std::vector<ChartSample> ThinChart(const std::vector<ChartSample>& samples, std::size_t most);

}  // namespace report
