// Feeds arbitrary track files, file names and rule settings through the whole
// export, in every format and mode (the records, --summary, --trips, --fuel
// and the HTML report), and checks what a reader of the output can check
// cheaply: the program's exit status, UTF-8 throughout, CSV and TSV rows as
// wide as their header, GPX and KML well-formed XML, GeoJSON and the report's
// data well-formed JSON.
//
// The input is read as: a byte for the format and mode, a byte of flags, the
// three rules' values as text, the UTC offset, then for each of one to three
// files its name and its records (raw, or made from small steps so that the
// vehicle drives, stops and fills up).

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/Export.h"
#include "track/TrackLoader.h"

#include "OutputChecks.h"

namespace {

// What is left of the fuzzer's input, taken from the front.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word |= std::uint32_t{Byte()} << (8 * i);
        return word;
    }
    std::size_t Left() const { return size_ - offset_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// A file in memory, handed out in reads of `piece` bytes.
class Source final : public track::ByteSource {
public:
    Source(const std::vector<std::uint8_t>& bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
    std::optional<std::uint64_t> Size() override { return bytes_.size(); }
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        const std::size_t n = std::min({std::size_t{count}, bytes_.size() - offset_, piece_});
        std::memcpy(into, bytes_.data() + offset_, n);
        offset_ += n;
        return static_cast<std::uint32_t>(n);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

struct Mode {
    const char* option;  // nullptr: the records themselves
    const char* format;
    bool rules;          // takes --stop-radius, --stop-minutes and --fuel-change
    bool delimited;
};

constexpr Mode kModes[] = {
    {nullptr, "csv", false, true},       {nullptr, "tsv", false, true},       {nullptr, "gpx", false, false},
    {nullptr, "kml", false, false},      {nullptr, "geojson", false, false},  {nullptr, "html", true, false},
    {"--summary", "csv", true, true},    {"--summary", "tsv", true, true},    {"--trips", "csv", true, true},
    {"--trips", "tsv", true, true},      {"--trips", "geojson", true, false}, {"--fuel", "csv", true, true},
    {"--fuel", "tsv", true, true},       {"--fuel", "geojson", true, false},
};

// A decimal as a user might type it, of any length: digits and points.
std::string DecimalText(Input& in) {
    const std::size_t length = in.Byte() % 48;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const int c = in.Byte() % 12;
        text += c < 10 ? static_cast<char>('0' + c) : c == 10 ? '.' : '0';
    }
    return text;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Records from small steps: a real date and time, places near a start, speed
// and fuel, so that the journey finds trips, stops, fills and drains.
void AddSteps(std::vector<std::uint8_t>& bytes, Input& in, std::size_t count) {
    std::int64_t seconds = in.Word() % (60 * 86400);
    std::int32_t lat = 22'000'000 + static_cast<std::int32_t>(in.Word() % 1'000'000);
    std::int32_t lng = 114'000'000 + static_cast<std::int32_t>(in.Word() % 1'000'000);
    std::uint32_t fuel = in.Word() % 100'000;
    std::uint32_t mileage = in.Word();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t step = in.Byte();
        const std::uint8_t move = in.Byte();
        seconds += step % 4 == 0 ? 0 : step % 4 == 1 ? 10 : step % 4 == 2 ? 60 : 600;
        if (step & 0x80) seconds -= 20;  // now and then a step back in time
        lat += (move & 0x0F) * 150 - 1000;
        lng += (move >> 4) * 150 - 1000;
        if (step & 0x40) fuel = (fuel + 3000 * ((step >> 2) & 3)) % 200'000;
        if (step & 0x20) fuel = fuel > 1500 ? fuel - 1500 : 0;
        mileage += move;
        const std::int64_t day = seconds / 86400;
        const std::int64_t time = seconds % 86400;
        const std::uint32_t packed = 19u | static_cast<std::uint32_t>(1 + day / 28) << 6 |
                                     static_cast<std::uint32_t>(1 + day % 28) << 10 |
                                     static_cast<std::uint32_t>(time / 3600) << 15 |
                                     static_cast<std::uint32_t>(time / 60 % 60) << 20 |
                                     static_cast<std::uint32_t>(time % 60) << 26;
        const std::size_t at = bytes.size();
        bytes.resize(at + track::kRecordSize);
        Put32(bytes, at, seconds < 0 ? 0 : packed);
        Put32(bytes, at + 4, (move % 1200) | fuel << 14);
        Put32(bytes, at + 8, mileage);
        Put32(bytes, at + 40, static_cast<std::uint32_t>(lng));
        Put32(bytes, at + 44, static_cast<std::uint32_t>(lat));
        Put32(bytes, at + 52, step);
    }
}

// Standard output goes to an anonymous file that is read back after each run.
int CaptureStandardOutput() {
    std::FILE* file = std::tmpfile();
    if (file == nullptr || dup2(fileno(file), STDOUT_FILENO) < 0) std::abort();
    return STDOUT_FILENO;
}

std::string TakeStandardOutput() {
    std::fflush(stdout);
    const off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && pread(STDOUT_FILENO, text.data(), text.size(), 0) != size) std::abort();
    if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) std::abort();
    return text;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CaptureStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const Mode& mode = kModes[in.Byte() % std::size(kModes)];
    const std::uint8_t flags = in.Byte();

    std::vector<track::Text> arguments = {"-f", mode.format};
    if (mode.option != nullptr) arguments.emplace_back(mode.option);
    if (mode.delimited && (flags & 1)) arguments.emplace_back("--no-header");
    const bool bom = mode.delimited || (!mode.rules && mode.format != std::string_view("geojson"));
    if (bom && (flags & 2)) {
        arguments.emplace_back("--bom");
    }
    if (flags & 4) arguments.emplace_back("--salvage");
    const std::string radius = DecimalText(in);
    const std::string minutes = DecimalText(in);
    const std::string change = DecimalText(in);
    if (mode.rules) {
        if (flags & 8) arguments.push_back("--stop-radius=" + radius);
        if (flags & 16) arguments.push_back("--stop-minutes=" + minutes);
        if (flags & 32) arguments.push_back("--fuel-change=" + change);
    }
    const std::uint8_t offset = in.Byte();
    if (!mode.delimited && offset < 0x80) {
        const int minutesEast = offset % 57 * 30 - 14 * 60;
        char text[8];
        std::snprintf(text, sizeof text, "%c%02d:%02d", minutesEast < 0 ? '-' : '+', std::abs(minutesEast) / 60,
                      std::abs(minutesEast) % 60);
        arguments.push_back(std::string("--utc-offset=") + text);
    }

    // The files: names of any bytes (but NUL, which no argument holds), in a
    // folder that does not exist, so that no name can reach a real file.
    std::map<track::Text, std::vector<std::uint8_t>> files;
    std::vector<track::Text> paths;
    const std::size_t fileCount = 1 + (flags >> 6) % 3;
    for (std::size_t f = 0; f < fileCount; ++f) {
        std::string name = "/nonexistent-gorvane-fuzz/";
        for (std::size_t n = in.Byte() % 12; n > 0; --n) name += static_cast<char>(std::max<std::uint8_t>(in.Byte(), 1));
        name += "-" + std::to_string(f) + ".dat";
        std::vector<std::uint8_t>& bytes = files[name];
        const std::uint8_t kind = in.Byte();
        const std::size_t share = f + 1 == fileCount ? in.Left() : in.Left() / (fileCount - f);
        if (kind & 1) {
            AddSteps(bytes, in, std::min<std::size_t>(share / 2, 4000));
        } else {
            for (std::size_t n = std::min<std::size_t>(share, 72 * 200); n > 0; --n) bytes.push_back(in.Byte());
        }
        if (kind & 2 && !bytes.empty()) bytes.pop_back();  // a trailing part of a record
        paths.push_back(name);
    }
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), paths.begin(), paths.end());

    const std::size_t piece = 1 + flags % 7 * 1000;
    const formats::FileOpener open = [&](const track::Text& path) -> std::unique_ptr<track::ByteSource> {
        const auto file = files.find(path);
        if (file == files.end()) return nullptr;
        return std::make_unique<Source>(file->second, piece);
    };
    const int status = exporter::Main(arguments, open);
    std::string output = TakeStandardOutput();

    Check(status == 0 || status == 1 || status == 2);
    if (status == 2) {
        Check(output.empty());
        return 0;
    }
    std::string_view text = output;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Check(fuzzcheck::IsUtf8(text));
    const std::string_view format = mode.format;
    if (mode.delimited) {
        Check(fuzzcheck::RowsOfOneWidth(text, format == "csv" ? ',' : '\t', format == "csv"));
    } else if (format == "gpx" || format == "kml") {
        Check(fuzzcheck::IsWellFormedXml(text));
    } else if (format == "geojson") {
        Check(fuzzcheck::IsJson(text));
    } else {
        for (const std::string_view id : {"gorvane-data", "gorvane-series"}) {
            const std::string opening = std::string("id=\"") + std::string(id) + "\">";
            const auto start = text.find(opening);
            Check(start != std::string_view::npos);
            const auto from = start + opening.size();
            const auto end = text.find("</script>", from);
            Check(end != std::string_view::npos && fuzzcheck::IsJson(text.substr(from, end - from)));
        }
    }
    return 0;
}
