// KML 2.2 and GeoJSON (RFC 7946): one feature per file, its path as a line
// through its places on the earth, each with its time.
//
// Both formats keep a file's times and its places in two separate sequences
// (KML's gx:Track: every <when>, then every <gx:coord>; GeoJSON: the "times"
// property and the geometry's coordinates), and what a feature's geometry is
// depends on how many places the file has. Nothing is held in memory for that:
// the writers ask for the file's records again, a pass per sequence.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "export/Console.h"
#include "export/Formats.h"
#include "track/CellText.h"

namespace exporter {

namespace {

// A time as PutXmlTime writes it, kept between passes.
struct TimeText {
    char text[kLongestXmlTime];
    std::size_t size = 0;

    void Set(const char* from, const char* end) noexcept {
        size = static_cast<std::size_t>(end - from);
        std::memcpy(text, from, size);
    }
    std::string_view View() const noexcept { return {text, size}; }
};

// Writes each place on the earth among the records as `open`, longitude,
// `between`, latitude, `close`; `first` stands for `open` before the file's
// first place. Counts them in `written`; returns false, having stopped, when
// there are more than `expected` (the file changed since it was counted).
bool PutPlaceList(OutputBuffer& out, std::span<const track::TrackRecord> records, std::uint64_t expected,
                  std::uint64_t& written, std::string_view first, std::string_view open, char between,
                  std::string_view close) {
    const std::size_t longest = std::max(first.size(), open.size()) + 2 * track::kLongestDegrees + 1 + close.size();
    for (const track::TrackRecord& record : records) {
        const std::int32_t lat = record.lat();
        const std::int32_t lon = record.lng();
        if (!journey::IsOnTheEarth(lat, lon)) {
            continue;
        }
        if (written == expected) {
            return false;
        }
        char* at = out.Reserve(longest);
        at = PutBytes(at, written++ == 0 ? first : open);
        at = track::PutDegrees(at, lon);
        *at++ = between;
        at = track::PutDegrees(at, lat);
        out.Advance(PutBytes(at, close));
    }
    return true;
}

// What the first pass over a file finds: the places and the times.
struct FileScan {
    std::uint64_t points = 0;       // records whose place is on the earth
    std::uint64_t timed = 0;        // of those, the ones with a real date and time
    std::uint64_t leftOut = 0;      // records whose place is not
    TimeText first;                 // the first and last real time among the points
    TimeText last;
    TimeText earliest;              // and the earliest and latest of them
    TimeText latest;

    void Add(const track::TrackRecord& record, XmlTimes& times) noexcept {
        if (!journey::IsOnTheEarth(record.lat(), record.lng())) {
            ++leftOut;
            return;
        }
        ++points;
        char time[kLongestXmlTime];
        if (char* const end = times.Put(time, record)) {
            // Every time has the same form, so its text sorts as the time does.
            const std::string_view text(time, static_cast<std::size_t>(end - time));
            if (timed++ == 0) {
                first.Set(time, end);
                earliest.Set(time, end);
                latest.Set(time, end);
            }
            if (text < earliest.View()) {
                earliest.Set(time, end);
            }
            if (text > latest.View()) {
                latest.Set(time, end);
            }
            last.Set(time, end);
        }
    }
};

// KML: a Placemark per file. Its geometry, by the file's places:
//   none             no geometry
//   one              a Point (with a TimeStamp when its time is real)
//   two or more      a gx:Track of every <when> and then every <gx:coord>
//                    when every place has a real time (three passes: scan,
//                    times, places), with a TimeSpan from the earliest time
//                    to the latest; otherwise a LineString with no time (two
//                    passes), since a gx:Track needs one time for each place
//                    and readers spread a TimeSpan over a LineString's points
//                    as if they were evenly timed.
// gx:Track is what Google Earth itself writes for a timed track; GDAL reads it
// through its LIBKML driver, GPSBabel with every point's time.
class KmlWriter final : public RecordWriter {
public:
    KmlWriter(OutputBuffer& out, bool bom, const UtcOffset& offset) : out_(out), bom_(bom), times_(offset) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        out_.Put(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
            "<Document>\n");
    }

    void BeginFile(const FileInfo& file) override {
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
                if (scan_.points == 1) {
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
                agreed_ = written_ == scan_.points;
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
            agreed_ = agreed_ && pass_ == Pass::kPlaces && written_ == scan_.points;
            if (scan_.points == 1) {
                out_.Put("</coordinates></Point>\n");
            } else if (IsTrack()) {
                out_.Put("  </gx:Track>\n");
            } else {
                out_.Put("  </coordinates></LineString>\n");
            }
        }
        out_.Put("</Placemark>\n");
        WritePointNotes(path, scan_.leftOut, scan_.points - scan_.timed);
        const bool agreed = agreed_;
        agreed_ = true;
        return agreed;
    }

    void End() override { out_.Put("</Document>\n</kml>\n"); }

private:
    enum class Pass { kScan, kTimes, kPlaces, kDone };

    bool IsTrack() const noexcept { return scan_.points >= 2 && scan_.timed == scan_.points; }

    void Put3(std::string_view a, std::string_view b, std::string_view c) {
        out_.Put(a);
        out_.Put(b);
        out_.Put(c);
    }

    void PutTimes(std::span<const track::TrackRecord> records) {
        static constexpr std::string_view kOpen = "    <when>";
        static constexpr std::string_view kClose = "</when>\n";
        for (const track::TrackRecord& record : records) {
            if (!journey::IsOnTheEarth(record.lat(), record.lng())) {
                continue;
            }
            char* const at = out_.Reserve(kOpen.size() + kLongestXmlTime + kClose.size());
            char* const end = times_.Put(PutBytes(at, kOpen), record);
            if (end == nullptr) {
                // Not real now, though it was in the first pass.
                agreed_ = false;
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
        const std::string_view open = track ? "    <gx:coord>" : scan_.points == 1 ? "" : "    ";
        const std::string_view close = track ? " 0</gx:coord>\n" : scan_.points == 1 ? "" : "\n";
        if (!PutPlaceList(out_, records, scan_.points, written_, open, open, track ? ' ' : ',', close)) {
            agreed_ = false;
        }
    }

    OutputBuffer& out_;
    const bool bom_;
    XmlTimes times_;
    FileScan scan_;
    Pass pass_ = Pass::kScan;
    std::uint64_t written_ = 0;
    bool agreed_ = true;
};

// GeoJSON: a FeatureCollection with a Feature per file. The first pass writes
// the properties, the times among them (null where a date is not real), and
// counts the places; the second writes the geometry: null for none, a Point
// for one, a LineString for two or more.
class GeoJsonWriter final : public RecordWriter {
public:
    // RFC 7946 forbids a byte-order mark: there is no --bom here.
    GeoJsonWriter(OutputBuffer& out, const UtcOffset& offset) : out_(out), times_(offset) {}

    void Begin() override {
        out_.Put("{\"type\":\"FeatureCollection\",\"features\":[");
    }

    void BeginFile(const FileInfo& file) override {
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
            if (!journey::IsOnTheEarth(record.lat(), record.lng())) {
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
        WritePointNotes(path, scan_.leftOut, scan_.points - scan_.timed);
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
    XmlTimes times_;
    FileScan scan_;
    Part part_ = Part::kProperties;
    std::uint64_t written_ = 0;
    std::uint64_t features_ = 0;
    bool agreed_ = true;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeKmlWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<KmlWriter>(out, options.bom, options.utcOffset);
}

std::unique_ptr<RecordWriter> MakeGeoJsonWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<GeoJsonWriter>(out, options.utcOffset);
}

}  // namespace exporter
