#include "formats/Run.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "formats/Text.h"
#include "track/TrackFolder.h"
#include "track/TrackStream.h"

namespace exporter {

namespace {

namespace fs = std::filesystem;
using track::Text;
using track::TextView;

Text ErrorCodeText(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        return SystemErrorText(static_cast<unsigned long>(error.value()));
    }
    const std::string message = error.message();
    return Text(message.begin(), message.end());
#else
    return error.message();
#endif
}

// Goes through the paths and hands their files' records to the writer as they
// are read, a block at a time; every refusal is a note with the file's path in
// front.
class Exporter {
public:
    Exporter(RecordWriter& writer, const OutputBuffer& out, Notes& notes, const FileOpener& open, bool salvage)
        : writer_(writer),
          out_(out),
          notes_(notes),
          open_(open),
          trailing_(salvage ? track::TrackStream::Trailing::kLeaveOut : track::TrackStream::Trailing::kRefuse) {}

    // One path: a track file, or a folder of them.
    void ExportPath(const Text& path) {
        std::error_code error;
        if (!fs::is_directory(fs::path(path), error)) {
            ExportFile(path);
            return;
        }
        const std::vector<Text> files = track::TrackFilesInFolder(path, error);
        if (error) {
            Refuse(path, Joined({TRACK_TEXT("cannot read the folder: "), ErrorCodeText(error)}));
            return;
        }
        if (files.empty()) {
            notes_.Note(Joined({path, TRACK_TEXT(": no *.dat file in this folder")}));
            return;
        }
        for (const Text& file : files) {
            ExportFile(file);
            if (out_.Failed()) {
                return;
            }
        }
    }

    bool AnyRefused() const noexcept { return refused_; }

private:
    void ExportFile(const Text& path) {
        // The device id is read from the path as Windows writes it, with
        // backslashes between the folders.
        Text windowsPath = path;
        std::replace(windowsPath.begin(), windowsPath.end(), track::Char('/'), track::Char('\\'));
        const auto source = open_(path);
        track::TrackStream stream(source.get(), track::TrackStream::kBlockRecords, trailing_);
        if (const track::Char* refusal = stream.Refusal()) {
            Refuse(path, refusal);
            return;
        }
        // Row numbers are 32-bit: a file whose rows would pass the largest is
        // refused whole.
        constexpr std::uint64_t kMostRows = std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        if (rows_ + stream.RecordCount() > kMostRows) {
            Refuse(path, TRACK_TEXT("too many rows: row numbers would pass 2147483647"));
            return;
        }
        if (stream.TrailingBytes() != 0) {
            notes_.Note(Joined({path, TRACK_TEXT(": "), ToText(stream.TrailingBytes()),
                                   TRACK_TEXT(" trailing bytes after "), ToText(stream.RecordCount()),
                                   TRACK_TEXT(" records left out")}));
        }
        const Text deviceId = track::DeviceIdFromPath(windowsPath);
        writer_.BeginFile(FileInfo{deviceId, path, stream.TrailingBytes()});
        const std::uint64_t firstRow = rows_;
        const std::uint64_t written = Drain(stream, firstRow);
        rows_ += written;
        // Formats that want the records again get them from the file afresh;
        // it must still be the same file.
        const bool failed = stream.Failed();
        bool changed = false;
        while (!failed && !changed && !out_.Failed() && writer_.AnotherPass()) {
            const auto again = open_(path);
            track::TrackStream next(again.get(), track::TrackStream::kBlockRecords, trailing_);
            if (next.Refusal() != nullptr || next.RecordCount() != stream.RecordCount() ||
                next.TrailingBytes() != stream.TrailingBytes()) {
                changed = true;
                break;
            }
            // A read that fails now means the file shrank since the first pass.
            Drain(next, firstRow);
            changed = next.Failed();
        }
        changed = !writer_.EndFile(path) || changed;
        if (failed) {
            // The file shrank or could not be read on: what was written of it
            // stays, and the export says where it stops.
            Refuse(path, Joined({TRACK_TEXT("reading failed part way: "), ToText(written), TRACK_TEXT(" of "),
                                 ToText(stream.RecordCount()), TRACK_TEXT(" rows written")}));
        } else if (changed) {
            Refuse(path, TRACK_TEXT("the file changed while it was read: its output is not to be trusted"));
        }
    }

    // Hands every record of the stream to the writer, numbered from
    // `firstRow`. Returns how many records were handed over.
    std::uint64_t Drain(track::TrackStream& stream, std::uint64_t firstRow) {
        std::uint64_t count = 0;
        for (auto records = stream.Next(); !records.empty() && !out_.Failed(); records = stream.Next()) {
            writer_.Records(static_cast<std::int32_t>(firstRow + count), records);
            count += records.size();
        }
        return count;
    }

    void Refuse(TextView path, TextView message) {
        notes_.Note(Joined({path, TRACK_TEXT(": "), message}));
        refused_ = true;
    }

    RecordWriter& writer_;
    const OutputBuffer& out_;
    Notes& notes_;
    const FileOpener& open_;
    const track::TrackStream::Trailing trailing_;
    std::uint64_t rows_ = 0;
    bool refused_ = false;
};

}  // namespace

bool WriteRecords(std::span<const Text> paths, RecordWriter& writer, const OutputBuffer& out, Notes& notes,
                  bool salvage, const FileOpener& open) {
    Exporter exporter(writer, out, notes, open, salvage);
    writer.Begin();
    for (const Text& path : paths) {
        exporter.ExportPath(path);
        if (out.Failed()) {
            break;
        }
    }
    writer.End();
    return !exporter.AnyRefused();
}

}  // namespace exporter
