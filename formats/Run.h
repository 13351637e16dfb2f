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
//
// With `threads` above 1, a writer that follows the journeys and writes in
// parts (RecordWriter::WritesInParts) has its devices written side by side on
// a fixed pool of that many threads: the same bytes and the same notes in the
// same order. A device's files are one job, whose part keeps its output and
// notes until the jobs before it are out; at most two jobs a thread wait at
// once, so memory is bounded by the threads, not by the devices.
bool WriteRecords(std::span<const track::Text> paths, RecordWriter& writer, OutputBuffer& out, Notes& notes,
                  bool salvage = false, const FileOpener& open = track::OpenForReading, unsigned threads = 1);

// The records' CSV or TSV (options.format, none of the journey's tables)
// with their rows made a block at a time on a pool of options.threads
// threads: the same bytes as WriteRecords with MakeFormatWriter(options)'s
// writer.
bool WriteRowsOnThreads(std::span<const track::Text> paths, const WriterOptions& options, OutputBuffer& out,
                        Notes& notes, bool salvage = false, const FileOpener& open = track::OpenForReading);

}  // namespace formats
