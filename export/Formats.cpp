/*
 * Turns track records into CSV, TSV or GPX text and holds the escaping and time rules for text
 * output. MakeRecordWriter chooses a writer, which the caller then drives through Begin,
 * BeginFile, Records, EndFile and End in that order. Cells of bounded length go straight into room
 * reserved in the shared OutputBuffer, while the device id, whose length has no bound here, is
 * escaped into a string first. The XML and JSON escapers both rest on DecodeUtf8, so malformed
 * bytes come out as U+FFFD. GPX times go through XmlTimes, which keeps calendar results from one
 * record to the next.
 */
#include "export/Formats.h"

#include <algorithm>
#include <cstring>

#include "export/Console.h"
#include "track/CellText.h"

using journey::DateTime;
using journey::DateTimeOf;
using journey::IsRealDateTime;
using journey::DaysFromCivil;
using journey::CivilFromDays;
using journey::IsOnTheEarth;

namespace exporter {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// CSV and TSV: the same rows, told apart by separator, line end and how a
// cell with a special character is written. Only the device id can hold
// one: every other cell is digits, signs, points, colons, a space and "s".
class DelimitedWriter final : public RecordWriter {
public:
    DelimitedWriter(OutputBuffer& out, Format format, bool header, bool bom)
        : out_(out), tsv_(format == Format::kTsv), header_(header), bom_(bom) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        if (header_) {
            out_.Put(tsv_ ? "row\tdevIDNO\tdatetime\tLat\tLng\tSpeed\tMileage\tFuel\tParkingTime"
                          : "row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime");
            out_.Put(LineEnd());
        }
    }

    // The device id is the same for every row of a file: it is encoded once.
    void BeginFile(const FileInfo& file) override {
        // The Append functions add to the end, so without this the id of the previous file would
        // stay in front of the new one.
        idCell_.clear();
        const std::string utf8 = ToUtf8(file.deviceId);
        if (tsv_) {
            AppendTsvCell(idCell_, utf8);
        } else {
            AppendCsvCell(idCell_, utf8);
        }
    }

    // Each row takes two reservations with the id between them, because the id can be of any
    // length and so has to go through Put.
    void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
        const char separator = tsv_ ? '\t' : ',';
        const std::string_view lineEnd = LineEnd();
        // Unsigned, so that counting past the last row number is defined.
        auto row = static_cast<std::uint32_t>(firstRow);
        for (const track::TrackRecord& record : records) {
            char* at = out_.Reserve(track::kLongestRowNumber + 1);
            // The first record prints firstRow itself. After 2147483647 the counter holds
            // 2147483648, which the cast turns into -2147483648.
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

    bool EndFile(track::TextView) override { return true; }
    void End() override {}

private:
    // RFC 4180 ends records with CRLF; TSV ends lines as Unix tools expect.
    std::string_view LineEnd() const noexcept { return tsv_ ? "\n" : "\r\n"; }

    // Held by reference: the buffer must outlive the writer.
    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    std::string idCell_;
};

// GPX 1.1: one <trk> per file, one <trkpt> per record whose position is a
// place on the earth.
class GpxWriter final : public RecordWriter {
public:
    GpxWriter(OutputBuffer& out, bool bom, const UtcOffset& offset) : out_(out), bom_(bom), times_(offset) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        out_.Put(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"gorvane-export\" xmlns=\"http://www.topografix.com/GPX/1/1\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");
    }

