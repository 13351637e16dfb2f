#pragma once
// The run of one export: the records of every path given, handed to a writer
// as they are read.

#include <functional>
#include <memory>
#include <span>

#include "formats/Notes.h"
#include "formats/Output.h"
#include "formats/RecordWriter.h"
#include "track/Text.h"
#include "track/TrackLoader.h"

namespace formats {

// Opens a track file for reading: the file system's files, or stand-ins in
// tests.
using FileOpener = std::function<std::unique_ptr<track::ByteSource>(const track::Text& path)>;

// Begins the writer, hands it the records of each path in order (a track
// file, or a folder whose *.dat files are taken in name order; rows numbered
// on across all files), and ends it. A writer that follows the journeys
// (RecordWriter::FollowsJourneys) gets each device's files together instead,
// in the order given, the devices in the order of their first file. A file that cannot be read, has the
// wrong size or changes while it is read is a note with its path in front;
// the run goes on with the next. With `salvage` the bytes after a file's last
// whole record are left out instead of refusing the file. Stops taking files
// once `out` has failed; the caller flushes `out` and checks it. Returns
// false when a file was refused or cut short.
bool WriteRecords(std::span<const track::Text> paths, RecordWriter& writer, const OutputBuffer& out, Notes& notes,
                  bool salvage = false, const FileOpener& open = track::OpenForReading);

// Whether WriteOnThreads can make what `options` ask for: the summary, trips,
// fuel events or days in CSV or TSV (devices are independent), or the
// records' CSV or TSV (blocks are).
bool CanWriteOnThreads(const WriterOptions& options) noexcept;

// The same bytes as WriteRecords with MakeFormatWriter(options)'s writer,
// and the same notes in the same order, made on a fixed pool of
// options.threads threads. Devices: the files of one device (one journey,
// taken together as WriteRecords takes them) are one job, which reads them and keeps its rows
// and notes in memory until the jobs before it are out. Records: each block
// of a file is made into rows on the pool. At most two jobs a thread wait at
// once, so memory is bounded by the threads, not by the files.
bool WriteOnThreads(std::span<const track::Text> paths, const WriterOptions& options, OutputBuffer& out,
                    Notes& notes, bool salvage = false, const FileOpener& open = track::OpenForReading);

}  // namespace formats
