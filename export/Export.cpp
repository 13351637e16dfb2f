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
    "Writes the records of GPS track files (*.dat) as CSV, TSV or GPX.\n"
    "Each PATH is a track file, or a folder whose *.dat files are taken in name\n"
    "order. Rows are numbered on across all files.\n"
    "\n"
    "  -f, --format FORMAT  csv (the default, RFC 4180), tsv or gpx (GPX 1.1)\n"
    "  -o, --output FILE    write to FILE instead of standard output; FILE is\n"
    "                       replaced only once the export is complete\n"
    "      --bom            start the output with a UTF-8 byte-order mark\n"
    "      --no-header      leave out the header row (csv and tsv)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "A file that cannot be read, or whose size is not a whole number of 72-byte\n"
    "records, is reported on standard error and left out; the export goes on.\n"
    "In TSV a backslash, tab, LF or CR within a cell is written as \\\\, \\t, \\n\n"
    "or \\r. In GPX a record whose latitude or longitude is out of range is left\n"
    "out, and one whose date and time is not real has no <time>.\n"
    "\n"
    "Exit status: 0 when every file was exported, 1 when a file was refused or\n"
    "the output could not be written, 2 on a usage error.\n";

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

// Whether the name ends in ".dat", in any case.
bool IsTrackFileName(TextView name) {
    constexpr std::string_view kExtension = ".dat";
    if (name.size() < kExtension.size()) {
        return false;
    }
    const TextView tail = name.substr(name.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](track::Char c, char wanted) {
        return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == wanted;
    });
}

// Names in order of their Unicode code points, the same order on every
// platform (UTF-8 bytes sort so already; UTF-16 units need the surrogates
// moved above the rest of the Basic Multilingual Plane).
bool CodePointLess(const Text& left, const Text& right) {
#ifdef _WIN32
    const auto key = [](wchar_t unit) -> unsigned {
        return unit >= 0xD800 && unit <= 0xDFFF ? unit + 0x2000u : unit >= 0xE000 ? unit - 0x800u : unit;
    };
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [&](wchar_t a, wchar_t b) { return key(a) < key(b); });
#else
    return left < right;
#endif
}

// Goes through the files of the command line and hands their records to the
// writer as they are read, a block at a time; every refusal goes to standard
// error with the file's path in front.
class Exporter {
public:
    Exporter(RecordWriter& writer, const OutputBuffer& out, const FileOpener& open)
        : writer_(writer), out_(out), open_(open) {}

    // One PATH of the command line.
    void ExportPath(const Text& path) {
        std::error_code error;
        if (!fs::is_directory(fs::path(path), error)) {
            ExportFile(path);
            return;
        }
        std::vector<Text> files;
        for (fs::directory_iterator entry(fs::path(path), error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code ignored;
            if (IsTrackFileName(entry->path().filename().native()) && entry->is_regular_file(ignored)) {
                files.push_back(entry->path().native());
            }
        }
        if (error) {
            Refuse(path, Joined({TRACK_TEXT("cannot read the folder: "), ErrorCodeText(error)}));
            return;
        }
        if (files.empty()) {
            WriteErrorLine(Joined({path, TRACK_TEXT(": no *.dat file in this folder")}));
            return;
        }
        std::sort(files.begin(), files.end(), CodePointLess);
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
        track::TrackStream stream(source.get());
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
        writer_.BeginFile(track::DeviceIdFromPath(windowsPath));
        std::uint64_t written = 0;
        for (auto records = stream.Next(); !records.empty() && !out_.Failed(); records = stream.Next()) {
            writer_.Records(static_cast<std::int32_t>(rows_), records);
            rows_ += records.size();
            written += records.size();
        }
        writer_.EndFile(path);
        if (stream.Failed()) {
            // The file shrank or could not be read on: what was written of it
            // stays, and the export says where it stops.
            Refuse(path, Joined({TRACK_TEXT("reading failed part way: "), ToText(written), TRACK_TEXT(" of "),
                                 ToText(stream.RecordCount()), TRACK_TEXT(" rows written")}));
        }
    }

    void Refuse(TextView path, TextView message) {
        WriteErrorLine(Joined({path, TRACK_TEXT(": "), message}));
        refused_ = true;
    }

    RecordWriter& writer_;
    const OutputBuffer& out_;
    const FileOpener& open_;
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
    const auto writer = MakeRecordWriter(options.format, out, options.header, options.bom);
    Exporter exporter(*writer, out, open);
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
            } else {
                return Joined({TRACK_TEXT("unknown format '"), *format, TRACK_TEXT("' (csv, tsv or gpx)")});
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
    if (!options.header && options.format == Format::kGpx) {
        return Text(TRACK_TEXT("--no-header applies to csv and tsv only"));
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
