#include "export/Export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include <new>
#include <string_view>
#include <system_error>

#include "export/Console.h"
#include "export/Output.h"
#include "export/Threads.h"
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

// Rows are numbered in 32 bits: 0 to 2147483647.
constexpr std::uint64_t kMostRows = std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1;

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
// What a PATH of the command line comes to: its track files in order, or a
// line for standard error when it is a folder that gives none.
struct Entry {
    Text path;                  // a track file, unless `note`
    std::optional<Text> note;   // instead of a file
    bool refusal = false;       // the note makes the exit status 1
};

std::vector<Entry> EntriesOf(const Text& path) {
    std::error_code error;
    if (!fs::is_directory(fs::path(path), error)) {
        return {Entry{path, std::nullopt, false}};
    }
    const std::vector<Text> files = track::TrackFilesInFolder(path, error);
    if (error) {
        return {Entry{path, Joined({path, TRACK_TEXT(": cannot read the folder: "), ErrorCodeText(error)}), true}};
    }
    if (files.empty()) {
        return {Entry{path, Joined({path, TRACK_TEXT(": no *.dat file in this folder")}), false}};
    }
    std::vector<Entry> entries;
    entries.reserve(files.size());
    for (const Text& file : files) {
        entries.push_back(Entry{file, std::nullopt, false});
    }
    return entries;
}

// The device id of a track file's path, read as Windows writes paths, with
// backslashes between the folders.
Text DeviceOf(TextView path) {
    Text windowsPath(path);
    std::replace(windowsPath.begin(), windowsPath.end(), track::Char('/'), track::Char('\\'));
    return track::DeviceIdFromPath(windowsPath);
}

class Exporter {
public:
    // `notes`, when given, collects the lines meant for standard error
    // instead of writing them.
    Exporter(RecordWriter& writer, const OutputBuffer& out, const FileOpener& open, bool salvage,
             std::vector<Text>* notes = nullptr)
        : writer_(writer),
          out_(out),
          open_(open),
          trailing_(salvage ? track::TrackStream::Trailing::kLeaveOut : track::TrackStream::Trailing::kRefuse),
          notes_(notes) {}

    // One PATH of the command line.
    void ExportPath(const Text& path) {
        for (const Entry& entry : EntriesOf(path)) {
            Export(entry);
            if (out_.Failed()) {
                return;
            }
        }
    }

    void Export(const Entry& entry) {
        if (entry.note) {
            Note(*entry.note);
            refused_ = refused_ || entry.refusal;
        } else {
            ExportFile(entry.path);
        }
    }

    // The rows of the files before this exporter's first, for the bound on
    // row numbers.
    void SkipRows(std::uint64_t rows) noexcept { rows_ = rows; }

    bool AnyRefused() const noexcept { return refused_; }

private:
    void Note(TextView line) {
        if (notes_ != nullptr) {
            notes_->emplace_back(line);
        } else {
            WriteErrorLine(line);
        }
    }

    void ExportFile(const Text& path) {
        const auto source = open_(path);
        track::TrackStream stream(source.get(), track::TrackStream::kBlockRecords, trailing_);
        if (const track::Char* refusal = stream.Refusal()) {
            Refuse(path, refusal);
            return;
        }
        // Row numbers are 32-bit: a file whose rows would pass the largest is
        // refused whole.
        if (rows_ + stream.RecordCount() > kMostRows) {
            Refuse(path, TRACK_TEXT("too many rows: row numbers would pass 2147483647"));
            return;
        }
        if (stream.TrailingBytes() != 0) {
            Note(Joined({path, TRACK_TEXT(": "), ToText(stream.TrailingBytes()),
                                   TRACK_TEXT(" trailing bytes after "), ToText(stream.RecordCount()),
                                   TRACK_TEXT(" records left out")}));
        }
        const Text deviceId = DeviceOf(path);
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
        Note(Joined({path, TRACK_TEXT(": "), message}));
        refused_ = true;
    }

    RecordWriter& writer_;
    const OutputBuffer& out_;
    const FileOpener& open_;
    const track::TrackStream::Trailing trailing_;
    std::uint64_t rows_ = 0;
    bool refused_ = false;
    std::vector<Text>* const notes_;
};

// Whether devices can be worked on apart: the tables made of each device's
// journey alone, one row after another with nothing between devices but
// the header before them all.
bool ByDevice(const WriterOptions& options) noexcept {
    const bool delimited = options.format == Format::kCsv || options.format == Format::kTsv;
    return delimited && (options.summary || options.trips || options.fuel || options.daily);
}

