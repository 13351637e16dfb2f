/*
 * Reduces a time-ordered stream to the records that hold each time bucket's extremes, in one pass
 * and bounded memory. Add stores records whole until they exceed keepAll, then replays them
 * through Put into buckets; from then on width_ is nonzero and every accepted record goes straight
 * to Put. When a record lies past the last bucket, Put doubles the width and folds neighbours
 * together with Merge. Finish reads the result without changing it, and ThinChart repeats the pass
 * with fewer buckets until the result fits.
 */
#include "report/ChartReducer.h"

#include <algorithm>

namespace report {

namespace {

// Whether `a` should stand for the least of a series rather than `b`: the
// smaller value, and of equal ones the earlier record.
template <typename Value>
bool Less(Value a, std::uint64_t orderA, Value b, std::uint64_t orderB) {
    return a < b || (a == b && orderA < orderB);
}

// A tie goes to the earlier record here too, so this is no mirror of Less: for value 5 at orders 3
// and 8, both prefer order 3.
template <typename Value>
bool Greater(Value a, std::uint64_t orderA, Value b, std::uint64_t orderB) {
    return a > b || (a == b && orderA < orderB);
}

}  // namespace

void ChartReducer::Add(const ChartSample& sample) {
    // Testing given_ first lets a series start at a negative time. Equal times pass, and a dropped
    // record uses up no order number. Since time never falls, the index in Put is never negative.
    if (given_ > 0 && sample.t < last_) {
        return;
    }
    last_ = sample.t;
    const std::uint64_t order = given_++;
    if (width_ == 0) {
        all_.push_back(sample);
        if (all_.size() <= limits_.keepAll) {
            return;
        }
        // Too many to keep: buckets from the first record's time on, as
        // narrow as the time so far allows.
        first_ = all_.front().t;
        // The count is made even, and at least 2, so that Put can fold buckets in pairs: 5 becomes
        // 6.
        buckets_.assign(std::max<std::size_t>(2, limits_.buckets + limits_.buckets % 2), Bucket{});
        width_ = 1;
        // With 4096 buckets and a span of 10000 seconds, the width goes 1, 2, 4, as 10000 / 4 =
        // 2500 is the first index that fits.
        while ((last_ - first_) / width_ >= static_cast<std::int64_t>(buckets_.size())) {
            width_ *= 2;
        }
        // The swap also frees the storage of all_. Positions in it equal the order numbers, and
        // the newest record is already among them, hence the return without another Put.
        std::vector<ChartSample> all;
        all.swap(all_);
        for (std::size_t i = 0; i < all.size(); ++i) {
            Put(all[i], i);
        }
        return;
    }
    Put(sample, order);
}

void ChartReducer::Put(const ChartSample& sample, std::uint64_t order) {
    std::int64_t index = (sample.t - first_) / width_;
    // One long gap can need several doublings.
    while (index >= static_cast<std::int64_t>(buckets_.size())) {
        // Twice as wide: each pair of buckets becomes one.
        const std::size_t half = buckets_.size() / 2;
        // Folding in place works because bucket i is written only after pair 2i, 2i + 1 has been
        // read.
        for (std::size_t i = 0; i < half; ++i) {
            Bucket merged = buckets_[2 * i];
            Merge(merged, buckets_[2 * i + 1]);
            buckets_[i] = merged;
        }
        // The upper half still holds buckets already folded into the lower; left there, their
        // records would be kept twice.
        std::fill(buckets_.begin() + static_cast<std::ptrdiff_t>(half), buckets_.end(), Bucket{});
        width_ *= 2;
        index = (sample.t - first_) / width_;
    }
    Bucket& bucket = buckets_[static_cast<std::size_t>(index)];
    const Slot slot{sample, order};
    if (!bucket.used) {
        bucket.used = true;
        bucket.minSpeed = bucket.maxSpeed = bucket.minMileage = bucket.maxMileage = slot;
    } else {
        // Later records replace only on a strictly smaller or greater value:
        // of equal ones the earliest stays.
        if (sample.speed < bucket.minSpeed.sample.speed) {
            bucket.minSpeed = slot;
        } else if (sample.speed > bucket.maxSpeed.sample.speed) {
            bucket.maxSpeed = slot;
        }
        if (sample.mileage < bucket.minMileage.sample.mileage) {
            bucket.minMileage = slot;
        } else if (sample.mileage > bucket.maxMileage.sample.mileage) {
            bucket.maxMileage = slot;
        }
    }
    // Fuel has its own flag, as a bucket can be used without any reading.
    if (sample.fuel != 0) {
        if (!bucket.hasFuel) {
            bucket.hasFuel = true;
            bucket.minFuel = bucket.maxFuel = slot;
        } else if (sample.fuel < bucket.minFuel.sample.fuel) {
            bucket.minFuel = slot;
        } else if (sample.fuel > bucket.maxFuel.sample.fuel) {
            bucket.maxFuel = slot;
        }
    }
}

void ChartReducer::Merge(Bucket& into, const Bucket& from) {
    if (!from.used) {
        return;
    }
    if (!into.used) {
        into = from;
        return;
    }
    auto least = [](Slot& a, const Slot& b, auto value) {
        if (Less(value(b.sample), b.order, value(a.sample), a.order)) {
            a = b;
        }
    };
    auto greatest = [](Slot& a, const Slot& b, auto value) {
        if (Greater(value(b.sample), b.order, value(a.sample), a.order)) {
            a = b;
        }
    };
    auto speed = [](const ChartSample& s) { return s.speed; };
    auto fuel = [](const ChartSample& s) { return s.fuel; };
    auto mileage = [](const ChartSample& s) { return s.mileage; };
    least(into.minSpeed, from.minSpeed, speed);
    greatest(into.maxSpeed, from.maxSpeed, speed);
    least(into.minMileage, from.minMileage, mileage);
    greatest(into.maxMileage, from.maxMileage, mileage);
    // Without this test, an unset slot's fuel of 0 would win as the least.
    if (from.hasFuel) {
        if (!into.hasFuel) {
            into.hasFuel = true;
            into.minFuel = from.minFuel;
            into.maxFuel = from.maxFuel;
        } else {
            least(into.minFuel, from.minFuel, fuel);
            greatest(into.maxFuel, from.maxFuel, fuel);
        }
    }
}

std::vector<ChartSample> ChartReducer::Finish() const {
    if (width_ == 0) {
        return all_;
    }
    std::vector<ChartSample> kept;
    for (const Bucket& bucket : buckets_) {
        if (!bucket.used) {
            continue;
        }
        // The fuel slots stand last so that a count of 4 leaves them out.
        const Slot* slots[6] = {&bucket.minSpeed, &bucket.maxSpeed, &bucket.minMileage, &bucket.maxMileage,
                                &bucket.minFuel, &bucket.maxFuel};
        const std::size_t count = bucket.hasFuel ? 6 : 4;
        std::sort(slots, slots + count, [](const Slot* a, const Slot* b) { return a->order < b->order; });
        for (std::size_t i = 0; i < count; ++i) {
            // One record can hold several extremes; sorting puts its copies side by side, so
            // orders 7, 7, 9, 12 give three records.
            if (i == 0 || slots[i]->order != slots[i - 1]->order) {
                kept.push_back(slots[i]->sample);
            }
        }
    }
    return kept;
}

std::vector<ChartSample> ThinChart(const std::vector<ChartSample>& samples, std::size_t most) {
    // Twelve is what two buckets of six can hold, the fewest the reducer uses, so the last round
    // always fits.
    most = std::max<std::size_t>(12, most);
    if (samples.size() <= most) {
        return samples;
    }
    // Each bucket keeps up to six records, mostly fewer.
    for (std::size_t buckets = most / 2;; buckets /= 2) {
        // A keepAll of 0 sends even the first record into buckets.
        ChartReducer reducer({.keepAll = 0, .buckets = std::max<std::size_t>(1, buckets)});
        for (const ChartSample& sample : samples) {
            reducer.Add(sample);
        }
        std::vector<ChartSample> kept = reducer.Finish();
        if (kept.size() <= most || buckets <= 1) {
            return kept;
        }
    }
}

}  // namespace report
