#pragma once
// How the writers put down an item's cells: as a GeoJSON feature's
// properties, or as one CSV or TSV line.

#include <span>
#include <string>
#include <string_view>

#include "formats/Output.h"
#include "formats/Times.h"
#include "journey/Items.h"
#include "track/TrackRecord.h"

namespace formats {

// Appends `"properties":{...}` of an item: each column of its row by name,
// numbers as their cell text, the start and end times as XML Schema's
// dateTime (turned to UTC with an offset, as the other map formats do).
void AppendProperties(std::string& into, std::span<const journey::Column> columns, const journey::Cells& cells,
                      const track::TrackRecord& start, const track::TrackRecord& end, const UtcOffset& offset);

// A visit and a stretch as --visits and --speeding write them in GeoJSON:
// one Feature (a point at the place's centre; a line along the stretch).
std::string VisitFeature(const journey::Visit& visit, const journey::Place& place, const journey::ItemFile& file,
                         const UtcOffset& offset);
std::string StretchFeature(const journey::Stretch& stretch, const journey::ItemFile& file, const UtcOffset& offset);

// Writes the cells as one CSV (RFC 4180, CRLF) or TSV (LF) line.
void PutDelimitedLine(OutputBuffer& out, const journey::Cells& cells, bool tsv);

// Where the rows of a table go, one at a time as their cells: CSV or TSV
// lines, or a sheet of the workbook.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Row(const journey::Cells& cells) = 0;

protected:
    RowSink() = default;
    RowSink(const RowSink&) = default;
    RowSink& operator=(const RowSink&) = default;
};

// The rows as CSV or TSV lines into `out`.
class DelimitedRows final : public RowSink {
public:
    DelimitedRows(OutputBuffer& out, bool tsv) noexcept : out_(out), tsv_(tsv) {}
    void Row(const journey::Cells& cells) override { PutDelimitedLine(out_, cells, tsv_); }

private:
    OutputBuffer& out_;
    bool tsv_;
};

// What a table of named columns starts with: the byte-order mark when asked
// for, then the line of the column names when asked for.
void PutTableStart(OutputBuffer& out, std::span<const std::string_view> names, bool tsv, bool header, bool bom);

}  // namespace formats
