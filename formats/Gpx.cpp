// GPX 1.1: one track per file.

#include <string>

#include "formats/Escape.h"
#include "formats/Points.h"
#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "journey/Place.h"
#include "track/CellText.h"

namespace formats {

namespace {

// GPX 1.1: one <trk> per file, one <trkpt> per record whose position is a
// place (journey/Place.h).
class GpxWriter final : public RecordWriter {
public:
    GpxWriter(OutputBuffer& out, bool bom, const UtcOffset& offset, Notes& notes)
        : out_(out), notes_(notes), bom_(bom), times_(offset) {}

    void Begin() override {
        // The mark goes out before anything else, since the XML declaration has to follow it
        // directly.
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        out_.Put(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"gorvane-export\" xmlns=\"http://www.topografix.com/GPX/1/1\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");
    }

    // Opens the trk and trkseg elements that EndFile closes, so the two calls must come in pairs.
    // A file without places still gives a track with an empty segment.
    void BeginFile(const journey::FileInfo& file) override {
        out_.Put("  <trk>\n");
        if (!file.deviceId.empty()) {
            std::string line = "    <name>";
            AppendXmlText(line, ToUtf8(file.deviceId));
            line += "</name>\n";
            out_.Put(line);
        }
        out_.Put("    <trkseg>\n");
    }

    void Records(std::int32_t, std::span<const track::TrackRecord> records) override {
        static constexpr std::string_view kOpen = "      <trkpt lat=\"";
        static constexpr std::string_view kLon = "\" lon=\"";
        static constexpr std::string_view kTime = "\"><time>";
        static constexpr std::string_view kTimeEnd = "</time></trkpt>\n";
        static constexpr std::string_view kEmptyEnd = "\"/>\n";
        // Sized for a point with a time, the longer of the two endings, so the short ending fits
        // as well.
        static constexpr std::size_t kLongest = kOpen.size() + 2 * track::kLongestDegrees + kLon.size() +
                                                kTime.size() + kLongestXmlTime + kTimeEnd.size();
        for (const track::TrackRecord& record : records) {
            const std::int32_t lat = record.lat();
            std::int32_t lon = record.lng();
            // The schema takes latitudes from -90 to 90 and longitudes from
            // -180 up to, but not including, 180; 180 is the same meridian as
            // -180. 0,0 is no place: a tracker writes it without a fix.
            if (!journey::IsPlace(lat, lon)) {
                ++leftOut_;
                continue;
            }
            // Must come after the place check, which sees the position as recorded. Degrees are in
            // millionths here: 180'000'000 turns into -180'000'000, while 179'999'999 stays as it
            // is.
            if (lon == 180'000'000) {
                lon = -180'000'000;
            }
            char* at = out_.Reserve(kLongest);
            at = PutBytes(at, kOpen);
            at = track::PutDegrees(at, lat);
            at = PutBytes(at, kLon);
            at = track::PutDegrees(at, lon);
            // The opening of the time element is written ahead, but `at` still points to where it
            // began. When the record has no real time, Put gives null and the short ending below
            // overwrites that opening, so the point closes as an empty element.
            if (char* const end = times_.Put(PutBytes(at, kTime), record)) {
                at = PutBytes(end, kTimeEnd);
            } else {
                ++withoutTime_;
                at = PutBytes(at, kEmptyEnd);
            }
            // Ends the point at what was really written, which is mostly less than the room
            // reserved.
            out_.Advance(at);
        }
    }

    bool EndFile(track::TextView path) override {
        out_.Put("    </trkseg>\n  </trk>\n");
        WritePointNotes(notes_, path, leftOut_, withoutTime_);
        // The counts belong to one file and are cleared only here, after the notes have used them;
        // otherwise the next file's notes would include this file's records.
        leftOut_ = 0;
        withoutTime_ = 0;
        // One pass writes everything, so there is no earlier count that could disagree with it.
        return true;
    }

    void End() override { out_.Put("</gpx>\n"); }

private:
    OutputBuffer& out_;
    Notes& notes_;
    const bool bom_;
    XmlTimes times_;
    std::uint64_t leftOut_ = 0;
    std::uint64_t withoutTime_ = 0;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeGpxWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    return std::make_unique<GpxWriter>(out, options.bom, options.utcOffset, notes);
}

}  // namespace formats
