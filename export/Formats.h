#pragma once
// The three output formats and the small text rules behind them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "export/Output.h"
#include "track/Text.h"
#include "track/TrackRecord.h"

namespace exporter {

enum class Format { kCsv, kTsv, kGpx };

// Writes the records of one export in one format: Begin once; then for each
// accepted file BeginFile, its records in one or more runs, and EndFile; then
// End. Every text of a record is the table's own (track/CellText.h).
class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    virtual void Begin() = 0;
    virtual void BeginFile(const track::Text& deviceId) = 0;
    // Records of the current file, in file order; the first is row
    // `firstRow`, the next firstRow + 1, and so on.
    virtual void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) = 0;
    // After the records of one file; `path` names the file in any note on
    // standard error.
    virtual void EndFile(track::TextView path) = 0;
    virtual void End() = 0;

protected:
    RecordWriter() = default;
    RecordWriter(const RecordWriter&) = default;
    RecordWriter& operator=(const RecordWriter&) = default;
};

// `header` applies to CSV and TSV; `bom` puts U+FEFF first.
std::unique_ptr<RecordWriter> MakeRecordWriter(Format format, OutputBuffer& out, bool header, bool bom);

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

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The record's date and time fields as they are stored.
DateTime DateTimeOf(const track::TrackRecord& record) noexcept;

// Whether the fields name an instant of the Gregorian calendar: month 1 to
// 12, a day that the month has, hour 0 to 23, minute and second 0 to 59.
bool IsRealDateTime(const DateTime& value) noexcept;

}  // namespace exporter
