#include "formats/Run.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "formats/Text.h"
#include "formats/Threads.h"
#include "track/FileIdentity.h"
#include "track/TrackFolder.h"
#include "track/TrackStream.h"

namespace formats {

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

// Rows are numbered in 32 bits: 0 to 2147483647.
constexpr std::uint64_t kMostRows = std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// What a path comes to: its track files in order, or a note when it is a
// folder that gives none.
struct Entry {
    Text path;                  // a track file, unless `note`
    std::optional<Text> note;   // instead of a file
    bool refusal = false;       // the note makes the run's answer false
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

// Every path's entries, in the order given.
std::vector<Entry> EntriesOfAll(std::span<const Text> paths) {
    std::vector<Entry> entries;
    for (const Text& path : paths) {
        std::vector<Entry> more = EntriesOf(path);
        entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return entries;
}

// The entries as the journeys take them: each device's files together, in
// the order given, the devices in the order of their first file. A file is
// its device's by its name, whether or not it is refused later, so that a
// refused file never comes between two files of one device. A file given
// more than once (by a folder and by its name, say) is taken once, where it
// first came: a journey cannot go over the same records twice. A folder's
// note keeps its place among the devices.
std::vector<Entry> GroupedByDevice(std::vector<Entry> entries) {
    std::vector<std::vector<Entry>> groups;
    std::map<Text, std::size_t> groupOf;
    std::set<std::pair<std::uint64_t, std::uint64_t>> taken;
    for (Entry& entry : entries) {
        if (entry.note) {
            groups.emplace_back().push_back(std::move(entry));
            continue;
        }
        if (const std::optional<track::FileIdentity> identity = track::IdentifyFile(entry.path)) {
            if (!taken.emplace(identity->volume, identity->file).second) {
                continue;
            }
        }
        const auto [at, added] = groupOf.try_emplace(DeviceOf(entry.path), groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[at->second].push_back(std::move(entry));
    }
    std::vector<Entry> grouped;
    grouped.reserve(entries.size());
    for (std::vector<Entry>& group : groups) {
        grouped.insert(grouped.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    }
    return grouped;
}

// Notes passed on and remembered; once Quiet, a note already passed on is
// not passed on again.
class NotesOnce final : public Notes {
public:
    explicit NotesOnce(Notes& to) : to_(to) {}

    void Note(TextView line) override {
        const bool seen = !seen_.emplace(line).second;
        if (!quiet_ || !seen) {
            to_.Note(line);
        }
    }

    void Quiet() noexcept { quiet_ = true; }

private:
    Notes& to_;
    std::set<Text> seen_;
    bool quiet_ = false;
};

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
        for (const Entry& entry : EntriesOf(path)) {
            Export(entry);
            if (out_.Failed()) {
                return;
            }
        }
    }

    void Export(const Entry& entry) {
        if (entry.note) {
            notes_.Note(*entry.note);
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
    void ExportFile(const Text& path) {
        const auto source = open_(path);
        track::TrackStream stream(source.get(), track::TrackStream::kBlockRecords, trailing_, writer_.Room());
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
            notes_.Note(Joined({path, TRACK_TEXT(": "), ToText(stream.TrailingBytes()),
                                   TRACK_TEXT(" trailing bytes after "), ToText(stream.RecordCount()),
                                   TRACK_TEXT(" records left out")}));
        }
        const Text deviceId = DeviceOf(path);
        writer_.BeginFile(journey::FileInfo{deviceId, path, stream.TrailingBytes()});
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

// Each device's files written by a part of the writer of their own
// (RecordWriter::Part), side by side on the pool; the parts are taken back
// and their bytes and notes written in the devices' order.
bool WriteInParts(const std::vector<Entry>& entries, RecordWriter& writer, OutputBuffer& out, Notes& notes,
                  const FileOpener& open, bool salvage, WorkPool& pool) {
    struct Job {
        std::vector<Entry> entries;
        std::uint64_t rowsBefore = 0;   // of the files before the job's first
    };
    struct Done {
        std::unique_ptr<SetAside> bytes;
        std::unique_ptr<OutputBuffer> memory;   // into `bytes`, the part's output
        std::unique_ptr<CollectedNotes> notes;
        std::unique_ptr<RecordWriter> part;     // ended
        bool refused = false;
    };
    bool refused = false;
    InOrder<Done> inOrder(pool, 2 * std::size_t{pool.size()}, [&](Done& done) {
        if (done.memory->Failed()) {
            out.Fail(done.memory->ErrorCode());
        }
        writer.TakePart(*done.part);
        done.bytes->WriteTo(out);
        for (const Text& line : done.notes->lines) {
            notes.Note(line);
        }
        refused = refused || done.refused;
    });
    const auto submit = [&](std::shared_ptr<const Job> job) {
        inOrder.Submit([job, &writer, &open, salvage]() {
            Done done;
            done.bytes = std::make_unique<SetAside>();
            done.memory = std::make_unique<OutputBuffer>(*done.bytes);
            done.notes = std::make_unique<CollectedNotes>();
            done.part = writer.Part(*done.memory, *done.notes);
            Exporter exporter(*done.part, *done.memory, *done.notes, open, salvage);
            exporter.SkipRows(job->rowsBefore);
            done.part->Begin();
            for (const Entry& entry : job->entries) {
                exporter.Export(entry);
            }
            done.part->End();
            done.memory->Flush();
            done.refused = exporter.AnyRefused();
            return done;
        });
    };
    // The entries come grouped by device (GroupedByDevice): a job is a
    // device's files, with the notes that lie between devices.
    auto job = std::make_shared<Job>();
    std::optional<Text> device;
    std::uint64_t rows = 0;
    for (const Entry& entry : entries) {
        if (out.Failed()) {
            break;
        }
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
    }
    if (!job->entries.empty() && !out.Failed()) {
        submit(std::move(job));
    }
    inOrder.Finish();
    return !refused;
}

}  // namespace

bool WriteRowsOnThreads(std::span<const Text> paths, const WriterOptions& options, OutputBuffer& out, Notes& notes,
                        bool salvage, const FileOpener& open) {
    WorkPool pool(options.threads);
    const auto writer = MakeParallelRowsWriter(options, out, pool);
    return WriteRecords(paths, *writer, out, notes, salvage, open);
}

bool WriteRecords(std::span<const Text> paths, RecordWriter& writer, OutputBuffer& out, Notes& notes,
                  bool salvage, const FileOpener& open, unsigned threads) {
    if (!writer.FollowsJourneys()) {
        RecordWriter* const tables = writer.JourneyTables();
        NotesOnce once(notes);
        Exporter exporter(writer, out, tables != nullptr ? once : notes, open, salvage);
        writer.Begin();
        for (const Text& path : paths) {
            exporter.ExportPath(path);
            if (out.Failed()) {
                break;
            }
        }
        bool whole = !exporter.AnyRefused();
        if (tables != nullptr && !out.Failed()) {
            // The tables' walk says only what the records' did not.
            once.Quiet();
            Exporter again(*tables, out, once, open, salvage);
            for (const Entry& entry : GroupedByDevice(EntriesOfAll(paths))) {
                again.Export(entry);
                if (out.Failed()) {
                    break;
                }
            }
            whole = whole && !again.AnyRefused();
        }
        writer.End();
        return whole;
    }
    // A device's files must be known before they are taken together: the
    // folders are read first.
    const std::vector<Entry> entries = GroupedByDevice(EntriesOfAll(paths));
    writer.Begin();
    bool whole = true;
    // With files too many for 32-bit row numbers, which are refused is worked
    // out one file after another.
    if (threads > 1 && writer.WritesInParts() && RowsOf(entries) <= kMostRows) {
        WorkPool pool(threads);
        whole = WriteInParts(entries, writer, out, notes, open, salvage, pool);
    } else {
        Exporter exporter(writer, out, notes, open, salvage);
        for (const Entry& entry : entries) {
            exporter.Export(entry);
            if (out.Failed()) {
                break;
            }
        }
        whole = !exporter.AnyRefused();
    }
    writer.End();
    return whole;
}

}  // namespace formats
