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

namespace exporter {

// Opens a track file for reading: the file system's files, or stand-ins in
// tests.
using FileOpener = std::function<std::unique_ptr<track::ByteSource>(const track::Text& path)>;

// Begins the writer, hands it the records of each path in order (a track
// file, or a folder whose *.dat files are taken in name order; rows numbered
// on across all files), and ends it. A file that cannot be read, has the
// wrong size or changes while it is read is a note with its path in front;
// the run goes on with the next. With `salvage` the bytes after a file's last
// whole record are left out instead of refusing the file. Stops taking files
// once `out` has failed; the caller flushes `out` and checks it. Returns
// false when a file was refused or cut short.
bool WriteRecords(std::span<const track::Text> paths, RecordWriter& writer, const OutputBuffer& out, Notes& notes,
                  bool salvage = false, const FileOpener& open = track::OpenForReading);

}  // namespace exporter
