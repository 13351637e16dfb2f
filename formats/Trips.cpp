// --trips: one row per trip and per stop, in time order, as CSV or TSV; or
// GeoJSON with trips as lines through their places and stops as points.

#include <string>

#include "formats/ItemTable.h"
#include "formats/ItemText.h"
#include "track/CellText.h"

namespace formats {

namespace {

class TripsWriter final : public ItemTableWriter {
public:
    TripsWriter(const WriterOptions& options, OutputBuffer& out, RowSink* rows)
        : ItemTableWriter(options, out, journey::kTripColumns, rows) {}

private:
    // A trip's line is written as its places come, before its properties.
    void OnTripPlace(const journey::Point& point) override {
        if (!geoJson_) {
            return;
        }
        char* at = out_.Reserve(128);
        if (!inLine_) {
            at = PutBytes(at, NextFeature());
            at = PutBytes(at, "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[");
            inLine_ = true;
        } else {
            *at++ = ',';
        }
        out_.Advance(PutPosition(at, point.record));
    }

    void OnTrip(const journey::Trip& trip, const journey::ItemFile& file) override {
        const journey::Cells cells = journey::TripCells(trip, file);
        if (!geoJson_) {
            rows_.Row(cells);
            return;
        }
        std::string text = "]},";
        AppendProperties(text, journey::kTripColumns, cells, trip.start.record, trip.end.record, offset_);
        text += '}';
        out_.Put(text);
        inLine_ = false;
    }

    void OnStop(const journey::Stop& stop, const journey::ItemFile& file) override {
        const journey::Cells cells = journey::StopCells(stop, file);
        if (!geoJson_) {
            rows_.Row(cells);
            return;
        }
        std::string text(NextFeature());
        text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":";
        char position[40];
        text.append(position, PutPosition(position, stop.first.record));
        text += "},";
        AppendProperties(text, journey::kTripColumns, cells, stop.first.record, stop.last.record, offset_);
        text += '}';
        out_.Put(text);
    }

    // [longitude,latitude], as RFC 7946 orders a position.
    static char* PutPosition(char* at, const track::TrackRecord& record) noexcept {
        *at++ = '[';
        at = track::PutLongitude(at, record);
        *at++ = ',';
        at = track::PutLatitude(at, record);
        *at++ = ']';
        return at;
    }

    bool inLine_ = false;   // a trip's coordinates are open
};

}  // namespace

std::unique_ptr<RecordWriter> MakeTripsWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<TripsWriter>(options, out, nullptr);
}

std::unique_ptr<RecordWriter> MakeTripsWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows) {
    return std::make_unique<TripsWriter>(options, out, &rows);
}

}  // namespace formats
