#include "report/Writers.h"

namespace exporter {

std::unique_ptr<RecordWriter> MakeRecordWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    if (options.format == Format::kHtml && !options.summary && !options.trips && !options.fuel) {
        return MakeHtmlWriter(options, out);
    }
    return MakeFormatWriter(options, out, notes);
}

bool RunExport(std::span<const track::Text> paths, const WriterOptions& options, OutputBuffer& out, Notes& notes,
               bool salvage, const FileOpener& open) {
    const auto writer = MakeRecordWriter(options, out, notes);
    if (options.threads > 1 && !writer->FollowsJourneys() &&
        (options.format == Format::kCsv || options.format == Format::kTsv)) {
        return WriteRowsOnThreads(paths, options, out, notes, salvage, open);
    }
    return WriteRecords(paths, *writer, out, notes, salvage, open, options.threads);
}

}  // namespace exporter
