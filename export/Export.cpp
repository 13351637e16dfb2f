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

constexpr std::string_view kUsage =
    "Usage: gorvane-export [OPTION]... PATH...\n"
    "Writes the records of GPS track files (*.dat) as CSV, TSV, GPX, KML or\n"
    "GeoJSON, or a summary of each file.\n"
    "Each PATH is a track file, or a folder whose *.dat files are taken in name\n"
    "order. Rows are numbered on across all files.\n"
    "\n"
    "  -f, --format FORMAT  csv (the default, RFC 4180), tsv, gpx (GPX 1.1),\n"
    "                       kml (KML 2.2) or geojson (RFC 7946)\n"
    "  -o, --output FILE    write to FILE instead of standard output; FILE is\n"
    "                       replaced only once the export is complete\n"
    "      --utc-offset=OFFSET\n"
    "                       the time zone of the tracker's clock, as +HH:MM,\n"
    "                       -HHMM, +HH or Z (at most 14:00 either way): gpx, kml\n"
    "                       and geojson then write UTC times ending in Z.\n"
    "                       Without it they write the times as recorded, with\n"
    "                       no zone. csv and tsv always keep the table's text.\n"
    "      --summary        one row per file instead of its records (csv or\n"
    "                       tsv): path, devIDNO, records, first and last\n"
    "                       datetime, GPS distance in km, first and last\n"
    "                       Mileage, largest Speed, first and last Fuel, and\n"
    "                       counts of dates that are not real, positions out of\n"
    "                       range, times that go backwards and trailing bytes\n"
    "      --salvage        export the whole records of a file whose size is\n"
    "                       not a whole number of records, leaving out the\n"
    "                       bytes after them (noted on standard error)\n"
    "      --bom            start the output with a UTF-8 byte-order mark\n"
    "                       (not geojson)\n"
    "      --no-header      leave out the header row (csv and tsv)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "A file that cannot be read, or whose size is not a whole number of 72-byte\n"
    "records (without --salvage), is reported on standard error and left out;\n"
    "the export goes on. In TSV a backslash, tab, LF or CR within a cell is\n"
    "written as \\\\, \\t, \\n or \\r. In GPX, KML and GeoJSON each file is one\n"
    "track named by its device id; a record whose latitude or longitude is out\n"
    "of range is left out, and one whose date and time is not real has no time.\n"
    "\n"
    "Exit status: 0 when every file was exported (with --salvage, also one that\n"
    "had bytes left out), 1 when a file was refused, failed or changed while it\n"
    "was read, or the output could not be written, 2 on a usage error.\n";

constexpr std::string_view kVersion = "gorvane-export (Gorvane) " GORVANE_VERSION "\n";

Text Joined(std::initializer_list<TextView> parts) {
    Text text;
    for (const TextView part : parts) {
        text += part;
    }
    return text;
}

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
        WriteOutText(kUsage);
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
    const auto writer = MakeRecordWriter(
        WriterOptions{options.format, options.header, options.bom, options.utcOffset, options.summary}, out);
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

std::optional<Text> ParseArguments(std::span<const Text> arguments, Options& options) {
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Text& argument = arguments[i];
        if (onlyPaths || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
            continue;
        }
        if (argument == TRACK_TEXT("--")) {
            onlyPaths = true;
            continue;
        }
        // "--name=value", "--name value", "-xvalue" or "-x value".
        TextView name = argument;
        std::optional<Text> value;
        if (argument[1] == '-') {
            if (const auto equals = argument.find('='); equals != Text::npos) {
                name = name.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = name.substr(0, 2);
            value = argument.substr(2);
        }
        const auto takeValue = [&]() -> std::optional<Text> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        if (name == TRACK_TEXT("--format") || name == TRACK_TEXT("-f")) {
            const auto format = takeValue();
            if (!format) {
                return Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FORMAT")});
            }
            if (*format == TRACK_TEXT("csv")) {
                options.format = Format::kCsv;
            } else if (*format == TRACK_TEXT("tsv")) {
                options.format = Format::kTsv;
            } else if (*format == TRACK_TEXT("gpx")) {
                options.format = Format::kGpx;
            } else if (*format == TRACK_TEXT("kml")) {
                options.format = Format::kKml;
            } else if (*format == TRACK_TEXT("geojson")) {
                options.format = Format::kGeoJson;
            } else {
                return Joined({TRACK_TEXT("unknown format '"), *format,
                               TRACK_TEXT("' (csv, tsv, gpx, kml or geojson)")});
            }
        } else if (name == TRACK_TEXT("--utc-offset")) {
            const auto offset = takeValue();
            if (!offset) {
                return Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs an OFFSET")});
            }
            options.utcOffset = ParseUtcOffset(*offset);
            if (!options.utcOffset) {
                return Joined({TRACK_TEXT("invalid UTC offset '"), *offset,
                               TRACK_TEXT("' (+HH:MM, -HHMM, +HH or Z, at most 14:00 either way)")});
            }
        } else if (name == TRACK_TEXT("--output") || name == TRACK_TEXT("-o")) {
            options.output = takeValue();
            if (!options.output || options.output->empty()) {
                return Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FILE")});
            }
        } else if (value) {
            return Joined({TRACK_TEXT("unknown option '"), argument, TRACK_TEXT("'")});
        } else if (name == TRACK_TEXT("--bom")) {
            options.bom = true;
        } else if (name == TRACK_TEXT("--no-header")) {
            options.header = false;
        } else if (name == TRACK_TEXT("--summary")) {
            options.summary = true;
        } else if (name == TRACK_TEXT("--salvage")) {
            options.salvage = true;
        } else if (name == TRACK_TEXT("--help") || name == TRACK_TEXT("-h")) {
            options.help = true;
        } else if (name == TRACK_TEXT("--version")) {
            options.version = true;
        } else {
            return Joined({TRACK_TEXT("unknown option '"), argument, TRACK_TEXT("'")});
        }
    }
    if (options.help || options.version) {
        return std::nullopt;
    }
    const bool delimited = options.format == Format::kCsv || options.format == Format::kTsv;
    if (!options.header && !delimited) {
        return Text(TRACK_TEXT("--no-header applies to csv and tsv only"));
    }
    if (options.summary && !delimited) {
        return Text(TRACK_TEXT("--summary writes csv or tsv only"));
    }
    if (options.utcOffset && delimited) {
        return Text(TRACK_TEXT("--utc-offset applies to gpx, kml and geojson only: csv and tsv keep the "
                               "table's datetime"));
    }
    if (options.bom && options.format == Format::kGeoJson) {
        return Text(TRACK_TEXT("--bom does not apply to geojson (RFC 7946 forbids a byte-order mark)"));
    }
    if (options.paths.empty()) {
        return Text(TRACK_TEXT("no PATH given"));
    }
    return std::nullopt;
}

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
