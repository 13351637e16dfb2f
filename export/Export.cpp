#include "export/Export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>

#include "export/Console.h"
#include "export/Output.h"
#include "track/FileIdentity.h"
#include "track/TrackFolder.h"
#include "track/TrackLoader.h"
#include "track/TrackStream.h"

#ifndef GORVANE_VERSION
#define GORVANE_VERSION "0"
#endif

namespace exporter {

namespace {

namespace fs = std::filesystem;
using track::Text;
using track::TextView;

constexpr TextView kProgram = TRACK_TEXT("gorvane-export");

constexpr std::string_view kVersion = "gorvane-export (Gorvane) " GORVANE_VERSION "\n";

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

// Goes through the files of the command line and hands their records to the
// writer as they are read, a block at a time; every refusal goes to standard
// error with the file's path in front.
class Exporter {
public:
    Exporter(RecordWriter& writer, const OutputBuffer& out, const FileOpener& open, bool salvage)
        : writer_(writer),
          out_(out),
          open_(open),
          trailing_(salvage ? track::TrackStream::Trailing::kLeaveOut : track::TrackStream::Trailing::kRefuse) {}

    // One PATH of the command line.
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
            WriteErrorLine(Joined({path, TRACK_TEXT(": no *.dat file in this folder")}));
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
            WriteErrorLine(Joined({path, TRACK_TEXT(": "), ToText(stream.TrailingBytes()),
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
        WriteErrorLine(Joined({path, TRACK_TEXT(": "), message}));
        refused_ = true;
    }

    RecordWriter& writer_;
    const OutputBuffer& out_;
    const FileOpener& open_;
    const track::TrackStream::Trailing trailing_;
    std::uint64_t rows_ = 0;
    bool refused_ = false;
};

int Run(std::span<const Text> arguments, const FileOpener& open) {
    Options options;
    if (const auto complaint = ParseArguments(arguments, options)) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": "), *complaint}));
        WriteErrorLine(TRACK_TEXT("Try 'gorvane-export --help' for more information."));
        return kExitUsage;
    }
    if (options.help) {
        WriteOutText(UsageText());
        return kExitSuccess;
    }
    if (options.version) {
        WriteOutText(kVersion);
        return kExitSuccess;
    }

    const bool toFile = options.output && *options.output != TRACK_TEXT("-");
    const Text outputName = toFile ? *options.output : Text(TRACK_TEXT("standard output"));
    // A track file is never written over, however the output names it.
    if (toFile) {
        if (const auto input = track::InputOverwrittenBy(outputName, options.paths)) {
            WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot write "), outputName,
                                   TRACK_TEXT(": it is the same file as the input "), *input}));
            return kExitUsage;
        }
    }
    OutputFile file;
    if (toFile && !file.Create(*options.output)) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot create "), outputName, TRACK_TEXT(": "),
                               file.TemporaryFailed() ? TRACK_TEXT("a temporary file beside it cannot be created: ")
                                                      : TRACK_TEXT(""),
                               SystemErrorText(file.ErrorCode())}));
        return kExitFailure;
    }
    OutputBuffer out(toFile ? file.Stream() : stdout);
    WriterOptions writerOptions;
    writerOptions.format = options.format;
    writerOptions.header = options.header;
    writerOptions.bom = options.bom;
    writerOptions.utcOffset = options.utcOffset;
    writerOptions.summary = options.summary;
    writerOptions.trips = options.trips;
    writerOptions.fuel = options.fuel;
    writerOptions.journey = options.journey;
    if (options.tiles) {
        writerOptions.tiles = ToUtf8(*options.tiles);
    }
    const auto writer = MakeRecordWriter(writerOptions, out);
    Exporter exporter(*writer, out, open, options.salvage);
    writer->Begin();
    for (const Text& path : options.paths) {
        exporter.ExportPath(path);
        if (out.Failed()) {
            break;
        }
    }
    writer->End();
    if (!out.Flush()) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot write "), outputName, TRACK_TEXT(": "),
                               SystemErrorText(out.ErrorCode())}));
        return kExitFailure;
    }
    if (toFile && !file.Commit()) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot write "), outputName, TRACK_TEXT(": "),
                               SystemErrorText(file.ErrorCode())}));
        return kExitFailure;
    }
    return exporter.AnyRefused() ? kExitFailure : kExitSuccess;
}

}  // namespace

int Main(std::span<const Text> arguments, const FileOpener& open) noexcept {
    try {
        return Run(arguments, open);
    } catch (const std::bad_alloc&) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": out of memory")}));
    } catch (const std::exception& error) {
        const std::string_view what = error.what();
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": "), Text(what.begin(), what.end())}));
    } catch (...) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": unexpected failure")}));
    }
    return kExitFailure;
}

}  // namespace exporter
