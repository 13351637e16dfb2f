/*
 * Turns the export options into a writer and hands it to the ordinary run, or sends CSV and TSV
 * rows to the threaded one.
 */
#include "report/Writers.h"

namespace report {

std::unique_ptr<formats::RecordWriter> MakeRecordWriter(const formats::WriterOptions& options, formats::OutputBuffer& out, formats::Notes& notes) {
    // Summary, trips and fuel outrank the HTML format, so those go to MakeFormatWriter even with
    // kHtml.
    if (options.format == formats::Format::kHtml && !options.summary && !options.trips && !options.fuel) {
        return MakeHtmlWriter(options, out);
    }
    return formats::MakeFormatWriter(options, out, notes);
}

bool RunExport(std::span<const track::Text> paths, const formats::WriterOptions& options, formats::OutputBuffer& out, formats::Notes& notes,
               bool salvage, const formats::FileOpener& open) {
    // The threaded path only asks this writer whether it follows journeys.
    const auto writer = MakeRecordWriter(options, out, notes);
    if (options.threads > 1 && !writer->FollowsJourneys() &&
        (options.format == formats::Format::kCsv || options.format == formats::Format::kTsv)) {
        return formats::WriteRowsOnThreads(paths, options, out, notes, salvage, open);
    }
    return formats::WriteRecords(paths, *writer, out, notes, salvage, open, options.threads);
}

}  // namespace report
