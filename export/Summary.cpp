// --summary: one row per track file instead of its records.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "export/Console.h"
#include "export/Escape.h"
#include "export/RecordWriter.h"
#include "journey/Distance.h"
#include "journey/Instant.h"
#include "journey/Place.h"
#include "track/CellText.h"

namespace exporter {

namespace {

// The figures of one file, gathered as its records stream past.
class SummaryWriter final : public RecordWriter {
public:
    // The buffer is held by reference, so it has to outlive the writer.
    SummaryWriter(OutputBuffer& out, bool tsv, bool header, bool bom)
        : out_(out), tsv_(tsv), header_(header), bom_(bom) {}

    // The byte order mark has to come out before anything else, so it precedes the header.
    void Begin() override {
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        if (header_) {
            // These fifteen names must stay in step, in number and order, with the cells EndFile
            // appends. No name holds a comma itself, which lets the TSV form come from a plain
            // replacement.
            std::string line =
                "path,devIDNO,records,firstDatetime,lastDatetime,gpsKm,firstMileage,lastMileage,maxSpeed,"
                "firstFuel,lastFuel,unrealDates,outOfRange,timeBackwards,trailingBytes";
            if (tsv_) {
                std::replace(line.begin(), line.end(), ',', '\t');
            }
            out_.Put(line);
            out_.Put(LineEnd());
        }
    }

    // Replacing the whole struct clears counters, path and last time at once, so nothing carries
    // over from the previous file.
    void BeginFile(const FileInfo& file) override {
        file_ = File{};
        file_.deviceId = ToUtf8(file.deviceId);
        file_.trailingBytes = file.trailingBytes;
    }

    // Can be called repeatedly for one file, with the figures building up in file_. An empty batch
    // returns early because front() and back() need at least one element.
    void Records(std::int32_t, std::span<const track::TrackRecord> records) override {
        if (records.empty()) {
            return;
        }
        // The count is still zero only at the first batch that holds records, so this test must
        // run before the count is raised below.
        if (file_.records == 0) {
            file_.first = records.front();
        }
        file_.last = records.back();
        file_.records += records.size();
        for (const track::TrackRecord& record : records) {
            file_.maxSpeed = std::max(file_.maxSpeed, record.speed());
            if (journey::IsRealDateTime(journey::DateTimeOf(record))) {
                const std::uint32_t key = journey::TimeKey(record);
                // Compares with the previous real time, not with the latest one seen: keys 10, 5,
                // 7 count one step back, since 7 follows 5. Equal times do not count, and unreal
                // dates leave lastTime alone.
                if (file_.lastTime && key < *file_.lastTime) {
                    ++file_.backwards;
                }
                file_.lastTime = key;
            } else {
                ++file_.unrealDates;
            }
            const std::int32_t lat = record.lat();
            const std::int32_t lon = record.lng();
            // Only the path skips such a record; its speed and time have already been counted. A
            // record with an unreal date still adds its place.
            if (!journey::IsPlace(lat, lon)) {
                ++file_.outOfRange;
                continue;
            }
            file_.path.Add(lat, lon);
        }
    }

    bool EndFile(track::TextView path) override {
        std::string row;
        const char separator = tsv_ ? '\t' : ',';
        // Ends each cell with a separator, so the last column must be appended without this
        // helper.
        const auto cell = [&](std::string_view text) {
            if (tsv_) {
                AppendTsvCell(row, text);
            } else {
                AppendCsvCell(row, text);
            }
            row += separator;
        };
        cell(ToUtf8(path));
        cell(file_.deviceId);
        // Scratch space shared by the put calls; each one copies its text into the row before the
        // next overwrites it.
        char text[32];
        const auto number = [&](std::uint64_t value) {
            row += ToUtf8(ToText(value));
            row += separator;
        };
        const auto put = [&](char* end) {
            row.append(text, end);
            row += separator;
        };
        number(file_.records);
        // Eight separators stand for the eight columns from firstDatetime to lastFuel, so the
        // counts after them stay under their headings.
        if (file_.records == 0) {
            // Nothing arrived (the file failed at once): the cells stay empty.
            row.append(8, separator);
        } else {
            put(track::PutDateTime(text, file_.first));
            put(track::PutDateTime(text, file_.last));
            put(PutKilometres(text, file_.path.Km()));
            put(track::PutMileage(text, file_.first));
            put(track::PutMileage(text, file_.last));
            // PutSpeed takes a record, so the top speed is packed into one, low byte first: 300 is
            // 0x012C and gives bytes 0x2C and 0x01.
            track::TrackRecord fastest;
            fastest.bytes[4] = static_cast<std::uint8_t>(file_.maxSpeed);
            fastest.bytes[5] = static_cast<std::uint8_t>(file_.maxSpeed >> 8);
            put(track::PutSpeed(text, fastest));
            put(track::PutFuel(text, file_.first));
            put(track::PutFuel(text, file_.last));
        }
        number(file_.unrealDates);
        number(file_.outOfRange);
        number(file_.backwards);
        row += ToUtf8(ToText(file_.trailingBytes));
        row += LineEnd();
        out_.Put(row);
        return true;
    }

    void End() override {}

private:
    // The initial values here are what BeginFile resets to. first and last mean something only
    // once records is above zero.
    struct File {
        std::string deviceId;
        std::uint64_t trailingBytes = 0;
        std::uint64_t records = 0;
        track::TrackRecord first;
        track::TrackRecord last;
        unsigned maxSpeed = 0;
        std::uint64_t unrealDates = 0;
        std::uint64_t outOfRange = 0;
        std::uint64_t backwards = 0;
        std::optional<std::uint32_t> lastTime;  // of the last record with a real date and time
        journey::PathLength path;               // through the places (0,0 is none)
    };

    // Kilometres with three decimals, from the distance rounded to whole
    // metres: digits written by hand, never through the locale.
    static char* PutKilometres(char* at, double km) noexcept {
        // Rounding once, before the split, lets a carry reach the whole part: 1.9996 km becomes
        // 2000 metres and prints as 2.000. The distance must not be negative, as the result is
        // unsigned.
        const auto metres = static_cast<std::uint64_t>(std::llround(km * 1000));
        const std::string whole = ToUtf8(ToText(metres / 1000));
        at = std::copy(whole.begin(), whole.end(), at);
        *at++ = '.';
        // Always three digits, with leading zeros kept: 5 metres gives 005.
        const auto rest = static_cast<unsigned>(metres % 1000);
        *at++ = static_cast<char>('0' + rest / 100);
        *at++ = static_cast<char>('0' + rest / 10 % 10);
        *at++ = static_cast<char>('0' + rest % 10);
        return at;
    }

    std::string_view LineEnd() const noexcept { return tsv_ ? "\n" : "\r\n"; }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    File file_;
};

}  // namespace

// Any format other than TSV produces comma-separated rows here.
std::unique_ptr<RecordWriter> MakeSummaryWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<SummaryWriter>(out, options.format == Format::kTsv, options.header, options.bom);
}

}  // namespace exporter
