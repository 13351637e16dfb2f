#include "export/Formats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "export/Console.h"
#include "track/CellText.h"

namespace exporter {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

char* PutBytes(char* at, std::string_view bytes) noexcept {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// CSV and TSV: the same rows, told apart by separator, line end and how a
// cell with a special character is written. Only the device id can hold
// one: every other cell is digits, signs, points, colons, a space and "s".
class DelimitedWriter final : public RecordWriter {
public:
    DelimitedWriter(OutputBuffer& out, Format format, bool header, bool bom)
        : out_(out), tsv_(format == Format::kTsv), header_(header), bom_(bom) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kBom);
        }
        if (header_) {
            out_.Put(tsv_ ? "row\tdevIDNO\tdatetime\tLat\tLng\tSpeed\tMileage\tFuel\tParkingTime"
                          : "row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime");
            out_.Put(LineEnd());
        }
    }

    // The device id is the same for every row of a file: it is encoded once.
    void BeginFile(const track::Text& deviceId) override {
        idCell_.clear();
        const std::string utf8 = ToUtf8(deviceId);
        if (tsv_) {
            AppendTsvCell(idCell_, utf8);
        } else {
            AppendCsvCell(idCell_, utf8);
        }
    }

    void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
        const char separator = tsv_ ? '\t' : ',';
        const std::string_view lineEnd = LineEnd();
        // Unsigned, so that counting past the last row number is defined.
        auto row = static_cast<std::uint32_t>(firstRow);
        for (const track::TrackRecord& record : records) {
            char* at = out_.Reserve(track::kLongestRowNumber + 1);
            at = track::PutRowNumber(at, static_cast<std::int32_t>(row++));
            *at++ = separator;
            out_.Advance(at);
            out_.Put(idCell_);
            at = out_.Reserve(track::kLongestRecordCells + 1 + lineEnd.size());
            *at++ = separator;
            at = track::PutRecordCells(at, record, separator);
            out_.Advance(PutBytes(at, lineEnd));
        }
    }

    void EndFile(track::TextView) override {}
    void End() override {}

private:
    // RFC 4180 ends records with CRLF; TSV ends lines as Unix tools expect.
    std::string_view LineEnd() const noexcept { return tsv_ ? "\n" : "\r\n"; }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    std::string idCell_;
};

track::Text CountText(std::uint64_t count, track::TextView one, track::TextView many) {
    track::Text text = ToText(count);
    text += count == 1 ? one : many;
    return text;
}

// GPX 1.1: one <trk> per file, one <trkpt> per record whose position is a
// place on the earth.
class GpxWriter final : public RecordWriter {
public:
    GpxWriter(OutputBuffer& out, bool bom) : out_(out), bom_(bom) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kBom);
        }
        out_.Put(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"gorvane-export\" xmlns=\"http://www.topografix.com/GPX/1/1\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");
    }

    void BeginFile(const track::Text& deviceId) override {
        out_.Put("  <trk>\n");
        if (!deviceId.empty()) {
            std::string line = "    <name>";
            AppendXmlText(line, ToUtf8(deviceId));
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
        static constexpr std::size_t kLongest = kOpen.size() + 2 * track::kLongestDegrees + kLon.size() +
                                                kTime.size() + track::kLongestDateTime + kTimeEnd.size();
        for (const track::TrackRecord& record : records) {
            const std::int32_t lat = record.lat();
            std::int32_t lon = record.lng();
            // The schema takes latitudes from -90 to 90 and longitudes from
            // -180 up to, but not including, 180; 180 is the same meridian as
            // -180.
            if (lat < -90'000'000 || lat > 90'000'000 || lon < -180'000'000 || lon > 180'000'000) {
                ++leftOut_;
                continue;
            }
            if (lon == 180'000'000) {
                lon = -180'000'000;
            }
            char* at = out_.Reserve(kLongest);
            at = PutBytes(at, kOpen);
            at = track::PutDegrees(at, lat);
            at = PutBytes(at, kLon);
            at = track::PutDegrees(at, lon);
            if (IsRealDateTime(DateTimeOf(record))) {
                // The record carries no time zone, so neither does the time.
                at = PutBytes(at, kTime);
                char* const time = at;
                at = track::PutDateTime(at, record);
                *std::find(time, at, ' ') = 'T';
                at = PutBytes(at, kTimeEnd);
            } else {
                ++withoutTime_;
                at = PutBytes(at, kEmptyEnd);
            }
            out_.Advance(at);
        }
    }

    void EndFile(track::TextView path) override {
        out_.Put("    </trkseg>\n  </trk>\n");
        if (leftOut_ != 0) {
            track::Text note(path);
            note += TRACK_TEXT(": ");
            note += CountText(leftOut_, TRACK_TEXT(" record left out"), TRACK_TEXT(" records left out"));
            note += TRACK_TEXT(": latitude or longitude out of range");
            WriteErrorLine(note);
        }
        if (withoutTime_ != 0) {
            track::Text note(path);
            note += TRACK_TEXT(": ");
            note += CountText(withoutTime_, TRACK_TEXT(" record"), TRACK_TEXT(" records"));
            note += TRACK_TEXT(" written without a time: not a real date and time");
            WriteErrorLine(note);
        }
        leftOut_ = 0;
        withoutTime_ = 0;
    }

    void End() override { out_.Put("</gpx>\n"); }

private:
    OutputBuffer& out_;
    const bool bom_;
    std::uint64_t leftOut_ = 0;
    std::uint64_t withoutTime_ = 0;
};

