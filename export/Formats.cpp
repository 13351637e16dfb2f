#include "export/Formats.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "export/Console.h"

namespace exporter {

namespace {

using Unit = std::make_unsigned_t<track::Char>;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Rows longer than this take the general road; the eight number cells add up
// to at most 109 characters.
constexpr std::size_t kShortRow = 1024;

// CSV and TSV: the same rows, told apart by separator, line end and how a
// cell with a special character is written.
class DelimitedWriter final : public RowWriter {
public:
    DelimitedWriter(OutputBuffer& out, Format format, bool header, bool bom)
        : out_(out), tsv_(format == Format::kTsv), header_(header), bom_(bom) {
        // Bytes from 0x80 up are UTF-8 (POSIX) and copied as they are.
        for (unsigned unit = 0; unit < special_.size(); ++unit) {
            const bool special = tsv_ ? unit == '\t' || unit == '\n' || unit == '\r' || unit == '\\'
                                      : unit == ',' || unit == '"' || unit == '\n' || unit == '\r';
            special_[unit] = special ? 1 : 0;
        }
    }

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

    void Row(const track::TrackRow& row) override {
        const std::string_view id = DeviceIdCell(row[1]);
        std::size_t size = id.size() + track::kColumnCount + 1;
        for (std::size_t column = 0; column < track::kColumnCount; ++column) {
            size += column == 1 ? 0 : row[column].size();
        }
        // Most rows are short and plain: written in place, in one go, and
        // checked as they are copied. A row with a cell to escape or convert
        // is built again on the general road.
        if (size <= kShortRow) {
            char* at = out_.Reserve(size);
            unsigned special = 0;
            at = PutPlain(at, row[0], special);
            *at++ = Separator();
            std::memcpy(at, id.data(), id.size());
            at += id.size();
            for (std::size_t column = 2; column < track::kColumnCount; ++column) {
                *at++ = Separator();
                at = PutPlain(at, row[column], special);
            }
            if (special == 0) {
                for (const char c : LineEnd()) {
                    *at++ = c;
                }
                out_.Advance(at);
                return;
            }
        }
        scratch_.clear();
        for (std::size_t column = 0; column < track::kColumnCount; ++column) {
            if (column != 0) {
                scratch_ += Separator();
            }
            if (column == 1) {
                scratch_ += id;
            } else {
                AppendCell(scratch_, ToUtf8(row[column]));
            }
        }
        scratch_ += LineEnd();
        out_.Put(scratch_);
    }

    void EndFile(track::TextView) override {}
    void End() override {}

private:
    char Separator() const noexcept { return tsv_ ? '\t' : ','; }
    // RFC 4180 ends records with CRLF; TSV ends lines as Unix tools expect.
    std::string_view LineEnd() const noexcept { return tsv_ ? "\n" : "\r\n"; }

    // Copies a cell as it stands, and adds to `special` whether it holds a
    // character to escape or (on Windows) to convert.
    char* PutPlain(char* at, track::TextView cell, unsigned& special) const noexcept {
        for (const track::Char c : cell) {
            const auto unit = static_cast<Unit>(c);
            if constexpr (sizeof(track::Char) == 1) {
                special |= special_[unit];
            } else {
                special |= static_cast<unsigned>(unit >= 0x80) | special_[unit & 0x7F];
            }
            *at++ = static_cast<char>(c);
        }
        return at;
    }

    // The device id is the same for every row of a file: it is encoded once.
    std::string_view DeviceIdCell(const track::Text& id) {
        if (!haveId_ || id != id_) {
            id_ = id;
            idCell_.clear();
            AppendCell(idCell_, ToUtf8(id));
            haveId_ = true;
        }
        return idCell_;
    }

