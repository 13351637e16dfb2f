#include "report/Writers.h"

namespace report {

std::unique_ptr<formats::RecordWriter> MakeRecordWriter(const formats::WriterOptions& options, formats::OutputBuffer& out, formats::Notes& notes) {
    if (options.format == formats::Format::kHtml && !options.summary && !options.trips && !options.fuel) {
        return MakeHtmlWriter(options, out);
    }
    return formats::MakeFormatWriter(options, out, notes);
}

bool RunExport(std::span<const track::Text> paths, const formats::WriterOptions& options, formats::OutputBuffer& out, formats::Notes& notes,
               bool salvage, const formats::FileOpener& open) {
    if (formats::CanWriteOnThreads(options)) {
        return formats::WriteOnThreads(paths, options, out, notes, salvage, open);
    }
    const auto writer = MakeRecordWriter(options, out, notes);
    return formats::WriteRecords(paths, *writer, out, notes, salvage, open);
}

}  // namespace report
