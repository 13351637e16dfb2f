/*
 * Picks the one writer that matches the export options and binds it to the output buffer.
 */
#include "export/RecordWriter.h"

namespace exporter {

std::unique_ptr<RecordWriter> MakeRecordWriter(const WriterOptions& options, OutputBuffer& out) {
    // The order of these tests is precedence: with summary and trips both set, summary wins, and
    // the format does not affect the choice.
    if (options.summary) {
        return MakeSummaryWriter(options, out);
    }
    if (options.trips) {
        return MakeTripsWriter(options, out);
    }
    if (options.fuel) {
        return MakeFuelWriter(options, out);
    }
    if (options.daily) {
        return MakeDailyWriter(options, out);
    }
    switch (options.format) {
        case Format::kGpx: return MakeGpxWriter(options, out);
        case Format::kKml: return MakeKmlWriter(options, out);
        case Format::kGeoJson: return MakeGeoJsonWriter(options, out);
        case Format::kHtml: return MakeHtmlWriter(options, out);
        // CSV and TSV share the delimited writer made after the switch.
        case Format::kCsv:
        case Format::kTsv: break;
    }
    return MakeDelimitedWriter(options, out);
}

}  // namespace exporter
