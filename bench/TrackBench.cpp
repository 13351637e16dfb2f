// Rows per second for the row texts and for whole loads.
//   cmake --preset native && cmake --build build/native -j2 && build/native/bench/track_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "track/CellText.h"
#include "track/TrackLoader.h"

namespace {

using track::TrackRecord;

// One report every 10 s through a whole year, moving slowly.
std::vector<std::uint8_t> YearOfRecords(std::size_t count) {
    // The vector starts zeroed, so the bytes of a record that no put below reaches stay 0.
    std::vector<std::uint8_t> bytes(count * track::kRecordSize);
    // Stores a word least significant byte first, whatever the byte order of the machine that runs
    // the benchmark.
    const auto put = [&](std::size_t at, std::uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    };
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t base = k * track::kRecordSize;
        const std::uint32_t t = static_cast<std::uint32_t>(k * 10);
        // Months are counted as 31 days each: k = 400000 gives t = 4000000 s, day 46, so month 46
        // / 31 + 1 = 2 and day of the month 46 % 31 + 1 = 16, at 07:06:40. A full year reaches day
        // 364, so the month does not wrap, but dates such as 31 February do occur.
        const std::uint32_t day = t / 86400, month = day / 31 % 12 + 1;
        const std::uint32_t packed = 19 | month << 6 | (day % 31 + 1) << 10 | (t / 3600 % 24) << 15 |
                                     (t / 60 % 60) << 20 | (t % 60) << 26;
        put(base, packed);
        // Speed takes the low 14 bits and fuel the bits above. The speed stays below 1200, so it
        // cannot spill into the fuel, which runs from 4567 to 4666 (45.67 to 46.66 as printed).
        put(base + 4, static_cast<std::uint32_t>(k % 1200) | static_cast<std::uint32_t>(4567 + k % 100) << 14);
        put(base + 8, static_cast<std::uint32_t>(123456789 + k * 17));
        // Longitude rises and latitude falls by one millionth of a degree per record, and both
        // jump back to the start after 100000 records.
        put(base + 40, static_cast<std::uint32_t>(114057865 + static_cast<std::int32_t>(k % 100000)));
        put(base + 44, static_cast<std::uint32_t>(22543123 - static_cast<std::int32_t>(k % 100000)));
        put(base + 52, static_cast<std::uint32_t>(k % 600));
    }
    return bytes;
}

// 365 days of 8640 records, one every 10 s. At 72 bytes a record that is 227,059,200 bytes.
constexpr std::size_t kYear = 3'153'600;

