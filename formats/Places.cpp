// --visits: one row per visit of a place, as CSV or TSV, or GeoJSON points at
// the places' centres; --speeding: one row per stretch above the limit, or
// GeoJSON lines along them. Each device's rows in the order its visits and
// stretches end.

#include <deque>
#include <string>

#include "formats/ItemTable.h"
#include "formats/ItemText.h"
#include "formats/Text.h"
#include "journey/Watch.h"

namespace formats {

namespace {

const journey::Places& NoPlaces() {
    static const journey::Places none;
    return none;
}

class VisitsWriter final : public ItemTableWriter, journey::WatchListener {
public:
    VisitsWriter(const WriterOptions& options, OutputBuffer& out, RowSink* rows)
        : ItemTableWriter(StopsOnly(options), out,
                          options.watch.visits ? std::span<const journey::Column>(journey::kVisitColumns)
                                               : std::span<const journey::Column>(journey::kSpeedingColumns),
                          rows),
          places_(options.places ? *options.places : NoPlaces()),
          placesKeep_(options.places),
          watch_(places_, Only(options.watch), *this),
          visits_(options.watch.visits) {}

    void BeginFile(const journey::FileInfo& file) override {
        std::string deviceId = ToUtf8(file.deviceId);
        const bool another = !files_.empty() && files_.back().deviceId != deviceId;
        // Another device: its journey ends first, handing out its last stops.
        ItemTableWriter::BeginFile(file);
        if (another) {
            watch_.Finish();
            files_.clear();
        }
        files_.push_back(journey::ItemFile{next_++, ToUtf8(file.path), std::move(deviceId)});
    }

    void Records(std::int32_t row, std::span<const track::TrackRecord> records) override {
        watch_.Add(records, files_.back().number);
        // Stretches need no journey: only visits take its stops.
        if (visits_) {
            ItemTableWriter::Records(row, records);
        }
    }

    bool EndFile(track::TextView path) override {
        const bool same = ItemTableWriter::EndFile(path);
        // Files that no open visit or stretch began in are named no more.
        const std::optional<std::uint32_t> open = watch_.FirstOpenFile();
        const std::uint32_t keep = open.value_or(files_.back().number);
        while (files_.size() > 1 && files_.front().number < keep) {
            files_.pop_front();
        }
        return same;
    }

private:
    // The journey is there for its stops, which are the same without the
    // lengths of its trips.
    static WriterOptions StopsOnly(WriterOptions options) {
        options.journey.measureKm = false;
        return options;
    }

    // Only the table asked for: --visits or --speeding.
    static journey::WatchSettings Only(journey::WatchSettings settings) {
        if (settings.visits) {
            settings.speeding = false;
        }
        return settings;
    }

    void AfterJourneys() override { watch_.Finish(); }

    void OnTrip(const journey::Trip& trip, const journey::ItemFile&) override { watch_.OnTrip(trip); }
    void OnStop(const journey::Stop& stop, const journey::ItemFile&) override { watch_.OnStop(stop); }
    void OnSettled(std::int64_t seconds) override { watch_.OnSettled(seconds); }

    const journey::ItemFile& File(std::uint32_t number) const { return files_[number - files_.front().number]; }

    void OnVisit(const journey::Visit& visit) override {
        const journey::Place& place = places_[visit.place];
        const journey::ItemFile& file = File(visit.arrive.file);
        if (!geoJson_) {
            rows_.Row(journey::VisitCells(visit, place, file));
            return;
        }
        std::string text(NextFeature());
        text += VisitFeature(visit, place, file, offset_);
        out_.Put(text);
    }

    void OnStretch(const journey::Stretch& stretch) override {
        const journey::ItemFile& file = File(stretch.start.file);
        if (!geoJson_) {
            rows_.Row(journey::StretchCells(stretch, file));
            return;
        }
        std::string text(NextFeature());
        text += StretchFeature(stretch, file, offset_);
        out_.Put(text);
    }

    const journey::Places& places_;
    std::shared_ptr<const journey::Places> placesKeep_;
    journey::Watch watch_;
    const bool visits_;
    std::deque<journey::ItemFile> files_;   // from the first that an open item began in
    std::uint32_t next_ = 0;
};

}  // namespace

std::string VisitFeature(const journey::Visit& visit, const journey::Place& place, const journey::ItemFile& file,
                         const UtcOffset& offset) {
    std::string text = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
    text += journey::DegreesText(place.lng);
    text += ',';
    text += journey::DegreesText(place.lat);
    text += "]},";
    AppendProperties(text, journey::kVisitColumns, journey::VisitCells(visit, place, file), visit.arrive.record, visit.leave.record,
                     offset);
    text += '}';
    return text;
}

std::string StretchFeature(const journey::Stretch& stretch, const journey::ItemFile& file, const UtcOffset& offset) {
    std::string text = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (std::size_t i = 0; i < stretch.line.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += '[';
        text += journey::DegreesText(stretch.line[i].second);
        text += ',';
        text += journey::DegreesText(stretch.line[i].first);
        text += ']';
    }
    text += "]},";
    AppendProperties(text, journey::kSpeedingColumns, journey::StretchCells(stretch, file), stretch.start.record, stretch.end.record,
                     offset);
    text += '}';
    return text;
}

std::unique_ptr<RecordWriter> MakeVisitsWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<VisitsWriter>(options, out, nullptr);
}

std::unique_ptr<RecordWriter> MakeVisitsWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows) {
    return std::make_unique<VisitsWriter>(options, out, &rows);
}

}  // namespace formats
