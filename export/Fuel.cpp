// --fuel: one row per fill or drain, in time order, as CSV or TSV; or GeoJSON
// points where they happened.

#include <string>

#include "export/Items.h"
#include "track/CellText.h"

namespace exporter {

namespace {

// Stands on both sides of journeys_: records are passed into it, and it reports each fill or drain
// back through OnFuelEvent, which writes the output. Nothing is written from Records directly.
class FuelWriter final : public RecordWriter, ItemListener {
public:
    FuelWriter(const WriterOptions& options, OutputBuffer& out)
        : out_(out),
          geoJson_(options.format == Format::kGeoJson),
          tsv_(options.format == Format::kTsv),
          header_(options.header),
          bom_(options.bom),
          offset_(options.utcOffset),
          journeys_(options.journey, *this) {}

    void Begin() override {
        if (geoJson_) {
            out_.Put("{\"type\":\"FeatureCollection\",\"features\":[");
            // Leaves before the byte-order mark and the column line, so `bom` and `header` have no
            // effect on GeoJSON.
            return;
        }
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        if (header_) {
            out_.Put(HeaderLine(kFuelColumns, tsv_ ? '\t' : ','));
            out_.Put(tsv_ ? "\n" : "\r\n");
        }
    }

    void BeginFile(const FileInfo& file) override { journeys_.BeginFile(file); }
    void Records(std::int32_t, std::span<const track::TrackRecord> records) override { journeys_.Records(records); }
    bool EndFile(track::TextView) override {
        journeys_.EndFile();
        return true;
    }

    void End() override {
        // Must come before the closing bracket, so that an event reported at this point still
        // lands inside the features array.
        journeys_.End();
        if (geoJson_) {
            out_.Put("\n]}\n");
        }
    }

private:
    void OnFuelEvent(const journey::FuelEvent& event, const ItemFile& file) override {
        const Cells cells = FuelCells(event, file);
        if (!geoJson_) {
            PutDelimitedLine(out_, cells, tsv_);
            return;
        }
        // The count runs on across files, since all features share one array: only the first of
        // the whole export goes without a comma.
        std::string text = features_++ == 0 ? "\n" : ",\n";
        text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
        char position[40];
        // GeoJSON puts longitude before latitude. The point is where the event started; its end
        // record only goes into the properties.
        char* at = track::PutLongitude(position, event.start.record);
        *at++ = ',';
        at = track::PutLatitude(at, event.start.record);
        text.append(position, at);
        text += "]},";
        AppendProperties(text, kFuelColumns, cells, event.start.record, event.end.record, offset_);
        text += '}';
        out_.Put(text);
    }

    OutputBuffer& out_;
    const bool geoJson_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    const UtcOffset offset_;
    Journeys journeys_;
    std::uint64_t features_ = 0;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeFuelWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<FuelWriter>(options, out);
}

}  // namespace exporter
