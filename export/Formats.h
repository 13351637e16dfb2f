#pragma once
// The output formats and the small text rules behind them.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/Output.h"
#include "journey/Instant.h"
#include "journey/Place.h"
#include "track/Text.h"
#include "track/TrackRecord.h"

namespace exporter {

enum class Format { kCsv, kTsv, kGpx, kKml, kGeoJson };

// What a writer is told about a file before its records.
struct FileInfo {
    const track::Text& deviceId;
    track::TextView path;              // as the command line or the folder named it
    std::uint64_t trailingBytes = 0;   // bytes after the last whole record, left out
};

// Writes the records of one export in one format: Begin once; then for each
// accepted file BeginFile, its records in one or more runs, and EndFile; then
// End. Every text of a record is the table's own (track/CellText.h).
//
// A format that needs a file's records more than once (one sequence of
// times, then one of places) asks for another pass; the records then come
// again from the first, read afresh, never held in memory.
class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    virtual void Begin() = 0;
    virtual void BeginFile(const FileInfo& file) = 0;
    // Records of the current file, in file order; the first is row
    // `firstRow`, the next firstRow + 1, and so on.
    virtual void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) = 0;
    // After all the records of a pass: whether the writer wants the file's
    // records once more, from the start.
    virtual bool AnotherPass() { return false; }
    // After the records of one file; `path` names the file in any note on
    // standard error. False when the passes over the file did not see the
    // same records (it changed while it was read).
    virtual bool EndFile(track::TextView path) = 0;
    virtual void End() = 0;

protected:
    RecordWriter() = default;
    RecordWriter(const RecordWriter&) = default;
    RecordWriter& operator=(const RecordWriter&) = default;
};

// The zone of the device's clock in minutes east of UTC. With none, times are
// written as recorded, with no zone designator.
using UtcOffset = std::optional<int>;

inline constexpr int kLargestUtcOffset = 14 * 60;

// "Z", or a sign and hours with optional minutes: "+08:00", "-0530", "+08".
// Nothing when the text is none of these or lies beyond 14:00 either way.
UtcOffset ParseUtcOffset(track::TextView text);

struct WriterOptions {
    Format format = Format::kCsv;
    bool header = true;     // csv and tsv
    bool bom = false;       // U+FEFF first
    UtcOffset utcOffset;    // gpx, kml and geojson
    bool summary = false;   // one row per file instead of the records (csv and tsv)
};

std::unique_ptr<RecordWriter> MakeRecordWriter(const WriterOptions& options, OutputBuffer& out);

inline std::unique_ptr<RecordWriter> MakeRecordWriter(Format format, OutputBuffer& out, bool header, bool bom) {
    return MakeRecordWriter(WriterOptions{format, header, bom, {}, false}, out);
}

// The two kinds of per-file writer that live in their own files.
std::unique_ptr<RecordWriter> MakeSummaryWriter(const WriterOptions& options, OutputBuffer& out);
std::unique_ptr<RecordWriter> MakeKmlWriter(const WriterOptions& options, OutputBuffer& out);
std::unique_ptr<RecordWriter> MakeGeoJsonWriter(const WriterOptions& options, OutputBuffer& out);

// One CSV cell (RFC 4180): quoted, with its quotes doubled, when it holds a
// comma, a quote, CR or LF; as it stands otherwise.
void AppendCsvCell(std::string& into, std::string_view utf8);

// One TSV cell: a backslash, tab, LF or CR is written as \\, \t, \n or \r,
// so that a cell never holds the separators and every value reads back.
void AppendTsvCell(std::string& into, std::string_view utf8);

// Text for XML content or an attribute value: &, <, >, " and ' as entities;
// tab, LF and CR as character references; every byte sequence that is not
// UTF-8, and every character that XML 1.0 does not allow, as U+FFFD.
void AppendXmlText(std::string& into, std::string_view utf8);

// Text for a JSON string's content: " and \\ escaped, control characters as
// \n, \t, \r or \u00XX, every byte sequence that is not UTF-8 as U+FFFD.
void AppendJsonText(std::string& into, std::string_view utf8);

// The longest text of PutXmlTime: 2063-12-31T23:59:59Z
inline constexpr std::size_t kLongestXmlTime = 20;

// The record's date and time as XML Schema's dateTime (which GPX, KML and
// GeoJSON readers take): with an offset turned to UTC and ending in "Z";
// without one as recorded, with no zone. Returns null, having written
// nothing, when the record's date and time is not real.
char* PutXmlTime(char* at, const track::TrackRecord& record, const UtcOffset& offset) noexcept;

// PutXmlTime for a run of records, remembering the last date it turned to
// UTC: records a few seconds apart share their dates, and the calendar
// arithmetic is then done once a day instead of once a record.
class XmlTimes {
public:
    explicit XmlTimes(const UtcOffset& offset) noexcept : offset_(offset) {}
    char* Put(char* at, const track::TrackRecord& record) noexcept;

private:
    UtcOffset offset_;
    std::uint32_t localDate_ = ~0u;   // the packed date fields last seen
    bool localDateReal_ = false;
    std::int64_t localSeconds_ = 0;   // their midnight, in seconds since 1970, less the offset
    std::int64_t utcDay_ = -1;        // the UTC day whose text is kept
    char utcDate_[11] = {};           // "YYYY-MM-DDT"
};

// The UTF-8 byte-order mark that --bom puts first.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Copies `bytes` into room the caller reserved; returns the end.
inline char* PutBytes(char* at, std::string_view bytes) noexcept {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// "N record" or "N records" with what follows; the notes on standard error.
track::Text CountText(std::uint64_t count, track::TextView one, track::TextView many);

// The two notes that the map formats write after a file: records left out for
// their position, and records written without a time.
void WritePointNotes(track::TextView path, std::uint64_t leftOut, std::uint64_t withoutTime);

}  // namespace exporter