    void BeginFile(const FileInfo& file) override {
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
        // Sized for the longer of the two endings: a timed point needs 8 + 20 + 16 characters
        // after the longitude, an untimed one only the 4 of kEmptyEnd.
        static constexpr std::size_t kLongest = kOpen.size() + 2 * track::kLongestDegrees + kLon.size() +
                                                kTime.size() + kLongestXmlTime + kTimeEnd.size();
        for (const track::TrackRecord& record : records) {
            const std::int32_t lat = record.lat();
            std::int32_t lon = record.lng();
            // The schema takes latitudes from -90 to 90 and longitudes from
            // -180 up to, but not including, 180; 180 is the same meridian as
            // -180.
            if (!IsOnTheEarth(lat, lon)) {
                // Counted before anything is reserved, so a point left out leaves no trace in the
                // output.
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
            // On null, `at` still stands just after the longitude, so kEmptyEnd overwrites the
            // kTime bytes already copied there and no half-written <time> remains.
            if (char* const end = times_.Put(PutBytes(at, kTime), record)) {
                at = PutBytes(end, kTimeEnd);
            } else {
                ++withoutTime_;
                at = PutBytes(at, kEmptyEnd);
            }
            out_.Advance(at);
        }
    }

    bool EndFile(track::TextView path) override {
        out_.Put("    </trkseg>\n  </trk>\n");
        WritePointNotes(path, leftOut_, withoutTime_);
        // The writer goes on to the next file, whose notes must count only its own records.
        leftOut_ = 0;
        withoutTime_ = 0;
        return true;
    }

    void End() override { out_.Put("</gpx>\n"); }

private:
    OutputBuffer& out_;
    const bool bom_;
    XmlTimes times_;
    std::uint64_t leftOut_ = 0;
    std::uint64_t withoutTime_ = 0;
};

// One UTF-8 sequence at the start of `bytes`: its code point and length, or
// a length and no code point when it is not UTF-8 (a lead byte that cannot
// start one, a sequence cut short, overlong, a surrogate, or past U+10FFFF).
struct Decoded {
    // Meaningful only when `valid` is set.
    char32_t code = 0;
    // At least 1 even for bad input, so a loop that steps by it always moves forward.
    std::size_t length = 1;
    bool valid = false;
};

// `bytes` must not be empty. The lead byte gives the length and the top bits, and each
// continuation byte adds six more: for E4 BD A0 the code grows from 0x4 to 0x13D to 0x4F60.
Decoded DecodeUtf8(std::string_view bytes) noexcept {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF. They fall
    // to the last branch together with stray continuation bytes, each taken as one bad byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        // The smallest code point that needs this many bytes. It exposes overlong forms: E0 80 80
        // decodes to 0, below 0x800, and is refused.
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
        return {};
    }
    std::size_t taken = 1;
    // Stops at the first byte that does not continue the sequence, so that byte is decoded afresh:
    // E4 BD 41 gives a bad sequence of length 2, and the letter A after it survives.
    while (taken < length && taken < bytes.size() && (static_cast<unsigned char>(bytes[taken]) & 0xC0) == 0x80) {
        code = code << 6 | (static_cast<unsigned char>(bytes[taken]) & 0x3Fu);
        ++taken;
    }
    const bool valid =
        taken == length && code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return {code, taken, valid};
}

}  // namespace

std::unique_ptr<RecordWriter> MakeRecordWriter(const WriterOptions& options, OutputBuffer& out) {
    // Tested before the format, so a summary is never turned into a map writer here.
    if (options.summary) {
        return MakeSummaryWriter(options, out);
    }
    switch (options.format) {
        case Format::kGpx: return std::make_unique<GpxWriter>(out, options.bom, options.utcOffset);
        case Format::kKml: return MakeKmlWriter(options, out);
        case Format::kGeoJson: return MakeGeoJsonWriter(options, out);
        case Format::kCsv:
        case Format::kTsv: break;
    }
    return std::make_unique<DelimitedWriter>(out, options.format, options.header, options.bom);
}

// `one` and `many` bring their own leading space. Only a count of 1 takes `one`; 0 takes `many`.
track::Text CountText(std::uint64_t count, track::TextView one, track::TextView many) {
    track::Text text = ToText(count);
    text += count == 1 ? one : many;
    return text;
}

void WritePointNotes(track::TextView path, std::uint64_t leftOut, std::uint64_t withoutTime) {
    if (leftOut != 0) {
        track::Text note(path);
        note += TRACK_TEXT(": ");
        note += CountText(leftOut, TRACK_TEXT(" record left out"), TRACK_TEXT(" records left out"));
        note += TRACK_TEXT(": latitude or longitude out of range");
        WriteErrorLine(note);
    }
    if (withoutTime != 0) {
        track::Text note(path);
        note += TRACK_TEXT(": ");
        note += CountText(withoutTime, TRACK_TEXT(" record"), TRACK_TEXT(" records"));
        note += TRACK_TEXT(" written without a time: not a real date and time");
        WriteErrorLine(note);
    }
}

