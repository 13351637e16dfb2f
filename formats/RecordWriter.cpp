/*
 * Picks the writer for an export: a table asked for by a flag comes before the format, and a
 * device's part of a table goes through the same choice.
 */
#include "formats/RecordWriter.h"

namespace formats {

std::unique_ptr<RecordWriter> MakeFormatWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    // The first flag set wins: with summary and trips both set, the summary is written, whatever
    // the format.
    if (options.summary) {
        return MakeSummaryWriter(options, out);
    }
    if (options.trips) {
        return MakeTripsWriter(options, out);
    }
    if (options.fuel) {
        return MakeFuelWriter(options, out);
    }
    if (options.watch.visits || options.watch.speeding) {
        return MakeVisitsWriter(options, out);
    }
    if (options.daily) {
        return MakeDailyWriter(options, out);
    }
    switch (options.format) {
        case Format::kGpx: return MakeGpxWriter(options, out, notes);
        case Format::kKml: return MakeKmlWriter(options, out, notes);
        case Format::kGeoJson: return MakeGeoJsonWriter(options, out, notes);
        // Reached only when no table flag is set, so callers must check for null here.
        case Format::kHtml: return nullptr;
        case Format::kXlsx: return MakeXlsxWriter(options, out, notes);
        case Format::kCsv:
        case Format::kTsv: break;
    }
    return MakeDelimitedWriter(options, out);
}

std::unique_ptr<RecordWriter> MakeTablePart(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    WriterOptions part = options;
    // The whole table's writer puts these out once in its Begin; repeated by a part, they would
    // land between rows.
    part.header = false;
    part.bom = false;
    return MakeFormatWriter(part, out, notes);
}

}  // namespace formats