bool IsLeapYear(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::unique_ptr<RecordWriter> MakeRecordWriter(Format format, OutputBuffer& out, bool header, bool bom) {
    if (format == Format::kGpx) {
        return std::make_unique<GpxWriter>(out, bom);
    }
    return std::make_unique<DelimitedWriter>(out, format, header, bom);
}

void AppendCsvCell(std::string& into, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        into += utf8;
        return;
    }
    into += '"';
    for (const char c : utf8) {
        if (c == '"') {
            into += '"';
        }
        into += c;
    }
    into += '"';
}

void AppendTsvCell(std::string& into, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '\\': into += "\\\\"; break;
            case '\t': into += "\\t"; break;
            case '\n': into += "\\n"; break;
            case '\r': into += "\\r"; break;
            default: into += c; break;
        }
    }
}

void AppendXmlText(std::string& into, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            switch (lead) {
                case '&': into += "&amp;"; break;
                case '<': into += "&lt;"; break;
                case '>': into += "&gt;"; break;
                case '"': into += "&quot;"; break;
                case '\'': into += "&apos;"; break;
                case '\t': into += "&#9;"; break;
                case '\n': into += "&#10;"; break;
                case '\r': into += "&#13;"; break;
                default:
                    if (lead < 0x20) {
                        into += kReplacement;
                    } else {
                        into += static_cast<char>(lead);
                    }
                    break;
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
            lowest = 0x10000;
        } else {
            into += kReplacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < length && i + taken < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
            code = code << 6 | (static_cast<unsigned char>(utf8[i + taken]) & 0x3Fu);
            ++taken;
        }
        const bool allowed = taken == length && code >= lowest && code <= 0x10FFFF &&
                             !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
        if (allowed) {
            into.append(utf8.substr(i, length));
        } else {
            into += kReplacement;
        }
        i += taken;
    }
}

DateTime DateTimeOf(const track::TrackRecord& record) noexcept {
    return DateTime{static_cast<int>(record.year()), static_cast<int>(record.month()),
                    static_cast<int>(record.day()),  static_cast<int>(record.hour()),
                    static_cast<int>(record.minute()), static_cast<int>(record.second())};
}

bool IsRealDateTime(const DateTime& value) noexcept {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1) {
        return false;
    }
    const int days = kDays[static_cast<std::size_t>(value.month - 1)] + (value.month == 2 && IsLeapYear(value.year));
    return value.day <= days && value.hour >= 0 && value.hour <= 23 && value.minute >= 0 && value.minute <= 59 &&
           value.second >= 0 && value.second <= 59;
}

}  // namespace exporter