// Searching byte by byte is sound in UTF-8, where bytes of longer sequences are all 0x80 or above.
// The id a,"b becomes "a,""b".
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
            // The backslash must be escaped too: otherwise a backslash followed by the letter t in
            // the id would read back as a tab.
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
        const Decoded next = DecodeUtf8(utf8.substr(i));
        if (next.valid && next.code < 0x80) {
            switch (next.code) {
                case '&': into += "&amp;"; break;
                case '<': into += "&lt;"; break;
                case '>': into += "&gt;"; break;
                case '"': into += "&quot;"; break;
                case '\'': into += "&apos;"; break;
                // Written raw, these would not survive a parser: it turns a tab or LF in an
                // attribute into a space, and a CR into an LF.
                case '\t': into += "&#9;"; break;
                case '\n': into += "&#10;"; break;
                case '\r': into += "&#13;"; break;
                default:
                    // XML 1.0 bars the other control characters even as character references, so
                    // they can only be replaced.
                    if (next.code < 0x20) {
                        into += kReplacement;
                    } else {
                        into += static_cast<char>(next.code);
                    }
                    break;
            }
        } else if (next.valid && next.code != 0xFFFE && next.code != 0xFFFF) {
            // DecodeUtf8 has already refused surrogates, which leaves U+FFFE and U+FFFF as the
            // only characters above ASCII to keep out.
            into.append(utf8.substr(i, next.length));
        } else {
            into += kReplacement;
        }
        i += next.length;
    }
}

void AppendJsonText(std::string& into, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < utf8.size()) {
        const Decoded next = DecodeUtf8(utf8.substr(i));
        if (!next.valid) {
            into += kReplacement;
        } else if (next.code == '"' || next.code == '\\') {
            into += '\\';
            into += static_cast<char>(next.code);
        } else if (next.code == '\n') {
            into += "\\n";
        } else if (next.code == '\r') {
            into += "\\r";
        } else if (next.code == '\t') {
            into += "\\t";
        } else if (next.code < 0x20 || next.code == 0x7F) {
            into += "\\u00";
            // Two digits are enough, as the codes that get here are at most 0x7F: 0x1F ends in 1F,
            // and 0x7F in 7F.
            into += kHex[next.code >> 4];
            into += kHex[next.code & 0xF];
        } else {
            into.append(utf8.substr(i, next.length));
        }
        i += next.length;
    }
}

char* PutXmlTime(char* at, const track::TrackRecord& record, const UtcOffset& offset) noexcept {
    const DateTime local = DateTimeOf(record);
    if (!IsRealDateTime(local)) {
        return nullptr;
    }
    if (!offset) {
        // As recorded: the table's text with a T between date and time.
        char* const start = at;
        // Relies on PutDateTime putting a space between date and time, which is the character
        // replaced below.
        at = track::PutDateTime(at, record);
        *std::find(start, at, ' ') = 'T';
        return at;
    }
    // Local time less the offset: 2024-01-01 00:30:00 at +480 minutes goes back 28800 seconds, to
    // 2023-12-31 16:30:00.
    const std::int64_t seconds = DaysFromCivil(local.year, local.month, local.day) * 86400 +
                                 local.hour * 3600 + local.minute * 60 + local.second -
                                 std::int64_t{*offset} * 60;
    // Rounds down, also before 1970, where plain division would round towards zero. For -1 this
    // gives day -1 and second 86399 of that day, not day 0 and second -1.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const auto inDay = static_cast<int>(seconds - days * 86400);
    const DateTime utc = CivilFromDays(days);
    using track::cell_text_detail::PutTwo;
    using track::cell_text_detail::PutUnsigned;
    // Record years run from 2000 to 2063; a day earlier is 1999 at most.
    at = PutUnsigned(at, static_cast<std::uint32_t>(utc.year));
    *at++ = '-';
    at = PutTwo(at, static_cast<unsigned>(utc.month));
    *at++ = '-';
    at = PutTwo(at, static_cast<unsigned>(utc.day));
    *at++ = 'T';
    at = PutTwo(at, static_cast<unsigned>(inDay / 3600));
    *at++ = ':';
    at = PutTwo(at, static_cast<unsigned>(inDay / 60 % 60));
    *at++ = ':';
    at = PutTwo(at, static_cast<unsigned>(inDay % 60));
    *at++ = 'Z';
    return at;
}

