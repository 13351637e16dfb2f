/*
 * Writes the frame around a table or GeoJSON collection of journey items and drives the journeys
 * to their end. Begin writes what precedes the first item, EndFile and End let the journeys
 * finish, and End closes the collection last.
 */
#include "formats/ItemTable.h"

#include "formats/ItemText.h"

namespace formats {

ItemTableWriter::ItemTableWriter(const WriterOptions& options, OutputBuffer& out, std::span<const journey::Column> columns,
                                 RowSink* rows)
    : out_(out),
      geoJson_(options.format == Format::kGeoJson && rows == nullptr),
      tsv_(options.format == Format::kTsv),
      offset_(options.utcOffset),
      lines_(out, tsv_),
      rows_(rows != nullptr ? *rows : lines_),
      columns_(columns),
      header_(options.header),
      bom_(options.bom),
      journeys_(options.journey, *this),
      options_(options) {}

void ItemTableWriter::Begin() {
    if (geoJson_) {
        out_.Put("{\"type\":\"FeatureCollection\",\"features\":[");
        return;
    }
    // Rows that go to a caller's sink leave `out` untouched: neither a byte-order mark nor a
    // header line is written.
    if (&rows_ != &lines_) {
        return;
    }
    if (bom_) {
        out_.Put(kUtf8Bom);
    }
    if (header_) {
        out_.Put(journey::HeaderLine(columns_, tsv_ ? '\t' : ','));
        out_.Put(tsv_ ? "\n" : "\r\n");
    }
}

bool ItemTableWriter::EndFile(track::TextView) {
    journeys_.EndFile();
    return true;
}

void ItemTableWriter::End() {
    journeys_.End();
    AfterJourneys();
    if (geoJson_) {
        out_.Put("\n]}\n");
    }
}

}  // namespace formats