// The string-building way to a row. Its input is the same 1024 records as the buffer and snprintf
// versions below, so the three rates can be compared.
void BM_FormatTrackRow(benchmark::State& state) {
    const auto bytes = YearOfRecords(1024);
    const track::Text id = TRACK_TEXT("12345");
    std::int32_t n = 0;
    for (auto _ : state) {
        // The records go round while the row number keeps growing: n = 1025 formats record 1 as
        // row 1025, so the number's text gets longer as it does in a long table.
        const auto at = static_cast<std::size_t>(n % 1024) * track::kRecordSize;
        const auto record = TrackRecord::FromBytes(std::span(bytes).subspan(at).first<track::kRecordSize>());
        benchmark::DoNotOptimize(track::FormatTrackRow(n++, id, record));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatTrackRow);

// The same nine texts written into one buffer, as the exporter writes a
// row: no string, no allocation.
void BM_PutRowCells(benchmark::State& state) {
    const auto bytes = YearOfRecords(1024);
    const std::string_view id = "12345";
    // Room for the longest row number, a device id of up to 32 characters, the longest record
    // cells and the two commas written here. A longer id would need a larger buffer.
    char line[track::kLongestRowNumber + 32 + track::kLongestRecordCells + 2];
    std::int32_t n = 0;
    for (auto _ : state) {
        const auto at = static_cast<std::size_t>(n % 1024) * track::kRecordSize;
        const auto record = TrackRecord::FromBytes(std::span(bytes).subspan(at).first<track::kRecordSize>());
        char* out = track::PutRowNumber(line, n++);
        *out++ = ',';
        out = std::copy(id.begin(), id.end(), out);
        *out++ = ',';
        out = track::PutRecordCells(out, record, ',');
        // Both the buffer and the end pointer are handed over, so that the compiler cannot drop
        // the writes as unused.
        benchmark::DoNotOptimize(line);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutRowCells);

// Integer to text, the core's digits next to std::to_chars as the yardstick:
// the same values, of one to ten digits, in a fixed shuffled order.
std::vector<std::uint32_t> MixedValues() {
    // The values are made before the timed loops, and both integer benchmarks call this function,
    // so they convert an identical sequence.
    std::vector<std::uint32_t> values(4096);
    std::uint32_t state = 1;
    for (auto& value : values) {
        state = state * 1664525u + 1013904223u;
        // The low five bits of this generator run through all 32 values in every 32 steps, so each
        // shift from 0 to 31 comes up equally often and short numbers are as well represented as
        // long ones. The first state, 1015568748, has remainder 12 and gives 247941.
        value = state >> (state % 32);
    }
    return values;
}

void BM_PutUnsigned(benchmark::State& state) {
    const auto values = MixedValues();
    // A 32-bit value has at most ten digits, so 16 characters are enough.
    char text[16];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track::cell_text_detail::PutUnsigned(text, values[i++ % values.size()]));
        // Makes the compiler treat the digits in the buffer as read, so the stores stay inside the
        // timed loop.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutUnsigned);

void BM_ToChars(benchmark::State& state) {
    const auto values = MixedValues();
    char text[16];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, values[i++ % values.size()]).ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToChars);

// The same nine texts the obvious way, with snprintf and doubles.
void BM_FormatWithPrintf(benchmark::State& state) {
    const auto bytes = YearOfRecords(1024);
    const std::string id = "12345";
    std::int32_t n = 0;
    for (auto _ : state) {
        const auto at = static_cast<std::size_t>(n % 1024) * track::kRecordSize;
        const auto r = TrackRecord::FromBytes(std::span(bytes).subspan(at).first<track::kRecordSize>());
        // Built anew for each record, so constructing the nine strings is part of the measured
        // cost.
        std::array<std::string, 9> row;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d", n++);
        row[0] = buffer;
        row[1] = id;
        // The longest cell with a fixed width: 19 characters and the terminating zero, within the
        // 32 of the buffer.
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", r.year(), r.month(), r.day(),
                      r.hour(), r.minute(), r.second());
        row[2] = buffer;
        std::snprintf(buffer, sizeof buffer, "%.6f", r.lat() / 1000000.0);
        row[3] = buffer;
        std::snprintf(buffer, sizeof buffer, "%.6f", r.lng() / 1000000.0);
        row[4] = buffer;
        std::snprintf(buffer, sizeof buffer, "%.1f", r.speed() / 10.0);
        row[5] = buffer;
        std::snprintf(buffer, sizeof buffer, "%.3f", r.mileage() / 1000.0);
        row[6] = buffer;
        std::snprintf(buffer, sizeof buffer, "%.2f", r.fuel() / 100.0);
        row[7] = buffer;
        std::snprintf(buffer, sizeof buffer, "%d s", r.parkingTime());
        row[8] = buffer;
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatWithPrintf);

// Stands in for the window's list: it keeps no row and counts rows and messages, so a load is
// timed without the cost of a display. A fresh table starts at 0 rows.
class CountingTable final : public track::RecordTable {
public:
    std::int32_t GetRowCount() override { return rows; }
    void AppendRow(const track::TrackRow& row) override {
        // Keeps the compiler from discarding the formatting of a row that nobody reads.
        benchmark::DoNotOptimize(row);
        ++rows;
    }
    void ShowMessage(const track::Text&) override { ++messages; }
    std::int32_t rows = 0;
    int messages = 0;
};

// The year's file (about 227 MB), written once for the benchmarks that read
// it and removed when the program ends.
class YearFileOnDisk {
public:
    YearFileOnDisk() : path_(std::filesystem::temp_directory_path() / "gorvane-bench-12345-2019.dat") {
        const auto bytes = YearOfRecords(kYear);
        // The temporary stream is closed at the end of this statement, so the file is flushed
        // before path() can be asked for. Binary mode matters on Windows, where a byte 0x0A would
        // otherwise be written as two.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~YearFileOnDisk() {
        // The overload with an error code does not throw when the file cannot be removed, which
        // matters in a destructor that runs at program exit.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& YearFile() {
    // Written on the first call, so a run filtered to the other benchmarks does not create the
    // file. Later calls return the same path.
    static const YearFileOnDisk file;
    return file.path();
}

// The read alone: what a load costs before its first row.
void BM_ReadYearFile(benchmark::State& state) {
    for (auto _ : state) {
        const auto file = track::ReadWholeFile(YearFile().native());
        if (!file.ok) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kYear * track::kRecordSize));
}
BENCHMARK(BM_ReadYearFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole load of the year's file into a table that only counts.
void BM_LoadYearFile(benchmark::State& state) {
    // Asked for before the loop, so that writing the file is not timed here even when this is the
    // first benchmark to need it.
    const auto& path = YearFile();
    for (auto _ : state) {
        CountingTable table;
        track::LoadTrackFile(path.native(), table);
        // A load counts when it delivered exactly 3,153,600 rows and showed no message. A refused
        // file would otherwise look like a very fast load.
        if (table.rows != static_cast<std::int32_t>(kYear) || table.messages != 0) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kYear));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kYear * track::kRecordSize));
}
// Three passes are fixed, since one pass already covers millions of rows.
BENCHMARK(BM_LoadYearFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