    void AppendCell(std::string& into, std::string_view utf8) const {
        if (tsv_) {
            AppendTsvCell(into, utf8);
        } else {
            AppendCsvCell(into, utf8);
        }
    }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    std::array<unsigned char, 0x100> special_{};
    bool haveId_ = false;
    track::Text id_;
    std::string idCell_;
    std::string scratch_;
};

void PutAscii(OutputBuffer& out, track::TextView text) {
    char* at = out.Reserve(text.size());
    for (const track::Char c : text) {
        *at++ = static_cast<char>(c);
    }
    out.Advance(at);
}

track::Text CountText(std::uint64_t count, track::TextView one, track::TextView many) {
    track::Text text = ToText(count);
    text += count == 1 ? one : many;
    return text;
}

// GPX 1.1: one <trk> per file, one <trkpt> per record whose position is a
// place on the earth.
class GpxWriter final : public RowWriter {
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

    void Row(const track::TrackRow& row) override {
        if (!inTrack_) {
            OpenTrack(row[1]);
        }
        const auto lat = ParseMillionths(row[3]);
        const auto lon = ParseMillionths(row[4]);
        // The schema takes latitudes from -90 to 90 and longitudes from -180
        // up to, but not including, 180; 180 is the same meridian as -180.
        if (!lat || !lon || *lat < -90'000'000 || *lat > 90'000'000 || *lon < -180'000'000 || *lon > 180'000'000) {
            ++leftOut_;
            return;
        }
        out_.Put("      <trkpt lat=\"");
        PutAscii(out_, row[3]);
        out_.Put("\" lon=\"");
        if (*lon == 180'000'000) {
            out_.Put("-180.000000");
        } else {
            PutAscii(out_, row[4]);
        }
        const auto time = ParseDateTime(row[2]);
        if (time && IsRealDateTime(*time)) {
            // The record carries no time zone, so neither does the time.
            out_.Put("\"><time>");
            char* at = out_.Reserve(19);
            for (const track::Char c : row[2]) {
                *at++ = c == ' ' ? 'T' : static_cast<char>(c);
            }
            out_.Advance(at);
            out_.Put("</time></trkpt>\n");
        } else {
            ++withoutTime_;
            out_.Put("\"/>\n");
        }
    }

    void EndFile(track::TextView path) override {
        if (inTrack_) {
            out_.Put("    </trkseg>\n  </trk>\n");
            inTrack_ = false;
        }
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
    void OpenTrack(const track::Text& deviceId) {
        out_.Put("  <trk>\n");
        if (!deviceId.empty()) {
            std::string line = "    <name>";
            AppendXmlText(line, ToUtf8(deviceId));
            line += "</name>\n";
            out_.Put(line);
        }
        out_.Put("    <trkseg>\n");
        inTrack_ = true;
    }

    OutputBuffer& out_;
    const bool bom_;
    bool inTrack_ = false;
    std::uint64_t leftOut_ = 0;
    std::uint64_t withoutTime_ = 0;
};

bool IsDigit(track::Char c) noexcept {
    return c >= '0' && c <= '9';
}

int Digits(track::TextView text, std::size_t at, std::size_t count) noexcept {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::unique_ptr<RowWriter> MakeRowWriter(Format format, OutputBuffer& out, bool header, bool bom) {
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

std::optional<DateTime> ParseDateTime(track::TextView text) {
    constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == '0' ? !IsDigit(text[i]) : text[i] != static_cast<track::Char>(kShape[i])) {
            return std::nullopt;
        }
    }
    return DateTime{Digits(text, 0, 4),  Digits(text, 5, 2),  Digits(text, 8, 2),
                    Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2)};
}

bool IsRealDateTime(const DateTime& value) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1) {
        return false;
    }
    const int days = kDays[static_cast<std::size_t>(value.month - 1)] + (value.month == 2 && IsLeapYear(value.year));
    return value.day <= days && value.hour >= 0 && value.hour <= 23 && value.minute >= 0 && value.minute <= 59 &&
           value.second >= 0 && value.second <= 59;
}

std::optional<std::int64_t> ParseMillionths(track::TextView text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find(track::Char('.'));
    if (point == track::TextView::npos || point == 0 || point > 12 || text.size() - point != 7) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point) {
            continue;
        }
        if (!IsDigit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace exporter
