// GeoJSON (RFC 7946): one Feature per file, its geometry a line through its
// places, its times a property beside them.
//
// The times and the places are two separate sequences, and what the geometry
// is depends on how many places the file has. Nothing is held in memory for
// that: the writer asks for the file's records again, a pass per sequence.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/Escape.h"
#include "formats/Points.h"
#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "journey/Place.h"
#include "track/CellText.h"

namespace formats {

namespace {

// GeoJSON: a FeatureCollection with a Feature per file. The first pass writes
// the properties, the times among them (null where a date is not real), and
// counts the places; the second writes the geometry: null for none, a Point
// for one, a LineString for two or more.
class GeoJsonWriter final : public RecordWriter {
public:
    // RFC 7946 forbids a byte-order mark: there is no --bom here.
    GeoJsonWriter(OutputBuffer& out, const UtcOffset& offset, Notes& notes)
        : out_(out), notes_(notes), times_(offset) {}

    void Begin() override {
        out_.Put("{\"type\":\"FeatureCollection\",\"features\":[");
    }

    void BeginFile(const journey::FileInfo& file) override {
        scan_ = FileScan{};
        part_ = Part::kProperties;
        written_ = 0;
        agreed_ = true;
        std::string text = features_++ == 0 ? "\n" : ",\n";
        text += "{\"type\":\"Feature\",\"properties\":{\"devIDNO\":\"";
        AppendJsonText(text, ToUtf8(file.deviceId));
        text += "\",\"path\":\"";
        AppendJsonText(text, ToUtf8(file.path));
        text += "\",\"times\":[";
        out_.Put(text);
    }

    void Records(std::int32_t, std::span<const track::TrackRecord> records) override {
        if (part_ == Part::kGeometry) {
            PutPlaces(records);
            return;
        }
        for (const track::TrackRecord& record : records) {
            if (!journey::IsPlace(record.lat(), record.lng())) {
                ++scan_.leftOut;
                continue;
            }
            char* at = out_.Reserve(3 + kLongestXmlTime);
            if (scan_.points++ != 0) {
                *at++ = ',';
            }
            *at = '"';
            if (char* const end = times_.Put(at + 1, record)) {
                if (scan_.timed++ == 0) {
                    scan_.first.Set(at + 1, end);
                }
                scan_.last.Set(at + 1, end);
                *end = '"';
                out_.Advance(end + 1);
            } else {
                out_.Advance(PutBytes(at, "null"));
            }
        }
    }

    bool AnotherPass() override {
        if (part_ != Part::kProperties) {
            return false;
        }
        CloseProperties();
        return part_ == Part::kGeometry;
    }

    bool EndFile(track::TextView path) override {
        // A pass cut short (a read failed, or the file changed) still closes
        // what was opened: the document stays valid JSON.
        if (part_ == Part::kProperties) {
            CloseProperties();
        }
        if (part_ == Part::kGeometry) {
            if (scan_.points == 1) {
                out_.Put(written_ == 0 ? "null}}" : "}}");
            } else {
                out_.Put("]}}");
            }
            agreed_ = agreed_ && written_ == scan_.points;
        }
        part_ = Part::kDone;
        WritePointNotes(notes_, path, scan_.leftOut, scan_.points - scan_.timed);
        return agreed_;
    }

    void End() override { out_.Put("\n]}\n"); }

private:
    enum class Part { kProperties, kGeometry, kDone };

    // Ends the properties and starts the geometry, which the count of places
    // decides; with no place the feature is complete.
    void CloseProperties() {
        std::string text = "],\"firstTime\":";
        AppendTime(text, scan_.first);
        text += ",\"lastTime\":";
        AppendTime(text, scan_.last);
        text += "},\"geometry\":";
        if (scan_.points == 0) {
            text += "null}";
            part_ = Part::kDone;
        } else {
            text += scan_.points == 1 ? "{\"type\":\"Point\",\"coordinates\":"
                                      : "{\"type\":\"LineString\",\"coordinates\":[";
            part_ = Part::kGeometry;
        }
        out_.Put(text);
    }

    void AppendTime(std::string& into, const TimeText& time) {
        if (time.size == 0) {
            into += "null";
        } else {
            into += '"';
            into += time.View();
            into += '"';
        }
    }

    // [longitude, latitude], as RFC 7946 orders a position.
    void PutPlaces(std::span<const track::TrackRecord> records) {
        if (!PutPlaceList(out_, records, scan_.points, written_, "[", ",[", ',', "]")) {
            agreed_ = false;
        }
    }

    OutputBuffer& out_;
    Notes& notes_;
    XmlTimes times_;
    FileScan scan_;
    Part part_ = Part::kProperties;
    std::uint64_t written_ = 0;
    std::uint64_t features_ = 0;
    bool agreed_ = true;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeGeoJsonWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    return std::make_unique<GeoJsonWriter>(out, options.utcOffset, notes);
}

}  // namespace formats