// The export by device on a pool of threads: the files of one device that
// follow each other (a journey) are one job, which reads them and writes its
// rows and its lines for standard error into memory; the jobs' results go
// out in the order of the command line, so that the bytes are those of one
// thread. At most two jobs a thread wait at once. Returns whether a file was
// refused.
bool ExportByDevice(const std::vector<Entry>& entries, const WriterOptions& options, OutputBuffer& out,
                    const FileOpener& open, bool salvage, WorkPool& pool) {
    struct Job {
        std::vector<Entry> entries;
        std::uint64_t rowsBefore = 0;   // of the files before the job's first
    };
    struct Done {
        std::string bytes;
        std::vector<Text> notes;
        bool refused = false;
    };
    WriterOptions each = options;
    each.header = false;
    each.bom = false;
    bool refused = false;
    InOrder<Done> inOrder(pool, 2 * std::size_t{pool.size()}, [&](Done& done) {
        out.Put(done.bytes);
        for (const Text& note : done.notes) {
            WriteErrorLine(note);
        }
        refused = refused || done.refused;
    });
    const auto submit = [&](std::shared_ptr<const Job> job) {
        inOrder.Submit([job, &each, &open, salvage]() {
            Done done;
            OutputBuffer memory(done.bytes);
            const auto writer = MakeRecordWriter(each, memory);
            Exporter exporter(*writer, memory, open, salvage, &done.notes);
            exporter.SkipRows(job->rowsBefore);
            writer->Begin();
            for (const Entry& entry : job->entries) {
                exporter.Export(entry);
            }
            writer->End();
            memory.Flush();
            done.refused = exporter.AnyRefused();
            return done;
        });
    };
    auto job = std::make_shared<Job>();
    std::optional<Text> device;
    std::uint64_t rows = 0;
    for (const Entry& entry : entries) {
        if (!entry.note) {
            Text id = DeviceOf(entry.path);
            if (device && id != *device && !job->entries.empty()) {
                submit(std::move(job));
                job = std::make_shared<Job>();
                job->rowsBefore = rows;
            }
            device = std::move(id);
            std::error_code error;
            const std::uintmax_t size = fs::file_size(fs::path(entry.path), error);
            rows += error ? 0 : size / track::kRecordSize;
        }
        job->entries.push_back(entry);
        if (out.Failed()) {
            break;
        }
    }
    if (!job->entries.empty() && !out.Failed()) {
        submit(std::move(job));
    }
    inOrder.Finish();
    return refused;
}

// The rows that the files hold by their sizes, at most.
std::uint64_t RowsOf(const std::vector<Entry>& entries) {
    std::uint64_t rows = 0;
    for (const Entry& entry : entries) {
        if (!entry.note) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(fs::path(entry.path), error);
            rows += error ? 0 : size / track::kRecordSize;
        }
    }
    return rows;
}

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
    OutputFile file;
    if (toFile && !file.Create(*options.output)) {
        WriteErrorLine(
            Joined({kProgram, TRACK_TEXT(": cannot create "), outputName, TRACK_TEXT(": "),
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
    writerOptions.daily = options.daily;
    writerOptions.journey = options.journey;
    if (options.tiles) {
        writerOptions.tiles = ToUtf8(*options.tiles);
    }
    const unsigned threads = ThreadCount(options.threads);
    const bool delimited = options.format == Format::kCsv || options.format == Format::kTsv;
    bool refused = false;
    if (threads > 1 && ByDevice(writerOptions)) {
        // The folders are read first; a job's files must be known before it runs.
        std::vector<Entry> entries;
        for (const Text& path : options.paths) {
            std::vector<Entry> more = EntriesOf(path);
            entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        // The header, then the devices' rows.
        MakeRecordWriter(writerOptions, out)->Begin();
        if (RowsOf(entries) <= kMostRows) {
            WorkPool pool(threads);
            refused = ExportByDevice(entries, writerOptions, out, open, options.salvage, pool);
        } else {
            // Files too many for 32-bit row numbers: which are refused is
            // worked out one file after another.
            WriterOptions rest = writerOptions;
            rest.header = false;
            rest.bom = false;
            const auto writer = MakeRecordWriter(rest, out);
            Exporter exporter(*writer, out, open, options.salvage);
            writer->Begin();
            for (const Entry& entry : entries) {
                exporter.Export(entry);
                if (out.Failed()) {
                    break;
                }
            }
            writer->End();
            refused = exporter.AnyRefused();
        }
    } else {
        std::optional<WorkPool> pool;
        std::unique_ptr<RecordWriter> writer;
        if (threads > 1 && delimited && !ByDevice(writerOptions)) {
            pool.emplace(threads);
            writer = MakeParallelRowsWriter(writerOptions, out, *pool);
        } else {
            writer = MakeRecordWriter(writerOptions, out);
        }
        Exporter exporter(*writer, out, open, options.salvage);
        writer->Begin();
        for (const Text& path : options.paths) {
            exporter.ExportPath(path);
            if (out.Failed()) {
                break;
            }
        }
        writer->End();
        refused = exporter.AnyRefused();
    }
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
    return refused ? kExitFailure : kExitSuccess;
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
