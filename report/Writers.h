#pragma once
// What both programs call: the writer of any format, the report included,
// and the run of one export into an output buffer.
//
// A run into a named file, replacing it only once complete:
//
//     OutputFile file;                       // formats/Output.h
//     if (!file.Create(path)) ...            // file.ErrorCode()
//     OutputBuffer out(file.Stream());
//     CollectedNotes notes;                  // or any Notes
//     const bool whole = RunExport(paths, options, out, notes);
//     if (!out.Flush() || !file.Commit()) ...
//
// `whole` is false when a file was refused or cut short; `notes` say which.

#include <memory>
#include <span>

#include "formats/Notes.h"
#include "formats/Output.h"
#include "formats/RecordWriter.h"
#include "formats/Run.h"
#include "track/Text.h"
#include "track/TrackLoader.h"

namespace report {

// The report page (-f html): Html.cpp.
std::unique_ptr<formats::RecordWriter> MakeHtmlWriter(const formats::WriterOptions& options, formats::OutputBuffer& out);

// The writer that `options` ask for: the summary, trips or fuel events when
// one of those is set, otherwise the records in options.format.
std::unique_ptr<formats::RecordWriter> MakeRecordWriter(const formats::WriterOptions& options, formats::OutputBuffer& out, formats::Notes& notes);

// Writes the records of `paths` (track files or folders, in this order) into
// `out` as `options` ask (WriteRecords with MakeRecordWriter's writer on
// options.threads threads, or WriteRowsOnThreads for the records' CSV and
// TSV). Does not flush `out`. Returns false when a file was refused or cut short.
bool RunExport(std::span<const track::Text> paths, const formats::WriterOptions& options, formats::OutputBuffer& out, formats::Notes& notes,
               bool salvage = false, const formats::FileOpener& open = track::OpenForReading);

}  // namespace report
