// --fuel: one row per fill or drain, in time order, as CSV or TSV; or GeoJSON
// points where they happened.

#include <string>

#include "formats/ItemTable.h"
#include "formats/ItemText.h"
#include "track/CellText.h"

namespace formats {

namespace {

class FuelWriter final : public ItemTableWriter {
public:
    FuelWriter(const WriterOptions& options, OutputBuffer& out, RowSink* rows)
        : ItemTableWriter(options, out, journey::kFuelColumns, rows) {}

private:
    void OnFuelEvent(const journey::FuelEvent& event, const journey::ItemFile& file) override {
        const journey::Cells cells = journey::FuelCells(event, file);
        if (!geoJson_) {
            rows_.Row(cells);
            return;
        }
        // One text for every feature, its room made once.
        std::string& text = feature_;
        text.assign(NextFeature());
        text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
        char position[40];
        char* at = track::PutLongitude(position, event.start.record);
        *at++ = ',';
        at = track::PutLatitude(at, event.start.record);
        text.append(position, at);
        text += "]},";
        AppendProperties(text, journey::kFuelColumns, cells, event.start.record, event.end.record, offset_);
        text += '}';
        out_.Put(text);
    }

    std::string feature_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeFuelWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<FuelWriter>(options, out, nullptr);
}

std::unique_ptr<RecordWriter> MakeFuelWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows) {
    return std::make_unique<FuelWriter>(options, out, &rows);
}

}  // namespace formats
