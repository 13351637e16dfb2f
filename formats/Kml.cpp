// KML 2.2: one Placemark per file, its path a line through its places,
// each with its time.
//
// KML keeps a file's times and its places in two separate sequences (a
// gx:Track holds every <when>, then every <gx:coord>), and what the geometry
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

// KML: a Placemark per file. When some of a file's places have a real time
// and some do not, the ones without are left out (and counted on standard
// error), so that every time is kept. Its geometry, by the places written:
//   none             no geometry
//   one              a Point (with a TimeStamp when its time is real)
//   two or more      a gx:Track of every <when> and then every <gx:coord>
//                    when they have real times (three passes: scan, times,
//                    places), with a TimeSpan from the earliest time to the
//                    latest; a LineString with no time (two passes) when no
//                    place has one, since a gx:Track needs one time for each
//                    place and readers spread a TimeSpan over a LineString's
//                    points as if they were evenly timed.
// gx:Track is what Google Earth itself writes for a timed track; GDAL reads it
// through its LIBKML driver, GPSBabel with every point's time.
class KmlWriter final : public RecordWriter {
public:
    KmlWriter(OutputBuffer& out, bool bom, const UtcOffset& offset, Notes& notes)
        : out_(out), notes_(notes), bom_(bom), times_(offset) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        out_.Put(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
            "<Document>\n");
    }

    void BeginFile(const journey::FileInfo& file) override {
        scan_ = FileScan{};
        pass_ = Pass::kScan;
        written_ = 0;
        std::string text = "<Placemark>\n";
        if (!file.deviceId.empty()) {
            text += "  <name>";
            AppendXmlText(text, ToUtf8(file.deviceId));
            text += "</name>\n";
        }
        out_.Put(text);
    }

    void Records(std::int32_t, std::span<const track::TrackRecord> records) override {
        switch (pass_) {
            case Pass::kScan:
                for (const track::TrackRecord& record : records) {
                    scan_.Add(record, times_);
                }
                break;
            case Pass::kTimes: PutTimes(records); break;
            case Pass::kPlaces: PutPlaces(records); break;
            case Pass::kDone: break;
        }
    }

    bool AnotherPass() override {
        switch (pass_) {
            case Pass::kScan:
                if (scan_.points == 0) {
                    pass_ = Pass::kDone;
                    return false;
                }
                if (Placed() == 1) {
                    if (scan_.timed == 1) {
                        Put3("  <TimeStamp><when>", scan_.first.View(), "</when></TimeStamp>\n");
                    }
                    out_.Put("  <Point><coordinates>");
                    pass_ = Pass::kPlaces;
                    return true;
                }
                if (IsTrack()) {
                    Put3("  <TimeSpan><begin>", scan_.earliest.View(), "</begin>");
                    Put3("<end>", scan_.latest.View(), "</end></TimeSpan>\n");
                    out_.Put("  <gx:Track>\n");
                    pass_ = Pass::kTimes;
                } else {
                    out_.Put("  <LineString><tessellate>1</tessellate><coordinates>\n");
                    pass_ = Pass::kPlaces;
                }
                return true;
            case Pass::kTimes:
                agreed_ = agreed_ && written_ == Placed();
                written_ = 0;
                pass_ = Pass::kPlaces;
                return true;
            case Pass::kPlaces:
            case Pass::kDone: break;
        }
        return false;
    }

    bool EndFile(track::TextView path) override {
        // A pass cut short (a read failed, or the file changed) still closes
        // what was opened: the document stays whole.
        if (pass_ == Pass::kTimes || pass_ == Pass::kPlaces) {
            agreed_ = agreed_ && pass_ == Pass::kPlaces && written_ == Placed();
            if (Placed() == 1) {
                out_.Put("</coordinates></Point>\n");
            } else if (IsTrack()) {
                out_.Put("  </gx:Track>\n");
            } else {
                out_.Put("  </coordinates></LineString>\n");
            }
        }
        out_.Put("</Placemark>\n");
        if (OnlyTimed()) {
            WritePointNotes(notes_, path, scan_.leftOut, 0);
            track::Text note(path);
            note += TRACK_TEXT(": ");
            note += CountText(scan_.points - scan_.timed, TRACK_TEXT(" record left out of the track"),
                              TRACK_TEXT(" records left out of the track"));
            note += TRACK_TEXT(": not a real date and time");
            notes_.Note(note);
        } else {
            WritePointNotes(notes_, path, scan_.leftOut, scan_.points - scan_.timed);
        }
        const bool agreed = agreed_;
        agreed_ = true;
        return agreed;
    }

    void End() override { out_.Put("</Document>\n</kml>\n"); }

private:
    enum class Pass { kScan, kTimes, kPlaces, kDone };

    // Whether only the places with a real time are written: some have one
    // and some do not.
    bool OnlyTimed() const noexcept { return scan_.timed != 0 && scan_.timed != scan_.points; }
    // How many places the geometry holds.
    std::uint64_t Placed() const noexcept { return OnlyTimed() ? scan_.timed : scan_.points; }
    bool IsTrack() const noexcept { return Placed() >= 2 && scan_.timed == Placed(); }

    void Put3(std::string_view a, std::string_view b, std::string_view c) {
        out_.Put(a);
        out_.Put(b);
        out_.Put(c);
    }

    void PutTimes(std::span<const track::TrackRecord> records) {
        static constexpr std::string_view kOpen = "    <when>";
        static constexpr std::string_view kClose = "</when>\n";
        for (const track::TrackRecord& record : records) {
            if (!journey::IsPlace(record.lat(), record.lng())) {
                continue;
            }
            char* const at = out_.Reserve(kOpen.size() + kLongestXmlTime + kClose.size());
            char* const end = times_.Put(PutBytes(at, kOpen), record);
            if (end == nullptr) {
                // A place left out of the track; or, when every place had a
                // real time in the first pass, the file has changed.
                agreed_ = agreed_ && OnlyTimed();
                continue;
            }
            out_.Advance(PutBytes(end, kClose));
            ++written_;
        }
    }

    // gx:coord is "lon lat alt" with spaces; coordinates is "lon,lat"
    // tuples with spaces between.
    void PutPlaces(std::span<const track::TrackRecord> records) {
        const bool track = IsTrack();
        const bool point = Placed() == 1;
        const std::string_view open = track ? "    <gx:coord>" : point ? "" : "    ";
        const std::string_view close = track ? " 0</gx:coord>\n" : point ? "" : "\n";
        if (!PutPlaceList(out_, records, Placed(), written_, open, open, track ? ' ' : ',', close, OnlyTimed())) {
            agreed_ = false;
        }
    }

    OutputBuffer& out_;
    Notes& notes_;
    const bool bom_;
    XmlTimes times_;
    FileScan scan_;
    Pass pass_ = Pass::kScan;
    std::uint64_t written_ = 0;
    bool agreed_ = true;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeKmlWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    return std::make_unique<KmlWriter>(out, options.bom, options.utcOffset, notes);
}

}  // namespace formats