// Two things are remembered separately: the local date with its midnight in UTC seconds, and the
// text of the UTC date. Null is returned before anything is written to `at`.
char* XmlTimes::Put(char* at, const track::TrackRecord& record) noexcept {
    if (!offset_) {
        return PutXmlTime(at, record, offset_);
    }
    // The initial ~0u can never equal a value masked to 15 bits, so the first record always fills
    // the cache.
    const std::uint32_t date = record.packedTime() & 0x7FFF;  // year, month and day
    if (date != localDate_) {
        localDate_ = date;
        const DateTime local = DateTimeOf(record);
        // Checked with a zero time, so that the remembered answer concerns the date alone. The
        // time differs from record to record and is checked below.
        localDateReal_ = IsRealDateTime(DateTime{local.year, local.month, local.day, 0, 0, 0});
        localSeconds_ = DaysFromCivil(local.year, local.month, local.day) * 86400 - std::int64_t{*offset_} * 60;
    }
    const unsigned hour = record.hour();
    const unsigned minute = record.minute();
    const unsigned second = record.second();
    if (!localDateReal_ || hour > 23 || minute > 59 || second > 59) {
        return nullptr;
    }
    const std::int64_t seconds = localSeconds_ + hour * 3600 + minute * 60 + second;
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // One local date can touch two UTC days, so this has its own key. At +08:00, local 2024-01-01
    // begins on UTC day 19722, and from 08:00 on it is day 19723. The initial -1 is a day in 1969,
    // which no record reaches.
    if (day != utcDay_) {
        utcDay_ = day;
        const DateTime utc = CivilFromDays(day);
        char* text = track::cell_text_detail::PutUnsigned(utcDate_, static_cast<std::uint32_t>(utc.year));
        *text++ = '-';
        text = track::cell_text_detail::PutTwo(text, static_cast<unsigned>(utc.month));
        *text++ = '-';
        text = track::cell_text_detail::PutTwo(text, static_cast<unsigned>(utc.day));
        *text = 'T';
    }
    const auto inDay = static_cast<unsigned>(seconds - day * 86400);
    // Eleven characters of date and T with no terminator; the nine of time and Z that follow make
    // up the 20 of kLongestXmlTime.
    std::memcpy(at, utcDate_, sizeof utcDate_);
    at += sizeof utcDate_;
    at = track::cell_text_detail::PutTwo(at, inDay / 3600);
    *at++ = ':';
    at = track::cell_text_detail::PutTwo(at, inDay / 60 % 60);
    *at++ = ':';
    at = track::cell_text_detail::PutTwo(at, inDay % 60);
    *at++ = 'Z';
    return at;
}

UtcOffset ParseUtcOffset(track::TextView text) {
    // An offset of 0 is not the same as none: with 0, times are marked Z, while with none they
    // carry no zone.
    if (text == TRACK_TEXT("Z")) {
        return 0;
    }
    if (text.empty() || (text[0] != '+' && text[0] != '-')) {
        return std::nullopt;
    }
    // Does not check the index: the switch on the length below must come before any call.
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
    const auto twoDigits = [&](std::size_t i) {
        const int high = digit(i);
        const int low = digit(i + 1);
        return high < 0 || low < 0 ? -1 : high * 10 + low;
    };
    int hours = -1;
    // Stays 0 for the form that gives hours alone.
    int minutes = 0;
    switch (text.size()) {
        case 3:  // +HH
            hours = twoDigits(1);
            break;
        case 5:  // +HHMM
            hours = twoDigits(1);
            minutes = twoDigits(3);
            break;
        case 6:  // +HH:MM
            if (text[3] != ':') return std::nullopt;
            hours = twoDigits(1);
            minutes = twoDigits(4);
            break;
        default:
            return std::nullopt;
    }
    // Hours need no upper limit of their own, because the total is bounded next: +14:00 is 840 and
    // passes, +14:01 is 841 and does not.
    if (hours < 0 || minutes < 0 || minutes > 59) {
        return std::nullopt;
    }
    const int total = hours * 60 + minutes;
    if (total > kLargestUtcOffset) {
        return std::nullopt;
    }
    // The sign applies to hours and minutes together: -0530 gives -330, not -270.
    return text[0] == '-' ? -total : total;
}

}  // namespace exporter
