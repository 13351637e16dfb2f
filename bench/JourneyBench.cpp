// The journey's cost per record, without reading or writing: a week of one
// van (a record every 10 s, parked with a few metres of GPS jitter at night
// and at the weekend, delivering on weekdays) fed to the journey as the
// export feeds it, a file a day. 1e9 / items_per_second is the CPU ns per
// record that --trips, --daily and --summary spend on top of the read.
//   cmake --preset native && cmake --build build/native -j2 --target journey_bench && build/native/bench/journey_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "journey/Days.h"
#include "journey/Items.h"
#include "journey/Journey.h"
#include "track/TrackRecord.h"

namespace {

using track::TrackRecord;

constexpr std::int64_t kDay = 86400;
constexpr double kMetresPerMillionth = 0.111195;   // of latitude

void PutWord(TrackRecord& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Seven days from Monday 2019-12-02, as scripts/make-fleet.py makes a van's.
std::vector<TrackRecord> WeekOfOneVan() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double homeLat = 22.543123e6, homeLon = 114.057865e6;
    double lat = homeLat, lon = homeLon, fuel = 6000, mileage = 40'000'000;
    std::vector<TrackRecord> records;
    const auto report = [&](std::int64_t t, double speed, double jitter, double fuelNoise) {
        TrackRecord record;
        const auto day = static_cast<std::uint32_t>(2 + t / kDay);
        const auto in = static_cast<std::uint32_t>(t % kDay);
        PutWord(record, 0, 19u | 12u << 6 | day << 10 | in / 3600 << 15 | in / 60 % 60 << 20 | in % 60 << 26);
        const auto level = static_cast<std::uint32_t>(std::max(0.0, std::round(fuel + unit(random) * fuelNoise)));
        PutWord(record, 4, static_cast<std::uint32_t>(speed) | level << 14);
        PutWord(record, 8, static_cast<std::uint32_t>(mileage));
        PutWord(record, 40, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(lon + unit(random) * jitter / kMetresPerMillionth))));
        PutWord(record, 44, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(lat + unit(random) * jitter / kMetresPerMillionth))));
        records.push_back(record);
    };
    std::int64_t t = 0;
    const auto park = [&](std::int64_t until) {
        for (; t < until; t += 10) report(t, 0, 4, 6);
    };
    const auto drive = [&](double toLat, double toLon) {
        const double north = (toLat - lat) * kMetresPerMillionth, east = (toLon - lon) * kMetresPerMillionth;
        const double length = std::hypot(north, east);
        const double fromLat = lat, fromLon = lon;
        for (double done = 0; done < length; t += 10) {
            const double step = std::min(110.0, length - done);   // about 40 km/h
            done += step;
            lat = fromLat + (toLat - fromLat) * done / length;
            lon = fromLon + (toLon - fromLon) * done / length;
            mileage += step;
            fuel = std::max(0.0, fuel - step * 0.009);
            report(t, 400, 4, 20);
        }
    };
    for (int day = 0; day < 7; ++day) {
        const std::int64_t midnight = day * kDay;
        if (day < 5) {
            park(midnight + 7 * 3600);
            for (int stop = 0; stop < 12; ++stop) {
                drive(homeLat + unit(random) * 135'000, homeLon + unit(random) * 135'000);
                park(t + 1200);
            }
            drive(homeLat, homeLon);
        }
        park(midnight + kDay);
    }
    return records;
}

// A file a day, each fed in blocks as the export's reader hands them out.
template <class Feed>
void FeedWeek(const std::vector<TrackRecord>& week, Feed feed) {
    constexpr std::size_t kFile = 8640;
    for (std::size_t at = 0; at < week.size(); at += kFile) {
        feed(std::span(week).subspan(at, std::min(kFile, week.size() - at)), static_cast<std::uint32_t>(at / kFile));
    }
}

// Records per second of CPU time: 1e9 / items_per_second is the CPU ns per record.
void Report(benchmark::State& state, std::size_t records) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
}

struct Quiet final : journey::Listener {};

// The trips, stops and fuel events alone (what --trips and --fuel add).
void BM_Journey(benchmark::State& state) {
    const std::vector<TrackRecord> week = WeekOfOneVan();
    Quiet quiet;
    for (auto _ : state) {
        journey::Journey journey(journey::Settings{}, quiet);
        FeedWeek(week, [&](std::span<const TrackRecord> records, std::uint32_t file) { journey.Add(records, file); });
        journey.Finish();
    }
    Report(state, week.size());
}
BENCHMARK(BM_Journey)->Unit(benchmark::kMillisecond);

// --daily's work: the day book beside the journey.
void BM_Days(benchmark::State& state) {
    const std::vector<TrackRecord> week = WeekOfOneVan();
    for (auto _ : state) {
        journey::DayBook book;
        journey::Journey journey(journey::Settings{}, book);
        FeedWeek(week, [&](std::span<const TrackRecord> records, std::uint32_t file) {
            book.Add(records);
            journey.Add(records, file);
        });
        journey.Finish();
        benchmark::DoNotOptimize(book.Close());
    }
    Report(state, week.size());
}
BENCHMARK(BM_Days)->Unit(benchmark::kMillisecond);

// --summary's work: each file's own figures (its whole path among them)
// beside the journey, which takes the path's legs as the summary gives them.
void BM_Summary(benchmark::State& state) {
    const std::vector<TrackRecord> week = WeekOfOneVan();
    const track::Text device = TRACK_TEXT("20001");
    Quiet quiet;
    for (auto _ : state) {
        journey::FileFigures figures;
        journey::Journey journey(journey::Settings{}, quiet);
        FeedWeek(week, [&](std::span<const TrackRecord> records, std::uint32_t file) {
            figures.Begin(journey::FileInfo{device, TRACK_TEXT("20001.dat"), 0});
            figures.Add(records);
            journey.Add(records, file, figures.Legs());
            benchmark::DoNotOptimize(figures.RowCells(TRACK_TEXT("20001.dat")));
        });
        journey.Finish();
    }
    Report(state, week.size());
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
